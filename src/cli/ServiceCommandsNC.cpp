// The service tools on database files: check, update, merge, add. Control merging needs a
// person to decide each record and stays in the program's merge panel.
#include "cli/CliCommandsNC.h"
#include "core/db/JetFilesNC.h"
#include "core/service/MergeDatabasesNC.h"
#include "core/service/StructureCheckNC.h"
#include "core/service/StructureUpdateNC.h"

#include <iostream>

namespace nc {
namespace {

// A Jet file among the command's files is said as identify says it, with the command that
// converts it; the service tools work only on databases of this program.
bool IsJetAmong(std::initializer_list<std::string> files) {
    // Checks the files in the order given and stops at the first Jet file, so only that one is
    // named on standard error.
    for (const auto& file : files)
        if (IsJetFile(file)) {
            std::cerr << "'" << file
                      << "' is a database in the older Jet format; convert makes a database of it.\n";
            return true;
        }
    return false;
}

// Refuses when the check panel state has its action disabled, printing that state's info text.
// Otherwise the text returned by the check goes to standard error, and the exit is Done whatever
// the check found.
int RunCheck(const std::vector<std::string>& a) {
    const auto args = ParseCliArgs(a, {"--log"});
    if (!args || args->positional.size() != 1) return ExitUsage;
    const std::string& file = args->positional[0];
    if (IsJetAmong({file})) return ExitRefused;
    CCliInteractionNC port;
    const CServicePanelStateNC state = CheckPanelOpened(port, file);
    if (!state.actionEnabled) {
        std::cerr << state.info << "\n";
        return ExitRefused;
    }
    std::cerr << CheckDatabaseCommand(port, file, args->Value("--log").value_or("")) << "\n";
    return ExitDone;
}

// Takes exactly one argument and parses no options. Each progress text from UpdateStructure goes
// to standard error as it comes.
int RunUpdate(const std::vector<std::string>& a) {
    if (a.size() != 1) return ExitUsage;
    if (IsJetAmong({a[0]})) return ExitRefused;
    CCliInteractionNC port;
    const bool done = UpdateStructure(port, a[0], [](const std::string& text) { std::cerr << text << "\n"; });
    // The stop is tested before the result, so a stopped update exits as Stopped even when done is
    // true.
    if (port.Stopped()) return ExitStopped;
    return done ? ExitDone : ExitRefused;
}

// Takes two positional files, source then goal. --collections-by-id is passed to MergeMainRun as a
// separate flag, not as part of the options.
int RunMerge(const std::vector<std::string>& a) {
    const auto args = ParseCliArgs(a, {}, {"--collections-by-id"});
    if (!args || args->positional.size() != 2) return ExitUsage;
    if (IsJetAmong({args->positional[0], args->positional[1]})) return ExitRefused;
    CCliInteractionNC port;
    CMergeCountsNC counts;
    const CMergeOptionsNC options{
        .source = args->positional[0], .goal = args->positional[1], .confirm = false, .askAfterTable = false};
    const bool ok = MergeMainRun(port, options, args->Has("--collections-by-id"), &counts);
    // The stop is tested before ok, so a stopped merge exits as Stopped rather than Refused.
    if (port.Stopped()) return ExitStopped;
    if (!ok) return ExitRefused;
    // The counts go to standard output. The parked records are named with the path
    // QuestionDatabasePath derives from the goal.
    std::cout << "appended " << counts.appended << "\nfilled " << counts.filled << "\nparked "
              << counts.conflicts << " in " << QuestionDatabasePath(options.goal) << "\n";
    return ExitDone;
}

// Takes exactly two arguments, source then goal, with no options. The number of records added is
// printed only after a run that was neither stopped nor refused.
int RunAdd(const std::vector<std::string>& a) {
    if (a.size() != 2) return ExitUsage;
    if (IsJetAmong({a[0], a[1]})) return ExitRefused;
    CCliInteractionNC port;
    int64_t added = 0;
    const bool ok = AddDatabases(port, {.source = a[0], .goal = a[1], .confirm = false}, &added);
    if (port.Stopped()) return ExitStopped;
    if (!ok) return ExitRefused;
    std::cout << "added " << added << "\n";
    return ExitDone;
}

} // namespace

void AddServiceCommands(CCliCommandTableNC& commands) {
    commands.insert({
        {"check",
         {"check FILE [--log PATH]",
          "Compares FILE, a database of the latest structure, with the structure the program\n"
          "expects: tables, relation, fields and indexes. Every deviation goes into the log,\n"
          "FILE + \"_diag.txt\" or PATH. FILE is not changed. A database of an older structure\n"
          "is refused (exit status 1): update it first.",
          RunCheck}},
        {"update",
         {"update FILE",
          "Brings FILE from an older structure version to the latest one, after a backup copy\n"
          "beside it. Each step's progress is shown on stderr. A step that fails leaves FILE\n"
          "marked \"invalid\" (exit status 1); the backup copy holds the state before.",
          RunUpdate}},
        {"merge",
         {"merge SOURCE GOAL [--collections-by-id]",
          "Merges SOURCE into GOAL, both databases of the latest structure, after backup copies\n"
          "of both. Work names are matched by name, every Collections record of SOURCE is\n"
          "appended. With --collections-by-id the Collections records are matched by ID instead:\n"
          "gaps of GOAL are filled from SOURCE, records that contradict GOAL are parked in\n"
          "DBQuestion.mdb beside GOAL for the program's Control merging. SOURCE is not changed.",
          RunMerge}},
        {"add",
         {"add SOURCE GOAL",
          "Appends every Collections record of SOURCE to GOAL, after a backup copy of GOAL; the\n"
          "species names GOAL lacks become work names first. SOURCE is not changed.",
          RunAdd}},
    });
}

} // namespace nc
