#include "core/app/FileCommandsNC.h"

#include "core/db/BackupCopies.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/port/CUserInteractionNC.h"

#include <filesystem>
#include <unistd.h>

namespace nc {

namespace fs = std::filesystem;

namespace {

// A name beside path that no file has: the new database is made there first.
std::string NewSibling(const std::string& path) {
    for (int i = 0;; ++i) {
        std::string name = path + ".nc-new" + std::to_string(::getpid()) + "-" + std::to_string(i);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(name, ec))) return name;
    }
}

void RemoveDatabaseFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(path + "-journal", ec);
}

} // namespace

NewDatabaseResult NewDatabaseAt(CUserInteractionNC& port, const std::string& path) {
    NewDatabaseResult result;
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(path, ec));
    if (exists && !fs::is_regular_file(path, ec)) {
        result.outcome = COutcomeNC::Of(OutcomeKind::Refused, "'" + path +
                                                                  "' is no file but a folder or a device.\n"
                                                                  "No database has been created.");
        port.ShowMessage(result.outcome.message);
        return result;
    }
    if (exists) {
        const Answer a = port.Ask("Caution: A file with this name already exists!\n"
                                  "The content of the file will be overwritten.\n"
                                  "A backup file will be created.\n"
                                  "Press [Ok] to continue or cancel and try with another file name.",
                                  "NerivoCollections", Buttons::OkCancel, MessageIcon::Warning);
        if (a != Answer::Ok) {
            result.outcome = COutcomeNC::Of(OutcomeKind::Refused);
            return result;
        }
    }
    // The new file is made beside the old one first: when it cannot be made (a full disk), the
    // old file stays where it was.
    const std::string temp = NewSibling(path);
    // Whatever fails from here on has been said, and leaves the path as it was.
    result.outcome = COutcomeNC::Of(OutcomeKind::Refused, "No database has been created.");
    if (!CreateDatabase(port, temp, true)) {
        RemoveDatabaseFile(temp);
        return result;
    }
    if (exists && !MoveToBackup(port, path, result.backupName)) {
        RemoveDatabaseFile(temp);
        return result;
    }
    if (const int err = RenameWithoutReplacing(temp, path)) {
        RemoveDatabaseFile(temp);
        port.ShowMessage("Cannot create '" + path + "': " + FileErrorText(FileErrorCauseFromErrno(err)));
        return result;
    }
    result.outcome = COutcomeNC::Done();
    return result;
}

} // namespace nc
