// The history of a command that changes every record: its cost on the command, the undo, its size.
#include "BenchSupport.h"
#include "core/edits/FieldEditsNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/history/HistoryNC.h"
#include "core/port/CScriptedInteractionNC.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace nc::bench {
namespace {

class CWindowLikePort : public CScriptedInteractionNC {
public:
    int ProgressIntervalMs() const override { return 50; }
};

int64_t Int(CDatabase& db, const std::string& sql) {
    CStatement st(db, sql);
    st.Step();
    return st.ColumnInt(0);
}

int64_t FileBytes(const std::string& path) {
    CDatabase db;
    db.Open(path);
    // Counts only used pages. For example, 1000 pages with 100 free at 4096 bytes give 3,686,400
    // bytes.
    return (Int(db, "PRAGMA page_count") - Int(db, "PRAGMA freelist_count")) * Int(db, "PRAGMA page_size");
}

void SetWithHistory(Context& c) {
    CWindowLikePort port;
    CDatabase db;
    db.Open(c.data.path);
    int n = 0;
    auto set = [&] {
        SetFieldEntries(port, {db, DataSet::Collections, ""},
                        {.field = "Locality", .value = "v" + std::to_string(++n)});
    };
    double on = 1e300, off = 1e300, undo = 1e300;
    for (int i = 0; i < 2; ++i) {
        // Clearing each round gives every timed command an empty history to start from.
        ClearHistory(port, db);
        on = std::min(on, Seconds(set));
        // The undo is timed right after the command it reverses.
        undo = std::min(undo, Seconds([&] { UndoLatestCommand(port, db); }));
        // A connection without a rollback journal of its own kind keeps no history: the same command bare.
        db.Execute("PRAGMA journal_mode=TRUNCATE");
        off = std::min(off, Seconds(set));
        db.Execute("PRAGMA journal_mode=DELETE");
    }
    Report("history_set_field", on, off,
           "Set field entries over all records with history, against the same without (target at most 1.6)");
    Report("history_undo", undo, on,
           "Undo of Set field entries over all records, against the command (target at most 2)");

    // The size of the history of one such command against the overwritten values as plain rows.
    ClearHistory(port, db);
    // This file holds the baseline: the overwritten values with no history machinery.
    const std::string plainPath = c.dir + "/history-plain.db";
    std::filesystem::remove(plainPath);
    {
        CDatabase plain;
        plain.Create(plainPath);
        // With no journal, the copy adds nothing to the size but the rows themselves.
        plain.Execute("PRAGMA journal_mode=OFF");
        plain.Execute("ATTACH DATABASE " + std::string("'") + c.data.path + "' AS src");
        plain.Execute("CREATE TABLE main.old_values(ID INTEGER PRIMARY KEY, old)");
        // Copies the ID and Locality of every record, the values that set() overwrites.
        plain.Execute("INSERT INTO main.old_values SELECT [ID],[Locality] FROM src.[Collections]");
    }
    set();
    db.Close();
    const double history = static_cast<double>(FileBytes(HistoryPath(c.data.path)));
    const double plain = static_cast<double>(FileBytes(plainPath));
    // Prints the ratio of history size to plain size; MB here means 10^6 bytes.
    std::printf("history_size: %.2f  (history of Set field entries over all records, %.1f MB, against the "
                "overwritten values as plain SQLite rows, %.1f MB; target at most 1.5)\n",
                history / plain, history / 1e6, plain / 1e6);
}

} // namespace

void AddHistoryBenchmarks(BenchmarkTable& table) {
    table["history"] = SetWithHistory;
}

} // namespace nc::bench
