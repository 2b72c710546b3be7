// nerivocollections-bench: each benchmark compares a job done through the
// program's own classes with the plain SQLite work the same job needs, measured
// in the same run on generated data, and prints the ratio.
#include "BenchSupport.h"
#include "DataGenerator.h"

#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/ConfirmationNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CCollectionsSet.h"
#include "core/db/CRecordSet.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/port/CScriptedInteractionNC.h"
#include "core/views/ListViewFunctions.h"
#include "core/views/SelectionDeletionNC.h"
#include <cmath>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Opens the program's combined Collections window on db (offscreen) and prints its peak memory.
int GuiMemoryChild(const std::string& db, long (*peak)());

namespace {

using namespace nc;
using namespace nc::bench;
using Clock = std::chrono::steady_clock;

// A view that ignores every update notification and reports itself as the Collections list. It
// lets a list model attach to a document without any window.
struct NoView : CViewNC {
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
};

// The port and settings are shared by all repetitions. The document, view and model are built
// inside the lambda, so each repetition pays for opening the set from scratch.
void ListOpen(Context& c) {
    CScriptedInteractionNC port;
    CMemorySettingsStoreNC settings;
    auto [ours, plain] = BestOf(
        5,
        [&] {
            CNerivoCollectionsDoc doc;
            NoView view;
            CListViewModelNC model(port, settings, CollectionsListColumns());
            // The model is declared after the document and view, so it is destroyed before them
            // and never outlives the set and view it points to.
            model.Attach(&doc, &doc.CollectionsSet(c.data.path), &view);
            model.InitialUpdate();
            model.SetVisibleRows(40);
        },
        [&] {
            // The yardstick reads every rowid of the table (the keyset alone) without reading any
            // record. The list side additionally reads the first 40 rows.
            CDatabase db;
            db.Open(c.data.path);
            CStatement st(db, "SELECT rowid FROM [Collections]");
            std::vector<int64_t> keys;
            while (st.Step())
                keys.push_back(st.ColumnInt(0));
        });
    Report(
        "list_open", ours, plain,
        "opening the Collections list (set open and the first 40 rows read), against the plain keyset query");
}

// Average time of one Page down of a 40-row list over the database.
double PageDownCost(const std::string& path) {
    CScriptedInteractionNC port;
    CMemorySettingsStoreNC settings;
    CNerivoCollectionsDoc doc;
    NoView view;
    CListViewModelNC model(port, settings, CollectionsListColumns());
    model.Attach(&doc, &doc.CollectionsSet(path), &view);
    model.InitialUpdate();
    model.SetVisibleRows(40);
    double total = 0;
    int moves = 0;
    for (int i = 0; i < 3000; ++i) {
        // This keeps a full page ahead of every timed move. For example, with 1,000 records at
        // position 960, 960+41=1001 is at least 1000, so the list first goes Home.
        if (doc.Collections().GetAbsolutePosition() + 41 >= model.RecordCount())
            model.Navigate(NavCode::Home);
        // Only the Page down itself is inside Seconds. The Home above is not timed.
        total += Seconds([&] { model.Navigate(NavCode::PageDown); });
        ++moves;
    }
    return total / moves;
}

void ListPageDown(Context& c) {
    // The 1,000-record database is regenerated on each call. It is the reference, so the ratio
    // shows how much the move cost grows with the size of the data.
    const std::string small = c.dir + "/small.mdb";
    bench::GenerateDatabase(small, 1000);
    // Both start at 1e300 so the first measurement always replaces them. The two databases
    // alternate inside one loop, so neither is always measured first.
    double big = 1e300, little = 1e300;
    for (int i = 0; i < 3; ++i) {
        little = std::min(little, PageDownCost(small));
        big = std::min(big, PageDownCost(c.data.path));
    }
    // The small database's cost goes in the place of the plain work, so the reported ratio is
    // large-set cost over 1,000-record cost.
    Report("list_page_down", big, little,
           "one Page down of a 40-row list on " + std::to_string(c.data.records) +
               " records, against 1,000 records");
}

// IDs marked by SelectionTemp, as a count and a checksum.
std::pair<int64_t, int64_t> Marks(CDatabase& db) {
    // Summing ID times (ID mod 7919) makes the checksum depend on which IDs are marked, not just
    // how many. total() gives 0.0 when no record is marked, so an empty result reads as {0, 0}.
    CStatement st(db,
                  "SELECT count(*), total([ID]*([ID]%7919)) FROM [Collections] WHERE [SelectionTemp]=TRUE");
    st.Step();
    // total() returns a floating value, so the checksum is read as a double and truncated to an
    // integer.
    return {st.ColumnInt(0), static_cast<int64_t>(st.ColumnDouble(1))};
}

// Writes the file of 10,000 species names and the extended filter's settings that read it.
std::vector<std::string> PrepareNamesFilter(Context& c, CSettingsStoreNC& settings) {
    // 10,000 lines of single species names: every other work name of the data, and names no record has.
    std::vector<std::string> names;
    {
        // The data's own work names are read in ID order and the even positions (0, 2, 4, …) are
        // kept, so about half of the real names are in the file.
        CDatabase db;
        db.Open(c.data.path);
        CStatement st(db, "SELECT [Name] FROM [WorkNames] ORDER BY [ID]");
        for (int i = 0; st.Step(); ++i)
            if (i % 2 == 0) names.push_back(st.ColumnText(0));
    }
    // The list is padded with names no record carries until it holds at least 10,000 entries. If
    // the data already gives that many, nothing is added.
    for (int i = 0; names.size() < 10000; ++i)
        names.push_back("Nomen nudum " + std::to_string(i));
    const std::string file = c.dir + "/names.txt";
    {
        std::ofstream out(file);
        for (size_t i = 0; i < names.size(); ++i)
            out << (i % 3 == 0 ? names[i] : Upper(names[i])) << ";\n";
    }
    CScriptedInteractionNC port;
    std::vector<CFieldDescriptor> fields;
    // The field index is looked up by its bracketed name among the Collections descriptors. It
    // stays 0 if no field is called [SpeciesName].
    FieldDescriptors(port, "Collections", 0, fields);
    int speciesField = 0;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == "[SpeciesName]") speciesField = static_cast<int>(i);
    // These three values in the FilterGeneralCollections section choose the field, switch on the
    // input file and name the file. ExtendedFilter reads them later from the same settings store.
    settings.WriteInt("FilterGeneralCollections", "ComboBoxFieldOne", speciesField);
    settings.WriteText("FilterGeneralCollections", "CheckInputFileOne", "true");
    settings.WriteText("FilterGeneralCollections", "EditFileOne", file);
    return names;
}

