#include "core/app/JetOpeningNC.h"

#include "core/app/IdentifyDatabase.h"
#include "core/db/CProgressNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/JetFilesNC.h"
#include "core/port/CUserInteractionNC.h"

namespace nc {

namespace {
StructureUpdateOfferFn& UpdateOffer() {
    static StructureUpdateOfferFn offer;
    return offer;
}
} // namespace

void SetStructureUpdateOffer(StructureUpdateOfferFn offer) {
    UpdateOffer() = std::move(offer);
}

std::string OfferStructureUpdate(CUserInteractionNC& port, const std::string& path,
                                 const std::string& version) {
    if (UpdateOffer()) return UpdateOffer()(port, path, version);
    return IdentifyDatabase(port, path, false);
}

std::string IdentifyOrConvert(CUserInteractionNC& port, const std::string& path) {
    if (!IsJetFile(path)) return IdentifyDatabase(port, path, false);
    CJetConverterNC* converter = JetConverter();
    if (!converter) {
        port.ShowMessage(std::string(kJetUnreadableMessage) + ":\n" + path +
                             "\n\nNo conversion is available here.",
                         "Convert database", MessageIcon::Warning);
        return "unknown";
    }
    const JetReplaceResult r = ReplaceJetByDatabase(port, *converter, path);
    if (r.outcome.kind == OutcomeKind::Stopped)
        port.ShowMessage(kStoppedMessage, "Convert database", MessageIcon::Information);
    if (!r.outcome.IsDone()) return "unknown";
    const std::string version = IdentifyDatabase(port, path, true);
    if (version != "current" && version != "unknown" && version < LatestStructureVersion)
        return OfferStructureUpdate(port, path, version);
    return version == "current" ? version : IdentifyDatabase(port, path, false);
}

} // namespace nc
