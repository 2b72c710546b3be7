/*
 * Routes a file chosen for opening: a file that is not Jet goes straight to identification, while
 * a Jet file is converted through the installed converter and then identified quietly, with an
 * older structure passed on to the structure update offer. Two function-local statics hold the
 * shared state: the update offer that SetStructureUpdateOffer installs and the count of finished
 * conversions that JetConversionsDone reads. Without an installed offer, OfferStructureUpdate
 * falls back to identification with its findings shown.
 */
#include "core/app/JetOpeningNC.h"

#include "core/app/IdentifyDatabase.h"
#include "core/app/RecordStatusNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/JetFilesNC.h"
#include "core/db/TableDefinitions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/port/CUserInteractionNC.h"
#include "core/port/CountTextNC.h"

namespace nc {

namespace {
// A function-local static is built on its first call, so it exists whenever
// SetStructureUpdateOffer or OfferStructureUpdate first touches it.
StructureUpdateOfferFn& UpdateOffer() {
    static StructureUpdateOfferFn offer;
    return offer;
}

// Counts finished conversions for the whole process; only IdentifyOrConvert raises it, and only
// after a conversion that ended done.
int64_t& Conversions() {
    static int64_t count = 0;
    return count;
}
} // namespace

int64_t JetConversionsDone() {
    return Conversions();
}

// Opens the converted file read-only and adds up COUNT(*) over each table TableDefNames lists. Any
// engine error while opening or counting gives the plain "Converted." instead of partial numbers.
// Example: tables of 1,000 and 234 records give "Converted: 1,234 records in 2 tables".
std::string ConvertedText(const std::string& path) {
    int64_t tables = 0, records = 0;
    try {
        CDatabase db;
        OpenOptions readOnly;
        readOnly.readOnly = true;
        db.Open(path, readOnly);
        for (const std::string& name : TableDefNames(db)) {
            CStatement count(db, "SELECT COUNT(*) FROM " + Bracket(name));
            if (count.Step()) records += count.ColumnInt(0);
            ++tables;
        }
    } catch (const CEngineError&) {
        return "Converted.";
    }
    return "Converted: " + GroupedCount(records) + " " +
           std::string(CountWord(records, "record", "records")) + " in " + GroupedCount(tables) + " " +
           std::string(CountWord(tables, "table", "tables"));
}

void SetStructureUpdateOffer(StructureUpdateOfferFn offer) {
    UpdateOffer() = std::move(offer);
}

std::string OfferStructureUpdate(CUserInteractionNC& port, const std::string& path,
                                 const std::string& version) {
    // An empty std::function tests false, so without an installed offer the file is identified
    // with its messages shown.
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
    // A stopped run has already shown its message above; stopped, failed or any other outcome that
    // is not done answers "unknown" and leaves the count as it was.
    if (!r.outcome.IsDone()) return "unknown";
    ++Conversions();
    port.ShowMessage(ConvertedText(path), "Convert database", MessageIcon::Information);
    // The first look is quiet, so no message appears before it is known whether the update offer
    // takes over.
    const std::string version = IdentifyDatabase(port, path, true);
    // The texts are compared as std::string, lexicographically: only a version text that sorts
    // before LatestStructureVersion is offered the update.
    if (version != "current" && version != "unknown" && version < LatestStructureVersion)
        return OfferStructureUpdate(port, path, version);
    // "current" is answered without a second look; any other result is identified again with its
    // findings shown, so the user sees why the file does not open.
    return version == "current" ? version : IdentifyDatabase(port, path, false);
}

} // namespace nc