void ExtendedFilterFile(Context& c) {
    CScriptedInteractionNC port;
    CMemorySettingsStoreNC settings;
    const std::vector<std::string> names = PrepareNamesFilter(c, settings);
    CDatabase db;
    db.Open(c.data.path);
    // The connection and the set are opened once and shared by both sides, so the marks of either
    // side are visible to Marks and to the checks below.
    CCollectionsSet set;
    set.Open(db);
    std::pair<int64_t, int64_t> ourMarks, plainMarks;
    auto [ours, plain] = BestOf(
        2,
        [&] {
            CFilterResult r;
            // FilterDialog::Skip runs the filter from the stored settings without the dialog. A
            // failure only prints the port's last message, and the marks are read anyway.
            if (!ExtendedFilter(port, settings, set, FilterDialog::Skip, r))
                std::fprintf(stderr, "%s\n", port.LastText().c_str());
            ourMarks = Marks(db);
        },
        [&] {
            // The plain side first clears every mark outside its transaction, so it does not
            // inherit the marks the filter left.
            db.Execute("UPDATE [Collections] SET [SelectionTemp]=FALSE WHERE [SelectionTemp]<>FALSE");
            CTransaction tx(db);
            // The temp table persists on the connection between repetitions, so it is created only
            // once and emptied each time. NOCASE lets the upper-cased lines match the stored
            // names.
            db.Execute("CREATE TEMP TABLE IF NOT EXISTS bench_values(v TEXT COLLATE NOCASE)");
            db.Execute("DELETE FROM temp.bench_values");
            CStatement ins(db, "INSERT INTO temp.bench_values(v) VALUES (?1)");
            for (const auto& n : names) {
                ins.Reset();
                ins.BindText(1, n);
                ins.Step();
            }
            // One UPDATE marks every record whose species name is among the values, giving the
            // yardstick's set of marks.
            db.Execute("UPDATE [Collections] SET [SelectionTemp]=TRUE WHERE [SpeciesName] IN (SELECT v FROM "
                       "temp.bench_values)");
            tx.Commit();
            plainMarks = Marks(db);
        });
    // Each entry on its own marks the same records: tried for a sample of entries.
    bool same = ourMarks == plainMarks;
    // Names at 0, 997, 1994, … are tried one by one, which is 11 samples for 10,000 names. The
    // loop stops at the first disagreement. The temp table still holds the values from the plain
    // side's last run.
    for (size_t i = 0; i < names.size() && same; i += 997) {
        CStatement a(db, "SELECT count(*) FROM [Collections] WHERE [SpeciesName] LIKE " + QuoteSql(names[i]));
        CStatement b(
            db, "SELECT count(*) FROM [Collections] WHERE [SpeciesName] IN (SELECT v FROM temp.bench_values "
                "WHERE v=" +
                    QuoteSql(names[i]) + ")");
        a.Step();
        b.Step();
        same = a.ColumnInt(0) == b.ColumnInt(0);
    }
    // The report shows whether the counts, checksums and samples agreed, and how many records the
    // filter marked.
    Report("extended_filter_file", ours, plain,
           "extended filter from a file of 10,000 species names, marks " +
               std::string(same ? "identical" : "DIFFER") + " (" + std::to_string(ourMarks.first) +
               " records), against one UPDATE through a table of the values");
}

