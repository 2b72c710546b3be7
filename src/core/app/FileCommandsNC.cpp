#include "core/app/FileCommandsNC.h"

#include "core/db/BackupCopies.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/port/CUserInteractionNC.h"

#include <filesystem>

namespace nc {

NewDatabaseResult NewDatabaseAt(CUserInteractionNC& port, const std::string& path) {
    NewDatabaseResult result;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        const Answer a = port.Ask("Caution: A file with this name already exists!\n"
                                  "The content of the file will be overwritten.\n"
                                  "A backup file will be created.\n"
                                  "Press [Ok] to continue or cancel and try with another file name.",
                                  "NerivoCollections", Buttons::OkCancel, MessageIcon::Warning);
        if (a != Answer::Ok) {
            result.outcome = NewDatabaseOutcome::Cancelled;
            return result;
        }
        if (!MoveToBackup(port, path, result.backupName)) return result;
    }
    result.outcome =
        CreateDatabase(port, path, true) ? NewDatabaseOutcome::Created : NewDatabaseOutcome::Failed;
    return result;
}

} // namespace nc
