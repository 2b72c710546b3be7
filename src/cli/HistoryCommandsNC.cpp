// The history of the commands that changed many records: history lists it, undo and redo flip the
// latest command, clear-history empties it.
#include "cli/CliCommandsNC.h"
#include "core/engine/CDatabase.h"
#include "core/history/HistoryNC.h"
#include "core/port/CountTextNC.h"

#include <iostream>

namespace nc {
namespace {

int RunHistory(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {});
    if (!a || a->positional.size() != 1) return ExitUsage;
    CDatabase db;
    db.Open(a->positional[0]);
    const auto history = ReadHistory(db);
    // The list on standard output stays empty for scripts; the person at the terminal is told.
    if (history.empty()) std::cerr << "The history of this database is empty.\n";
    for (const auto& e : history)
        std::cout << e.seq << "\t" << (e.undone ? "undone" : "done") << "\t" << e.time << "\t" << e.caption
                  << "\t" << e.records << "\t" << e.filter << "\n";
    return ExitDone;
}

int RunFlip(const std::vector<std::string>& args, bool undo) {
    const auto a = ParseCliArgs(args, {}, {"--yes"});
    if (!a || a->positional.size() != 1) return ExitUsage;
    CCliInteractionNC port(a->Has("--yes"));
    CDatabase db;
    db.Open(a->positional[0]);
    const CHistoryResultNC r = undo ? UndoLatestCommand(port, db) : RedoLatestCommand(port, db);
    if (r.outcome.Declined() && !port.Declined().empty()) {
        // The question went unanswered at the terminal: the user reads it here, and how to answer it.
        std::cerr << port.Declined() << "\n"
                  << "Nothing was changed. To answer yes, run the command again with --yes.\n";
        return ExitRefused;
    }
    return FinishCommand(r.outcome,
                         (undo ? "Undone: " : "Redone: ") + r.caption + " (" +
                             CountText(r.records, "record", "records") + ")",
                         undo ? "There is no command to undo." : "There is no command to redo.");
}

int RunClear(const std::vector<std::string>& args) {
    const auto a = ParseCliArgs(args, {});
    if (!a || a->positional.size() != 1) return ExitUsage;
    CCliInteractionNC port;
    CDatabase db;
    db.Open(a->positional[0]);
    return ClearHistory(port, db) ? ExitDone : ExitEngine;
}

} // namespace

void AddHistoryCommands(CCliCommandTableNC& table) {
    table["history"] = {"history FILE",
                        "List the commands that changed many records, newest first: number, state, time, "
                        "command, records, filter.",
                        RunHistory};
    table["undo"] = {"undo FILE [--yes]",
                     "Undo the latest command of the history; --yes also sets back records changed since.",
                     [](const std::vector<std::string>& a) { return RunFlip(a, true); }};
    table["redo"] = {"redo FILE [--yes]", "Redo the command undone last.",
                     [](const std::vector<std::string>& a) { return RunFlip(a, false); }};
    table["clear-history"] = {"clear-history FILE", "Empty the history of the database.", RunClear};
}

} // namespace nc