// A copy of the data where 10% of the records get a duplicate: same species name and co-ordinates.
// Made once per run; empty when it cannot be made.
std::string DuplicatesBase(Context& c) {
    CScriptedInteractionNC port;
    const std::string base = c.dir + "/dup-base.mdb";
    // The copy is kept in the run folder, so the duplicate inserts happen at most once per run
    // however many benchmarks ask for it.
    if (std::filesystem::exists(base)) return base;
    // An empty result tells callers to skip the benchmark.
    if (!CopyDatabaseFile(port, c.data.path, base)) return {};
    CDatabase db;
    db.Open(base);
    CTransaction tx(db);
    // Each record whose ID is a multiple of 10 gets a copy with its latitude moved by 0.000001.
    // That shift is well inside the 0.00001 tolerance the plain pass below uses, so every copy
    // counts as a duplicate.
    db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Latitude],[Longitude],[Locality]) "
               "SELECT [SpeciesName],[SpNameOriginal],[Latitude]+0.000001,[Longitude],'duplicate' FROM "
               "[Collections] WHERE [ID]%10=0");
    tx.Commit();
    return base;
}

// The answers Delete all duplicates asks for: no backup, the confirmation word.
void ScriptDeleteDuplicates(CScriptedInteractionNC& port) {
    // Two answers are queued in this order. The first switches off the backup and the second
    // enters the confirmation word. Each casts to CConfirmDialogModel&, and a reference
    // dynamic_cast throws std::bad_cast if the dialog model is of another type.
    port.dialogs.push_back([](CDialogModel& m) {
        dynamic_cast<CConfirmDialogModel&>(m).backup = false;
        return true;
    });
    port.dialogs.push_back([](CDialogModel& m) {
        dynamic_cast<CConfirmDialogModel&>(m).password = "Efface";
        return true;
    });
}

void DeleteDuplicates(Context& c) {
    CScriptedInteractionNC port;
    const std::string base = DuplicatesBase(c);
    if (base.empty()) return;
    const std::string mine = c.dir + "/dup-ours.mdb", plainCopy = c.dir + "/dup-plain.mdb";
    // Each side gets its own copy of the same base, because each one deletes records and must
    // start from identical data.
    if (!CopyDatabaseFile(port, base, mine) || !CopyDatabaseFile(port, base, plainCopy)) return;
    int64_t plainDeleted = 0, oursRemaining = 0;
    const double plain = Seconds([&] {
        CDatabase db;
        db.Open(plainCopy);
        CTransaction tx(db);
        // Sorting by name, then latitude, then longitude places duplicates next to each other, so
        // one pass comparing each row with the one before finds them all.
        CStatement walk(db, "SELECT rowid,[SpeciesName],[Latitude],[Longitude] FROM [Collections] ORDER BY "
                            "[SpeciesName],[Latitude],[Longitude]");
        CStatement del(db, "DELETE FROM [Collections] WHERE rowid=?1");
        std::string prev;
        double plat = 0, plon = 0;
        bool first = true;
        while (walk.Step()) {
            std::string name = walk.ColumnText(1);
            const double lat = walk.ColumnDouble(2), lon = walk.ColumnDouble(3);
            // The comparison is with the previous row even when that row was deleted. A chain such
            // as 10.0, 10.000005, 10.00001 therefore keeps only its first row.
            if (!first && name == prev && std::fabs(lat - plat) <= 0.00001 &&
                std::fabs(lon - plon) <= 0.00001) {
                del.Reset();
                del.BindInt(1, walk.ColumnInt(0));
                del.Step();
                ++plainDeleted;
            }
            prev = std::move(name);
            plat = lat;
            plon = lon;
            first = false;
        }
        // The walking statement is released before the commit, so no statement over the table is
        // still open when the transaction ends.
        walk = CStatement();
        tx.Commit();
    });
    // Unlike the plain side, this timing includes the document opening the set.
    const double ours = Seconds([&] {
        CMemorySettingsStoreNC settings;
        CNerivoCollectionsDoc doc;
        CCollectionsSet& set = doc.CollectionsSet(mine);
        // The answers are queued on the shared port just before the command that consumes them.
        ScriptDeleteDuplicates(port);
        DeleteDuplicatesCommand({port, settings, nullptr, nullptr}, set);
        oursRemaining = set.GetRecordCount();
    });
    // The total shown assumes one extra record per ten, matching the ID%10 rule above.
    Report("delete_duplicates", ours, plain,
           "Delete all duplicates over " + std::to_string(c.data.records + c.data.records / 10) +
               " records (" + std::to_string(plainDeleted) + " duplicates; " + std::to_string(oursRemaining) +
               " records remain), against one ordered pass and the deletes by rowid");
}

