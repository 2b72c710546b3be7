// The find box on generated data: a text that no record shows, so that the whole table is looked
// at (the slowest find), against the plain statement with SQLite's own LIKE over the same columns.
#include "BenchSupport.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/CCollectionsSet.h"
#include "core/port/CScriptedInteractionNC.h"
#include "core/views/QuickFindNC.h"

#include <sqlite3.h>
#include <string>
#include <vector>

namespace nc::bench {

namespace {

// A port as the windows use it: progress reported a few times a second, never stopped.
class QuietPort : public CScriptedInteractionNC {
public:
    void ProgressStart(const std::string&, const std::string&, int64_t, ProgressUnit) override {}
    bool ProgressStep(int64_t) override { return true; }
    int ProgressIntervalMs() const override { return 50; }
};

void QuickFindFar(Context& c) {
    QuietPort port;
    CNerivoCollectionsDoc doc;
    CRecordSet& set = doc.CollectionsSet(c.data.path);
    set.CompleteKeyset();
    CPlainConnection plain(c.data.path, true);
    int64_t found = 0;
    auto [ours, theirs] = BestOf(
        3, [&] { QuickFind(port, set, CollectionsListColumns(), "Zzq", false); },
        [&] {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(plain.Handle(),
                               "SELECT rowid FROM [Collections] WHERE [SpeciesName] LIKE '%Zzq%' OR "
                               "[Date] LIKE '%Zzq%' OR [Collector_Observer] LIKE '%Zzq%' OR [Proposal] LIKE "
                               "'%Zzq%' OR [Rationale] LIKE '%Zzq%'",
                               -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                ++found;
            sqlite3_finalize(st);
        });
    (void)found;
    Report("quick_find_far", ours, theirs,
           "the find box with a text no record shows (the whole table read), against SQLite's own LIKE "
           "over the same columns");
}

} // namespace

void AddQuickFindBenchmarks(BenchmarkTable& table) {
    table["quick_find_far"] = QuickFindFar;
}

} // namespace nc::bench
