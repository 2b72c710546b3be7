// Large sets: the list's first rows while the keyset is still read, the keyset's memory,
// the generator against a plain insert loop with the same index work, and our LIKE against SQLite's own.
#include "BenchSupport.h"

#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CViewNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/port/CScriptedInteractionNC.h"
#include "core/views/ListViewFunctions.h"

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace nc::bench {

namespace {

struct QuietView : CViewNC {
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
};

// The list model opened on the document's set with a sort, up to its first 40 rows.
void OpenListModel(const std::string& path, const std::string& sort) {
    CScriptedInteractionNC port;
    CMemorySettingsStoreNC settings;
    CNerivoCollectionsDoc doc;
    QuietView view;
    CListViewModelNC model(port, settings, CollectionsListColumns());
    // A stored sort is set before the set opens, as the Collections window does.
    doc.Collections().SetSort(sort);
    CRecordSet& set = doc.CollectionsSet(path);
    model.Attach(&doc, &set, &view);
    model.InitialUpdate();
    model.SetVisibleRows(40);
}

// The plain work: open the file, the first 40 rowids, their records.
void PlainFirstRows(const std::string& path, const std::string& orderBy) {
    CDatabase db;
    db.Open(path);
    std::vector<int64_t> keys;
    CStatement st(db, "SELECT rowid FROM [Collections]" + orderBy + " LIMIT 40");
    while (st.Step())
        keys.push_back(st.ColumnInt(0));
    CStatement row(db, "SELECT * FROM [Collections] WHERE rowid=?1");
    CReadTransaction read(db);
    for (int64_t k : keys) {
        row.Reset();
        row.BindInt(1, k);
        row.Step();
    }
}

void FirstRows(Context& c) {
    auto [unsorted, plain] = BestOf(
        5, [&] { OpenListModel(c.data.path, ""); }, [&] { PlainFirstRows(c.data.path, ""); });
    Report("list_first_rows_unsorted", unsorted, plain,
           "list open to its first 40 rows, unsorted, against opening the file, "
           "SELECT rowid ... LIMIT 40 and those records");
    auto [sorted, plain2] = BestOf(
        5, [&] { OpenListModel(c.data.path, "[SpeciesName]"); },
        [&] { PlainFirstRows(c.data.path, " ORDER BY [SpeciesName]"); });
    Report("list_first_rows_sorted", sorted, plain2,
           "the same sorted on the indexed species name, against ... ORDER BY [SpeciesName] LIMIT 40");
}

// The statements of the secondary indexes of Collections, which it drops.
std::vector<std::string> DropIndexes(CPlainConnection& db) {
    std::vector<std::string> names, statements;
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db.Handle(),
                       "SELECT [name],[sql] FROM sqlite_master WHERE [type]='index' AND "
                       "[tbl_name]='Collections' AND [sql] IS NOT NULL",
                       -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW) {
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
        statements.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
    }
    sqlite3_finalize(q);
    for (const auto& name : names)
        db.Execute("DROP INDEX [" + name + "]");
    return statements;
}

// The generator against the plain work its table needs: a prepared INSERT loop of constant values
// into the same table, with the same index work. Both sides drop the secondary indexes and build
// them once the records are in, each from one sort with the same engine settings: an index kept
// during a loop of constant values only ever appends at its end, which random values never allow,
// so a yardstick without the sort left the generator to hide its sorts in a second thread and met
// the target only while a second processor was free. The processor times of both (all threads
// together) are given too: their ratio is the one a single processor gives.
void Generator(Context& c) {
    const int64_t n = std::min<int64_t>(c.data.records, 2000000);
    const std::string ours = c.dir + "/generated.mdb", plain = c.dir + "/plain.mdb";
    double oursCpu = 0, plainCpu = 0;
    const double t = Seconds([&] {
        const double cpu = CpuSeconds();
        GenerateDatabase(ours, n);
        oursCpu = CpuSeconds() - cpu;
    });
    std::remove(ours.c_str());
    const double p = Seconds([&] {
        const double cpu = CpuSeconds();
        CScriptedInteractionNC port;
        std::remove(plain.c_str());
        CreateDatabase(port, plain, true);
        CPlainConnection db(plain);
        db.Execute("PRAGMA synchronous=OFF");
        db.Execute("BEGIN");
        db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('Acacia erioloba')"); // the records' name
        const std::vector<std::string> indexes = DropIndexes(db);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db.Handle(), kInsertCollection, -1, &ins, nullptr);
        const char* const texts[] = {"Fabaceae",        "Acacia",    "erioloba", "Acacia erioloba",
                                     "Acacia erioloba", "Giess, W.", "1234",     "19700101"};
        for (int i = 0; i < 8; ++i)
            sqlite3_bind_text(ins, i + 1, texts[i], -1, SQLITE_STATIC);
        sqlite3_bind_double(ins, 9, -22.5);
        sqlite3_bind_double(ins, 10, 17.1);
        sqlite3_bind_text(ins, 11, "Namib dunes, 12 km from the road", -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 12, 1200);
        sqlite3_bind_text(ins, 13, "WIND 100000", -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 14, "National Herbarium of Namibia", -1, SQLITE_STATIC);
        sqlite3_bind_null(ins, 15);
        for (int64_t i = 0; i < n; ++i) {
            sqlite3_reset(ins); // the bindings stay
            sqlite3_step(ins);
        }
        sqlite3_finalize(ins);
        db.Execute(std::string("PRAGMA threads=") + kIndexSortThreads);
        db.Execute(std::string("PRAGMA cache_size=") + kIndexSortCacheKb);
        for (const auto& sql : indexes)
            db.Execute(sql);
        db.Execute("COMMIT");
        plainCpu = CpuSeconds() - cpu;
    });
    std::remove(plain.c_str());
    Report("generator", t, p,
           "generating " + std::to_string(n) +
               " records, against a prepared INSERT loop of constant values and the same index builds; "
               "target at most 1.5");
    std::printf("generator_cpu: %.3f  (the same in processor time, all threads together: %.2f s against "
                "%.2f s)\n",
                oursCpu / plainCpu, oursCpu, plainCpu);
    std::fflush(stdout);
}