void SelectRecords(Context& c) {
    CScriptedInteractionNC port;
    CNerivoCollectionsDoc doc;
    CCollectionsSet& set = doc.CollectionsSet(c.data.path);
    // The filter is applied once, before timing. Both sides then work on the records with a
    // non-negative altitude.
    set.SetFilter("[Altitude]>=0");
    set.Requery();
    bool value = true;
    auto [ours, plain] = BestOf(
        2,
        [&] {
            // The value flips after each call, so every run writes the opposite of the previous
            // one instead of rewriting what is already stored.
            SetFieldInFilter(port, set, "Selection", {.value = value, .requery = true});
            value = !value;
        },
        [&] {
            doc.Database().Execute(std::string("UPDATE [Collections] SET [Selection]=") +
                                   (value ? "TRUE" : "FALSE") + " WHERE ([Altitude]>=0)");
            value = !value;
        });
    Report("select_records", ours, plain,
           "Select records over a " + std::to_string(set.GetRecordCount()) +
               "-record filter, against the one UPDATE");
}

// A port that shows progress as the windows do (a step every 50 ms), or none at all, and that
// can press Stop at a given moment.
struct ProgressPort : CScriptedInteractionNC {
    // When off, WantsProgress reports false, which gives the runs without a progress handler.
    bool on = true;
    double pressAfter = -1; // seconds after the start of the progress; negative: never
    // The maximum time point means Stop is never pressed until ProgressStart sets a real moment.
    Clock::time_point pressAt = Clock::time_point::max();
    int64_t steps = 0;
    bool WantsProgress() const override { return on; }
    int ProgressIntervalMs() const override { return 50; }
    // The press moment is measured from the start of the progress, not from the creation of the
    // port. For example, pressAfter 1.5 gives now plus 1.5 s.
    void ProgressStart(const std::string&, const std::string&, int64_t, ProgressUnit) override {
        if (pressAfter >= 0)
            pressAt = Clock::now() +
                      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pressAfter));
    }
    // Each step is counted. Steps before the press moment return true (go on). From the press
    // moment on, every step returns false, and the first refused step stores its time in noticed.
    bool ProgressStep(int64_t) override {
        ++steps;
        const auto now = Clock::now();
        if (now < pressAt) return true;
        if (noticed == Clock::time_point::max()) noticed = now;
        return false;
    }
    Clock::time_point noticed = Clock::time_point::max(); // when the command first saw the Stop
    void ProgressEnd() override {}
    void ProgressRemaining(const std::string&) override {}
};

// The three long commands of the progress benchmarks, each on a database of its own.
struct LongCommands {
    // The settings member is written here by PrepareNamesFilter, so the extended filter in Run
    // reads the file settings from it.
    explicit LongCommands(Context& c) : ctx(c) {
        names = PrepareNamesFilter(c, settings);
        dupBase = DuplicatesBase(c);
        dupWork = c.dir + "/dup-progress.mdb";
    }
    // Runs command k (0 Select records, 1 Delete all duplicates, 2 extended filter); true when it ran
    // to its end, false when it was stopped or failed. seconds: the command alone, without opening the set.
    bool Run(int k, ProgressPort& port) {
        bool done = false;
        auto timed = [&](const std::function<bool()>& f) {
            const auto t0 = Clock::now();
            done = f();
            seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            return done;
        };
        if (k == 0) {
            CNerivoCollectionsDoc doc;
            CCollectionsSet& set = doc.CollectionsSet(ctx.data.path);
            set.SetFilter("[Altitude]>=0");
            set.Requery();
            // The selection flips on each call, so runs alternate Select and Deselect and every
            // run changes the records.
            select = !select;
            return timed([&] {
                return SelectRecordsCommand({port, settings, nullptr, nullptr}, set,
                                            select ? SelectionChange::Select : SelectionChange::Deselect);
            });
        }
        if (k == 1) {
            CNerivoCollectionsDoc doc;
            CCollectionsSet& set = doc.CollectionsSet(dupWork);
            ScriptDeleteDuplicates(port);
            timed([&] { return DeleteDuplicatesCommand({port, settings, nullptr, nullptr}, set); });
            // A finished deletion has removed the duplicates from the work copy, so the next
            // Prepare(1) must make a new one.
            if (done) dupFresh = false;
            return done;
        }
        // Any k other than 0 and 1 runs the extended filter on the main data through its own
        // connection.
        CDatabase db;
        db.Open(ctx.data.path);
        CCollectionsSet set;
        set.Open(db);
        CFilterResult r;
        return timed([&] { return ExtendedFilter(port, settings, set, FilterDialog::Skip, r); });
    }
    // A fresh copy with duplicates; a stopped deletion left the last one as it was.
    void Prepare(int k) {
        // Only command 1 changes its data in a way that needs undoing. The flag starts false, so
        // the first Prepare(1) always makes the copy.
        if (k != 1 || dupFresh) return;
        CScriptedInteractionNC quiet;
        // The old work copy is removed before copying. A quiet port is used so the copy shows no
        // progress and presses no Stop.
        std::filesystem::remove(dupWork);
        CopyDatabaseFile(quiet, dupBase, dupWork);
        dupFresh = true;
    }
    Context& ctx;
    CMemorySettingsStoreNC settings;
    std::vector<std::string> names;
    std::string dupBase, dupWork;
    bool dupFresh = false;
    bool select = false;
    // Overwritten by every Run, so callers read it right after the call.
    double seconds = 0;
};

