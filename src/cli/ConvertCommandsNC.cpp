// The command that converts Jet databases: convert. The program runs it as a child process,
// so that a file that crashes the reader ends only the child.
#include "cli/CliCommandsNC.h"
#include "core/app/IdentifyDatabase.h"
#include "core/db/BackupCopies.h"
#include "core/jet/JetConversionNC.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace nc {
namespace {

// Progress for a parent process: "progress DONE TOTAL" lines on stdout, a few a second.
JetProgressFn ReportingProgress() {
    auto last = std::make_shared<std::chrono::steady_clock::time_point>();
    return [last](int64_t done, int64_t total) {
        const auto now = std::chrono::steady_clock::now();
        if (done != 0 && done != total && now - *last < std::chrono::milliseconds(100)) return true;
        *last = now;
        // A parent that is gone wants no more: the write fails and the conversion stops.
        return std::printf("progress %lld %lld\n", static_cast<long long>(done),
                           static_cast<long long>(total)) > 0 &&
               std::fflush(stdout) == 0;
    };
}

int ConvertTo(CCliInteractionNC& port, const std::string& jet, const std::string& target, bool report) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
        std::cerr << "'" << target << "' exists and was left as it is; give a new file name.\n";
        return ExitRefused;
    }
    // Written beside the target first, so that the name shows only a complete database. The
    // name is fixed so that a parent that ended this process can remove what it left.
    const std::string temp = PartialFile(target);
    RemoveDatabaseAndJournal(temp);
    CJetLibraryConverterNC library;
    const COutcomeNC r =
        report ? ConvertJetFile(jet, temp, ReportingProgress()) : library.Convert(port, jet, temp);
    if (r.kind == OutcomeKind::Done) {
        if (const int err = RenameWithoutReplacing(temp, target)) {
            RemoveDatabaseAndJournal(temp);
            std::cerr << "Cannot create '" << target << "': " << FileErrorText(FileErrorCauseFromErrno(err))
                      << "\n";
            return ExitRefused;
        }
        std::cout << (report ? "done\n" : "Done\n");
        return ExitDone;
    }
    if (r.kind == OutcomeKind::Stopped) {
        std::cerr << "Stopped: nothing was changed.\n";
    } else {
        std::cerr << kJetUnreadableMessage << ": " << r.message << "\n";
        if (report) std::cout << "error " << r.message << "\n";
    }
    return ExitStatus(r);
}

int ConvertInPlace(const std::string& jet) {
    // The command asks for the conversion; the Jet file is kept, so there is nothing to confirm.
    CCliInteractionNC port(true);
    CJetLibraryConverterNC library;
    const JetReplaceResult r = ReplaceJetByDatabase(port, library, jet);
    if (r.outcome.kind == OutcomeKind::Stopped) std::cerr << "Stopped: nothing was changed.\n";
    if (!r.outcome.IsDone()) return ExitStatus(r.outcome);
    std::cout << "The Jet file was moved to " << r.backupName << "\n";
    std::cout << IdentifyDatabase(port, jet, true) << "\n";
    return ExitDone;
}

int RunConvert(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {}, {"--report-progress"});
    if (!a || a->positional.empty() || a->positional.size() > 2) return ExitUsage;
    const std::string& jet = a->positional[0];
    if (!IsJetFile(jet)) {
        std::cerr << "'" << jet << "' is not a Jet database.\n";
        return ExitRefused;
    }
    if (a->positional.size() == 1) return ConvertInPlace(jet);
    CCliInteractionNC port;
    return ConvertTo(port, jet, a->positional[1], a->Has("--report-progress"));
}

} // namespace

void AddConvertCommands(CCliCommandTableNC& commands) {
    commands.insert({
        {"convert",
         {"convert JETFILE [NEWFILE] [--report-progress]",
          "Converts a database in the older Jet format (.mdb) into a database of this program,\n"
          "with every table, field, index and record. With NEWFILE the new database is written\n"
          "there (an existing NEWFILE is refused). Without NEWFILE the Jet file is moved to its\n"
          "backup name (its stem + \"Backup\" + the first free number + extension) and the new\n"
          "database takes its name; the structure version of the result is printed.\n"
          "A file that cannot be read leaves nothing behind. --report-progress writes\n"
          "\"progress DONE TOTAL\" lines on stdout, and \"error REASON\" on failure.\n"
          "Exit status 0 done, 1 refused or unreadable, 2 engine error, 130 stopped.",
          RunConvert}},
    });
}

} // namespace nc