// Our LIKE against SQLite's built-in LIKE (a fresh connection without ours) on the same data.
void LikeAscii(Context& c) {
    CDatabase db;
    db.Open(c.data.path);
    sqlite3* builtin = nullptr;
    sqlite3_open_v2(c.data.path.c_str(), &builtin, SQLITE_OPEN_READONLY, nullptr);
    auto count = [](sqlite3* h, const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
        int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    };
    struct Case {
        const char* name;
        const char* ours;
        const char* theirs;
    } cases[] = {
        {"like_substring", "[Locality] LIKE '*river*'", "[Locality] LIKE '%river%'"},
        {"like_prefix", "[Genus] LIKE 'Acacia*'", "[Genus] LIKE 'Acacia%'"},
    };
    for (const Case& k : cases) {
        int64_t a = 0, b = 0;
        auto [ours, plain] = BestOf(
            3,
            [&] {
                CStatement st(db, std::string("SELECT count(*) FROM [Collections] WHERE ") + k.ours);
                a = st.Step() ? st.ColumnInt(0) : -1;
            },
            [&] { b = count(builtin, std::string("SELECT count(*) FROM [Collections] WHERE ") + k.theirs); });
        if (a != b) std::fprintf(stderr, "%s: %lld against %lld\n", k.name, (long long)a, (long long)b);
        Report(k.name, ours, plain, std::string("counting ") + k.ours + ", against SQLite's own LIKE");
    }
    sqlite3_close(builtin);
}

} // namespace

void AddTenMillionBenchmarks(BenchmarkTable& table) {
    table["list_first_rows"] = FirstRows;
    table["generator"] = Generator;
    table["like_ascii"] = LikeAscii;
}

const std::vector<std::string>& TenMillionBenchmarks() {
    static const std::vector<std::string> names = {
        "list_first_rows",      "memory_open_set", "list_page_down", "gui_memory_combined",
        "open_filtered_sorted", "like_ascii",      "generator"};
    return names;
}

} // namespace nc::bench