void ProgressCost(Context& c) {
    LongCommands commands(c);
    const char* what[] = {"Select records", "Delete all duplicates",
                          "extended filter from a 10,000-line file"};
    for (int k = 0; k < 3; ++k) {
        double on = 1e300, off = 1e300;
        int64_t steps = 0;
        for (int run = 0; run < 3; ++run)
            for (const bool withProgress : {run % 2 == 0, run % 2 != 0}) {
                // Prepare must come before each Run so a finished deletion never leaves the next
                // run with no duplicates to delete.
                commands.Prepare(k);
                ProgressPort port;
                port.on = withProgress;
                commands.Run(k, port);
                const double t = commands.seconds;
                (withProgress ? on : off) = std::min(withProgress ? on : off, t);
                // The step count is from the last run that had progress on.
                if (withProgress) steps = port.steps;
            }
        Report(std::string("progress_cost_") + (k == 0   ? "select"
                                                : k == 1 ? "duplicates"
                                                         : "extended_filter"),
               on, off,
               std::string(what[k]) + " on " + std::to_string(c.data.records) + " records with progress (" +
                   std::to_string(steps) + " steps shown), against the same without the progress handler");
    }
}

void StopReaction(Context& c) {
    LongCommands commands(c);
    double length[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        // Each command first runs to its end with progress on and no Stop, and its length sets the
        // range of press moments below.
        commands.Prepare(k);
        ProgressPort port;
        commands.Run(k, port);
        length[k] = commands.seconds;
    }
    // The fixed seed makes the same press moments come back on every run of the benchmark.
    std::mt19937 random(20261213);
    double worst = 0, sum = 0, worstNoticed = 0;
    int stops = 0, missed = 0;
    for (int i = 0; i < 20; ++i) {
        // The 20 stops cycle through the commands as 0, 1, 2, …, giving 7 Select, 7 duplicate and
        // 6 filter runs.
        const int k = i % 3;
        commands.Prepare(k);
        ProgressPort port;
        // The press falls between 5% and 95% of the command's full length. For example, a 4 s
        // length and a draw of 0.5 give 2 s.
        port.pressAfter = std::uniform_real_distribution<double>(0.05, 0.95)(random) * length[k];
        const bool finished = commands.Run(k, port);
        // The delay runs from the press moment to the return of Run, so it includes anything Run
        // still does after the command, such as destroying its document.
        const double delay = std::chrono::duration<double>(Clock::now() - port.pressAt).count();
        // A run that finished or ended with another message is counted as missed and left out of
        // the worst and mean.
        if (finished || port.LastText() != "Stopped: nothing was changed.") {
            ++missed;
            continue;
        }
        ++stops;
        // The time from the press to the first step that returned false.
        const double noticed = std::chrono::duration<double>(port.noticed - port.pressAt).count();
        std::fprintf(stderr, "  stop %d: command %d at %.2f s, seen %.3f s and ended %.3f s later\n", i, k,
                     port.pressAfter, noticed, delay);
        worstNoticed = std::max(worstNoticed, noticed);
        worst = std::max(worst, delay);
        sum += delay;
    }
    std::printf(
        "stop_reaction: %.3f s  (worst delay from Stop to the command's end, rollback included, over %d "
        "stops at random moments in Select records, Delete all duplicates and the extended filter on "
        "%lld records; mean %.3f s; the command saw the Stop at worst %.3f s after it was pressed; %d not "
        "stopped; target at most 0.5 s)\n",
        worst, stops, static_cast<long long>(c.data.records), stops ? sum / stops : 0.0, worstNoticed,
        missed);
    std::fflush(stdout);
}

