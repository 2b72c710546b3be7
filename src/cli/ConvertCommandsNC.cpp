// The command that converts Jet databases: convert. The program runs it as a child process,
// so that a file that crashes the reader ends only the child.
#include "cli/CliCommandsNC.h"
#include "core/app/IdentifyDatabase.h"
#include "core/db/BackupCopies.h"
#include "core/jet/JetConversionNC.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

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

// A whole number within [low, high] from an option's text; none for anything else.
std::optional<int64_t> LimitValue(const std::string& text, int64_t low, int64_t high) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
        return std::nullopt;
    return v;
}

int ConvertTo(CCliInteractionNC& port, const std::string& jet, const std::string& target, bool report,
              const JetLimits& limits) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
        std::cerr << "'" << target << "' exists and was left as it is; give a new file name.\n";
        return ExitRefused;
    }
    // Written beside the target first, so that the name shows only a complete database. The
    // name is fixed so that a parent that ended this process can remove what it left.
    const std::string temp = PartialFile(target);
    RemoveDatabaseAndJournal(temp);
    CJetIsolatedConverterNC isolated(limits);
    const COutcomeNC r = report ? ConvertJetFileIsolated(jet, temp, ReportingProgress(), limits)
                                : isolated.Convert(port, jet, temp);
    if (r.kind == OutcomeKind::Done) {
        if (const int err = RenameWithoutReplacing(temp, target)) {
            RemoveDatabaseAndJournal(temp);
            std::cerr << "Cannot create '" << target << "': " << FileErrorText(FileErrorCauseFromErrno(err))
                      << "\n";
            return ExitRefused;
        }
        if (!r.message.empty()) std::cout << (report ? "note " : "") << r.message << "\n";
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

int ConvertInPlace(const std::string& jet, const JetLimits& limits) {
    // The command asks for the conversion; the Jet file is kept, so there is nothing to confirm.
    CCliInteractionNC port(true);
    CJetIsolatedConverterNC isolated(limits);
    const JetReplaceResult r = ReplaceJetByDatabase(port, isolated, jet);
    if (r.outcome.kind == OutcomeKind::Stopped) std::cerr << "Stopped: nothing was changed.\n";
    if (!r.outcome.IsDone()) return ExitStatus(r.outcome);
    std::cout << "The Jet file was moved to " << r.backupName << "\n";
    std::cout << IdentifyDatabase(port, jet, true) << "\n";
    return ExitDone;
}

int RunConvert(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {"--time-limit", "--memory-limit"}, {"--report-progress"});
    if (!a || a->positional.empty() || a->positional.size() > 2) return ExitUsage;
    JetLimits limits;
    if (const auto text = a->Value("--time-limit")) {
        const auto v = LimitValue(*text, 1, 86400);
        if (!v) {
            std::cerr << "--time-limit takes whole seconds from 1 to 86400.\n";
            return ExitUsage;
        }
        limits.stallSeconds = int(*v);
    }
    if (const auto text = a->Value("--memory-limit")) {
        const auto v = LimitValue(*text, 64, 1048576);
        if (!v) {
            std::cerr << "--memory-limit takes megabytes from 64 to 1048576.\n";
            return ExitUsage;
        }
        limits.memoryMb = *v;
    }
    const std::string& jet = a->positional[0];
    if (!IsJetFile(jet)) {
        std::cerr << "'" << jet << "' is not a Jet database.\n";
        return ExitRefused;
    }
    if (a->positional.size() == 1) return ConvertInPlace(jet, limits);
    CCliInteractionNC port;
    return ConvertTo(port, jet, a->positional[1], a->Has("--report-progress"), limits);
}

} // namespace

void AddConvertCommands(CCliCommandTableNC& commands) {
    commands.insert({
        {"convert",
         {"convert JETFILE [NEWFILE] [--report-progress] [--time-limit SECONDS] [--memory-limit MB]",
          "Converts a database in the older Jet format (.mdb) into a database of this program,\n"
          "with every table, field, index and record. With NEWFILE the new database is written\n"
          "there (an existing NEWFILE is refused). Without NEWFILE the Jet file is moved to its\n"
          "backup name (its stem + \"Backup\" + the first free number + extension) and the new\n"
          "database takes its name; the structure version of the result is printed.\n"
          "A file that cannot be read leaves nothing behind. --report-progress writes\n"
          "\"progress DONE TOTAL\" lines on stdout, \"note TEXT\" for what did not come along,\n"
          "and \"error REASON\" on failure. The file is read in a separate process that is ended\n"
          "when it makes no progress for --time-limit seconds (default 60) or needs more than\n"
          "--memory-limit megabytes (default 2048); the file then counts as unreadable.\n"
          "A file that is not a database of this program is converted only to a NEWFILE.\n"
          "Exit status 0 done, 1 refused or unreadable, 2 engine error, 130 stopped.",
          RunConvert}},
    });
}

} // namespace nc
