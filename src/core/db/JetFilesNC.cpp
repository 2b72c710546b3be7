#include "core/db/JetFilesNC.h"

#include "core/db/BackupCopies.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/port/CUserInteractionNC.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace nc {

namespace fs = std::filesystem;

namespace {

CJetConverterNC* g_converter = nullptr;

constexpr const char* kConversionInfix = ".converting-";

// The converted database is written here first, so that the Jet file stays where it is
// until the conversion is complete.
std::string ConversionTarget(const std::string& path) {
    for (int i = 0;; ++i) {
        std::string name = path + kConversionInfix + std::to_string(::getpid()) + "-" + std::to_string(i);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(name, ec))) return name;
    }
}

// Keeps the Jet file under its backup name and puts the converted file in its place. A hard
// link followed by one rename never leaves the path without a file; where the file system has
// no hard links, the two renames leave it empty only between them.
int Swap(const std::string& path, const std::string& converted, std::string& backupName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        backupName = BackupName(path);
        if (::link(path.c_str(), backupName.c_str()) == 0) {
            if (::rename(converted.c_str(), path.c_str()) == 0) return 0;
            const int err = errno;
            ::unlink(backupName.c_str());
            return err;
        }
        if (errno == EEXIST) continue; // someone took the name meanwhile
        if (const int err = RenameWithoutReplacing(path, backupName)) {
            if (err == EEXIST) continue;
            return err;
        }
        if (const int err = RenameWithoutReplacing(converted, path)) {
            ::rename(backupName.c_str(), path.c_str());
            return err;
        }
        return 0;
    }
    return EEXIST;
}

// True when the converted file's Settings name this program: its product row, or, for the two
// oldest structures that kept none, their version row. Anything else is a file of another program.
bool HoldsSettingsOfThisProgram(const std::string& converted) {
    try {
        CDatabase db;
        db.Open(converted, {.exclusive = false, .readOnly = true});
        CStatement st(db,
                      "SELECT EXISTS(SELECT 1 FROM [Settings] WHERE [Kind]='PRODUCT' AND [Content]=?1) OR "
                      "(NOT EXISTS(SELECT 1 FROM [Settings] WHERE [Kind]='PRODUCT') AND "
                      "EXISTS(SELECT 1 FROM [Settings] WHERE [Kind]='DBSTRUCTURE' AND "
                      "trim([Content]) IN ('20081204','20080220')))");
        st.BindText(1, ProductName);
        return st.Step() && st.ColumnInt(0) != 0;
    } catch (const CEngineError&) {
        return false; // no Settings table at all
    }
}

} // namespace

bool IsJetFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[20] = {};
    if (!in.read(head, sizeof head)) return false;
    static const char kMagic[] = {0, 1, 0, 0};
    // The version byte: 0 Jet 3, 1 Jet 4; later formats are another matter.
    return std::memcmp(head, kMagic, 4) == 0 && std::memcmp(head + 4, "Standard Jet DB", 15) == 0;
}

void SetJetConverter(CJetConverterNC* converter) {
    g_converter = converter;
}

CJetConverterNC* JetConverter() {
    return g_converter;
}

void RemoveDatabaseAndJournal(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(path + "-journal", ec);
}

JetReplaceResult ReplaceJetByDatabase(CUserInteractionNC& port, CJetConverterNC& converter,
                                      const std::string& path) {
    JetReplaceResult result;
    // What a conversion killed before its end left beside the file is of no use to anyone.
    RemoveFilesOfEndedProcesses(path, kConversionInfix);
    const std::string backup = fs::path(BackupName(path)).filename().string();
    const Answer a = port.Ask("The file '" + path +
                                  "' is a database in the older Jet format.\n"
                                  "It will be converted into a database of this program with all its "
                                  "tables and records, under the same name.\n"
                                  "The Jet file is kept unchanged as '" +
                                  backup +
                                  "'.\n\n"
                                  "Press [OK] to convert the file or [Cancel] to leave it as it is.",
                              "Convert database", Buttons::OkCancel, MessageIcon::Question);
    if (a != Answer::Ok) {
        result.outcome = COutcomeNC::Of(OutcomeKind::Refused);
        return result;
    }
    const std::string target = ConversionTarget(path);
    const COutcomeNC r = converter.Convert(port, path, target);
    if (!r.IsDone()) {
        RemoveDatabaseAndJournal(target);
        if (r.kind == OutcomeKind::Stopped) {
            result.outcome = COutcomeNC::Of(OutcomeKind::Stopped);
        } else {
            // The conversion's own kind stays: a file that cannot be read is refused, an engine failure
            // fails.
            result.outcome =
                COutcomeNC::Of(r.kind == OutcomeKind::Failed ? OutcomeKind::Failed : OutcomeKind::Refused,
                               std::string(kJetUnreadableMessage) + ":\n" + path + "\n\n" + r.message);
            port.ShowMessage(result.outcome.message, "Convert database", MessageIcon::Warning);
        }
        return result;
    }
    // Only a collection of this program takes the place of its Jet file; another program's file
    // would be left as one this program cannot open, with the original under a backup name.
    if (!HoldsSettingsOfThisProgram(target)) {
        RemoveDatabaseAndJournal(target);
        result.outcome = COutcomeNC::Of(
            OutcomeKind::Refused, "The file '" + path + "' is not a database of " + std::string(ProductName) +
                                      ": its table [Settings] does not name this program.\n"
                                      "It was left as it is. It can be converted under a new name only "
                                      "(on the command line: convert JETFILE NEWFILE).");
        port.ShowMessage(result.outcome.message, "Convert database", MessageIcon::Warning);
        return result;
    }
    if (const int err = Swap(path, target, result.backupName)) {
        RemoveDatabaseAndJournal(target);
        result.backupName.clear();
        result.outcome =
            COutcomeNC::Of(OutcomeKind::Failed, "The converted database cannot take the place of '" + path +
                                                    "': " + FileErrorText(FileErrorCauseFromErrno(err)) +
                                                    "\nNothing was changed.");
        port.ShowMessage(result.outcome.message, "Convert database", MessageIcon::Warning);
        return result;
    }
    result.outcome = COutcomeNC::Done();
    // What did not come along is said, never dropped in silence.
    if (!r.message.empty()) {
        result.outcome.message = r.message;
        port.ShowMessage(r.message, "Convert database", MessageIcon::Information);
    }
    return result;
}

} // namespace nc