// The program's memory with the combined Collections window open, measured in a child process.
long GuiPeak(const Context& c, const std::string& db);

void GuiMemory(Context& c) {
    const std::string small = c.dir + "/small-gui.mdb";
    bench::GenerateDatabase(small, 1000);
    // Each peak comes from a separate child process, so the first measurement does not raise the
    // second.
    const long little = GuiPeak(c, small);
    const long big = GuiPeak(c, c.data.path);
    std::printf(
        "gui_memory_combined: %.1f MB  (peak memory of the program with the combined Collections window "
        "open on %lld records, above the same window on 1,000 records; %ld kB against %ld kB; target at "
        "most 64 MB)\n",
        (big - little) / 1024.0, static_cast<long long>(c.data.records), big, little);
}

void OpenFilteredSorted(Context& c) {
    CDatabase db;
    db.Open(c.data.path);
    // The filter selects the first generated genus name, and the share of records it keeps is
    // printed in the report.
    const std::string filter = "[Genus]='" + bench::GenusName(0) + "'";
    const std::string sort = "[SpeciesName]";
    int64_t n1 = 0, n2 = 0;
    auto [ours, plain] = BestOf(
        5,
        [&] {
            CRecordSet rs;
            rs.SetFilter(filter);
            rs.SetSort(sort);
            rs.Open(db, "[Collections]");
            n1 = rs.GetRecordCount();
        },
        [&] {
            // The yardstick sorts with the same ORDER BY text the record set builds for its
            // keyset, so both queries do the same sort work.
            CStatement st(db, "SELECT rowid FROM [Collections] WHERE (" + filter + ") ORDER BY " +
                                  KeysetSortText(filter, sort));
            std::vector<int64_t> keys;
            while (st.Step())
                keys.push_back(st.ColumnInt(0));
            n2 = static_cast<int64_t>(keys.size());
        });
    if (n1 != n2) std::fprintf(stderr, "count differs: %lld against %lld\n", (long long)n1, (long long)n2);
    char share[32];
    // For example, 50,000 matching records out of 1,000,000 print as "5.0".
    std::snprintf(share, sizeof share, "%.1f",
                  100.0 * static_cast<double>(n1) / static_cast<double>(c.data.records));
    Report("open_filtered_sorted", ours, plain,
           std::string("record set open with a ") + share +
               "% filter sorted by species name, against its keyset query");
}

void Read40(Context& c) {
    CDatabase db;
    db.Open(c.data.path);
    CRecordSet rs;
    rs.Open(db, "[Collections]");
    const int fields = rs.GetFieldCount();
    std::string cols;
    // The plain statement selects the record set's own fields in the same order, so both sides
    // read the same columns.
    for (int i = 0; i < fields; ++i)
        cols += (i ? "," : "") + Bracket(rs.GetFieldInfo(i).name);
    CStatement plainStmt(db, "SELECT " + cols + " FROM [Collections] WHERE rowid=?1");
    std::mt19937 rng(7);
    std::vector<int64_t> starts;
    // Window starts fall in [0, KeysetSize-40). The max with 1 keeps the modulus positive for sets
    // of 40 records or fewer, where every start is 0.
    for (int i = 0; i < 2000; ++i)
        starts.push_back(rng() % std::max<int64_t>(rs.KeysetSize() - 40, 1));
    size_t sink = 0;
    auto [ours, plain] = BestOf(
        3,
        [&] {
            for (int64_t s : starts) {
                // Each window gets its own read transaction on both sides, so both pay the same
                // transaction cost.
                CReadTransaction read(db);
                rs.SetKeysetIndex(s);
                for (int r = 0; r < 40 && !rs.IsEOF(); ++r, rs.MoveNext())
                    for (int f = 0; f < fields; ++f)
                        sink += rs.GetFieldValue(f).AsText().size();
            }
        },
        [&] {
            for (int64_t s : starts) {
                CReadTransaction read(db);
                // The plain side takes its keys from the record set's keyset, so it reads exactly
                // the records the set would.
                for (int r = 0; r < 40 && s + r < rs.KeysetSize(); ++r) {
                    plainStmt.Reset();
                    plainStmt.BindInt(1, rs.KeyAt(s + r));
                    if (!plainStmt.Step()) continue;
                    for (int f = 0; f < fields; ++f) {
                        // Each value is turned into a small number by its storage kind so the read
                        // results are used. Nulls and blobs add nothing.
                        switch (plainStmt.ColumnKind(f)) {
                        case StorageKind::Text:
                            sink += plainStmt.ColumnText(f).size();
                            break;
                        case StorageKind::Integer:
                            sink += static_cast<size_t>(plainStmt.ColumnInt(f) & 1);
                            break;
                        case StorageKind::Real:
                            sink += plainStmt.ColumnDouble(f) > 0;
                            break;
                        default:
                            break;
                        }
                    }
                }
            }
        });
    // Reading sink here makes the sum count for something. An empty line is printed only if the
    // total happens to be exactly 42.
    if (sink == 42) std::puts("");
    Report("read_40_records", ours, plain,
           "2000 windows of 40 consecutive records through the record set, "
           "against a prepared statement in one read transaction each");
}

