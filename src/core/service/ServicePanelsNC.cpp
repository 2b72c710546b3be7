/*
 * Lets a service panel choose an .mdb file with a must-exist file dialog, converting a Jet file
 * first, and only then makes it the current database and stores it in the settings;
 * ServicePanelTitle adds the chosen path to a panel's caption.
 */
#include "core/service/ServicePanelsNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/app/JetOpeningNC.h"
#include "core/app/ShellCommandsNC.h"
#include "core/db/JetFilesNC.h"
#include "core/port/CUserInteractionNC.h"

namespace nc {

std::optional<std::string> ChooseServiceDatabase(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                                 CApplicationStateNC& app) {
    FileDialogRequest request;
    request.defaultExtension = "mdb";
    request.initialName = "*.mdb";
    request.filter = "*.mdb";
    request.mustExist = true;
    auto path = port.ChooseFile(request);
    // A cancelled dialog returns no path, and nothing is stored.
    if (!path) return std::nullopt;
    // A Jet file is converted first (after asking); one left as it is cannot be worked on.
    if (IsJetFile(*path)) {
        IdentifyOrConvert(port, *path);
        // The file is tested again after IdentifyOrConvert, so a file that is still Jet leaves the
        // current database and the settings as they were.
        if (IsJetFile(*path)) return std::nullopt;
    }
    app.currentDatabasePath = *path;
    settings.WriteText(SectionDatabase, KeyDatabaseFile, *path);
    return path;
}

std::string ServicePanelTitle(const std::string& caption, const std::string& path) {
    // With caption "Check" and path "a.mdb" the title is "Check - a.mdb"; an empty path gives the
    // caption alone.
    return path.empty() ? caption : caption + " - " + path;
}

} // namespace nc