void EditAll(Context& c) {
    CDatabase db;
    db.Open(c.data.path);
    bool value = true;
    auto plainUpdate = [&] {
        CTransaction tx(db);
        db.Execute(std::string("UPDATE [Collections] SET [Changed]=") + (value ? "TRUE" : "FALSE"));
        tx.Commit();
        value = !value;
    };
    // The sort is captured by value because the string passed in can be a temporary that dies when
    // throughSet returns. db and value are captured by reference.
    auto throughSet = [&](const std::string& sort) {
        return [&, sort] {
            CRecordSet rs;
            rs.SetSort(sort);
            rs.Open(db, "[Collections]");
            CTransaction tx(db);
            const int field = rs.FieldIndex("Changed");
            const CVariant v = CVariant::FromBool(value);
            // Every record goes through its own Edit, SetFieldValue and Update, all inside one
            // transaction opened after the set.
            for (; !rs.IsEOF(); rs.MoveNext()) {
                rs.Edit();
                rs.SetFieldValue(field, v);
                rs.Update();
            }
            tx.Commit();
            value = !value;
        };
    };
    // value is shared by both sides, so each run writes the opposite of the run before it.
    auto [ours, plain] = BestOf(2, throughSet(""), plainUpdate);
    Report("edit_all_unsorted", ours, plain,
           "Edit/Update of one field in every record of an unsorted set in one "
           "transaction, against the one UPDATE");
    auto [sorted, plain2] = BestOf(2, throughSet("[SpeciesName]"), plainUpdate);
    Report("edit_all_sorted", sorted, plain2, "the same over a set sorted by species name");
}

// Runs in a fresh process: opens a set (empty or whole) and prints its peak memory in kB.
int MemoryChild(const std::string& path, const std::string& mode) {
    CDatabase db;
    db.Open(path);
    CRecordSet rs;
    // A filter of 0 matches no record, giving the baseline of an open set. Mode "full" sets
    // neither a filter nor a sort.
    if (mode == "empty") rs.SetFilter("0");
    if (mode == "sorted") rs.SetSort("[SpeciesName]");
    rs.Open(db, "[Collections]");
    // The set moves to its end and reads one field of the last record, so it has been walked
    // through before the peak is read.
    rs.MoveLast();
    if (!rs.IsEOF()) rs.GetFieldValue(0);
    // The parent reads this single number from the child's output.
    std::printf("%ld\n", PeakKb());
    return 0;
}

long ChildPeak(const Context& c, const std::string& mode) {
    // The path and mode become the three arguments that main's --memory-child check expects.
    return FreshProcessNumber(c, {"--memory-child", c.data.path, mode});
}
long GuiPeak(const Context& c, const std::string& db) {
    return FreshProcessNumber(c, {"--gui-memory-child", db});
}

void Memory(Context& c) {
    const long empty = ChildPeak(c, "empty");
    const long full = ChildPeak(c, "full");
    // Peak kB difference in MB. For example, 150,000 kB minus 30,000 kB gives 117.2 MB.
    const double mb = (full - empty) / 1024.0;
    std::printf(
        "memory_open_set: %.1f MB  (peak memory with a %lld-record set open, above an open empty set; "
        "%ld kB against %ld kB; target at most 32 MB)\n",
        mb, static_cast<long long>(c.data.records), full, empty);
    const long sorted = ChildPeak(c, "sorted");
    std::printf("memory_open_set_sorted: %.1f MB  (the same sorted by species name; %ld kB)\n",
                (sorted - empty) / 1024.0, sorted);
}

const BenchmarkTable& Benchmarks() {
    // The table is built once, on first use, and then shared by --list, the name check and the run
    // loop.
    static const BenchmarkTable all = [] {
        BenchmarkTable table = {
            {"open_filtered_sorted", OpenFilteredSorted},
            {"read_40_records", Read40},
            {"edit_all", EditAll},
            {"memory_open_set", Memory},
            {"list_open", ListOpen},
            {"list_page_down", ListPageDown},
            {"gui_memory_combined", GuiMemory},
            {"extended_filter_file", ExtendedFilterFile},
            {"select_records", SelectRecords},
            {"delete_duplicates", DeleteDuplicates},
            {"progress_cost", ProgressCost},
            {"stop_reaction", StopReaction},
        };
        // The other benchmark files add their own entries to the same table.
        AddSpeciesGridBenchmarks(table);
        AddCountryFillBenchmarks(table);
        AddDataCheckBenchmarks(table);
        AddChecklistBenchmarks(table);
        AddLabelBenchmarks(table);
        AddFieldEditBenchmarks(table);
        AddListBenchmarks(table);
        AddQuickFindBenchmarks(table);
        AddServiceBenchmarks(table);
        AddImportBenchmarks(table);
        AddJetBenchmarks(table);
        AddDarwinCoreBenchmarks(table);
        AddTenMillionBenchmarks(table);
        AddHistoryBenchmarks(table);
        return table;
    }();
    return all;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Child modes are handled before any other argument check, so a child process started by a
    // benchmark never generates data.
    if (args.size() == 3 && args[0] == "--memory-child") return MemoryChild(args[1], args[2]);
    if (args.size() == 2 && args[0] == "--gui-memory-child") return GuiMemoryChild(args[1], PeakKb);
    if (!args.empty() && args[0] == "--preview-memory-child")
        return PreviewMemoryChild({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "--import-memory-child")
        return ImportMemoryChild({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "--dwca-import-memory-child")
        return DarwinCoreImportMemoryChild({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "--labels-pdf-memory-child")
        return LabelsPdfMemoryChild({args.begin() + 1, args.end()});
    const auto records = [&](size_t at) -> std::optional<int64_t> {
        // A missing count means 1,000,000 records. Otherwise the text must parse as a number from
        // 1 up to the largest int64_t.
        if (args.size() <= at) return 1000000;
        return ParseCount(args[at], 1, std::numeric_limits<int64_t>::max());
    };
    if (args.size() >= 2 && args.size() <= 3 && args[0] == "--generate") {
        // Leaves a generated database behind, to try the program on large data.
        const std::optional<int64_t> n = records(2);
        if (!n) {
            std::fprintf(stderr, "Not a number of records: %s\n", args[2].c_str());
            // Usage errors exit with 64.
            return 64;
        }
        bench::GenerateDatabase(args[1], *n);
        return 0;
    }
    if (args.empty() || args[0] == "--help" || args.size() > 2) {
        std::puts("Usage: nerivocollections-bench NAME [RECORDS]   (NAME 'all' runs every benchmark)\n"
                  "       nerivocollections-bench all10m   (the large-set benchmarks at 10,000,000 records)\n"
                  "       nerivocollections-bench --list\n"
                  "       nerivocollections-bench --generate FILE [RECORDS]   (a generated database to try)\n"
                  "The files of a run go to a new folder in $TMPDIR (/tmp when it is not set).");
        // Only an explicit --help exits with 0. An empty or over-long argument list prints the
        // same text but exits with 64.
        return args.size() == 1 && args[0] == "--help" ? 0 : 64;
    }
    if (args[0] == "--list") {
        for (const auto& [name, f] : Benchmarks())
            std::puts(name.c_str());
        return 0;
    }
    // all10m always runs at 10,000,000 records. Any count given after it is replaced.
    if (args[0] == "all10m") args = {"all10m", "10000000"};
    if (args[0] != "all" && args[0] != "all10m" && !Benchmarks().count(args[0])) {
        std::fprintf(stderr, "Unknown benchmark: %s (see --list)\n", args[0].c_str());
        return 64;
    }
    const std::optional<int64_t> count = records(1);
    if (!count) {
        std::fprintf(stderr, "Not a number of records: %s\n", args[1].c_str());
        return 64;
    }
    Context c;
    try {
        // If the run folder cannot be made, the program exits with 1 before generating anything.
        c.dir = MakeRunFolder();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // The canonical path of the running executable, read through the Linux /proc file system.
    c.self = std::filesystem::canonical("/proc/self/exe").string();
    std::fprintf(stderr, "generating %lld records in %s...\n", static_cast<long long>(*count), c.dir.c_str());
    // One generated database serves every benchmark of the run, and c.data keeps its path and
    // record count.
    c.data = bench::GenerateDatabase(c.dir + "/bench.mdb", *count);
    for (const auto& [name, f] : Benchmarks())
        if (args[0] == "all" || args[0] == name ||
            (args[0] == "all10m" &&
             std::count(TenMillionBenchmarks().begin(), TenMillionBenchmarks().end(), name) != 0))
            f(c);
    // The run folder and every file the benchmarks left in it are removed once all of them have
    // returned.
    std::filesystem::remove_all(c.dir);
    return 0;
}
