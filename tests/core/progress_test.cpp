// Progress and Stop of the long commands: the count reaches its end, the remaining
// time is shown, and a stop leaves the database and the shown records as they were.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/ConfirmationNC.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/db/CForwardSet.h"
#include "core/db/CProgressNC.h"
#include "core/db/RecordSetTermsNC.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/FilterDialogSettingsNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/filter/StammDatenFunktionenNC.h"
#include "core/views/ListViewFunctions.h"
#include "core/views/SelectionDeletionNC.h"

namespace nc::test {

// Two parts: fixed counts of seconds turned into text, then a sequence of Update calls on one
// object. Later answers depend on what an earlier call showed, so the calls cannot be reordered.
TEST(RemainingTime, TextAndWhenItChanges) {
    struct TextCase {
        double seconds;
        const char* text;
    };
    // Each case fixes the text for one count of seconds: hours, minutes and seconds with two
    // digits each, and the hours shown even below one hour.
    for (const auto& c :
         {TextCase{0, "remaining time: 00:00:01"}, TextCase{59.5, "remaining time: 00:00:59"},
          TextCase{61, "remaining time: 00:01:02"}, TextCase{3725.2, "remaining time: 01:02:06"}})
        EXPECT_EQ(CRemainingTimeNC::Text(c.seconds), c.text) << c.seconds;

    // Update returns the text only when the new estimate is to be shown, and an empty string
    // otherwise; with the done count equal to the total it gives the final text.
    CRemainingTimeNC r;
    EXPECT_EQ(r.Update(0, 0, 100), "");                            // nothing done: no estimate
    EXPECT_EQ(r.Update(10, 50, 100), "remaining time: 00:00:21");  // 10 · 1 · 2 = 20 s
    EXPECT_EQ(r.Update(12, 50, 100), "");                          // 24 s: rose by less than 20 s
    EXPECT_EQ(r.Update(30, 50, 100), "remaining time: 00:01:01");  // 60 s: rose by more
    EXPECT_EQ(r.Update(40, 80, 100), "remaining time: 00:00:21");  // 20 s: fell, always shown
    EXPECT_EQ(r.Update(30, 100, 100), "remaining time: 00:00:01"); // done
}

namespace {

// A long command run on a fresh database, and what it may change.
struct CommandCase {
    // Used only as the label of SCOPED_TRACE.
    const char* name;
    // The expected caption of the first progress window the command opens.
    const char* caption;
    // Runs the command on the scripted interaction, a settings store and the open set, and returns
    // whether it reports the work done; a stop must turn this to false.
    std::function<bool(CScriptedInteractionNC&, CSettingsStoreNC&, CCollectionsSet&)> run;
};

// Queues one scripted answer for a confirmation dialog. The dynamic_cast on a reference throws
// std::bad_cast if the command shows another kind of dialog at that point. With info set, no
// password is entered.
void Confirm(CScriptedInteractionNC& port, bool info = false) {
    port.dialogs.push_back([info](CDialogModel& m) {
        auto& c = dynamic_cast<CConfirmDialogModel&>(m);
        // Declines the backup the dialog offers.
        c.backup = false;
        if (!info) c.password = "Efface";
        return true;
    });
}

// Everything a command may change, as one text: records, marks, names, and what the set shows.
std::string State(CDatabase& db, CCollectionsSet& set) {
    // One query folds the whole table into a single text: the record count, the sums of the three
    // selection marks, and the sum of the IDs of records named Abrus. Deletions, mark changes and
    // renames all change it.
    CForwardSet s;
    s.Open(db, "SELECT count(*) || ':' || total([Selection]) || ':' || total([SelectionTemp]) || ':' || "
               "total([SelectionTemp_2]) || ':' || total(CASE WHEN [SpeciesName]='Abrus' THEN [ID] END) FROM "
               "[Collections]");
    // The current record is its bookmark, or '-' when the set stands before the first record or
    // after the last.
    std::string current = set.IsBOF() || set.IsEOF() ? "-" : std::to_string(set.GetBookmark());
    return s.GetFieldValue(0).AsText() + "|" + set.GetFilter() + "|" + set.GetSort() + "|" +
           std::to_string(set.GetRecordCount()) + "|" + current;
}

} // namespace

class ProgressTest : public TempDirTest {};

TEST_F(ProgressTest, EveryLongCommandReachesItsEndAndAStopRollsBack) {
    // The field index of SpeciesName, captured by the search and extended filter cases for their
    // dialogs.
    const int species = FieldIndexOf("Collections", "SpeciesName");
    // Each case starts a different long command. All of them run three times below, on a fresh
    // database each time.
    const CommandCase cases[] = {
        {"select", "Select records",
         [](auto& ui, auto& settings, auto& set) {
             return SelectRecordsCommand({ui, settings, nullptr, nullptr}, set, SelectionChange::Select);
         }},
        {"deselect", "Deselect records",
         [](auto& ui, auto& settings, auto& set) {
             return SelectRecordsCommand({ui, settings, nullptr, nullptr}, set, SelectionChange::Deselect);
         }},
        {"random select", "Random select",
         [](auto& ui, auto& settings, auto& set) {
             ui.dialogs.push_back([](CDialogModel& m) {
                 dynamic_cast<CRandomSelectDialogModel&>(m).distance = "1500";
                 return true;
             });
             return RandomSelectCommand({ui, settings, nullptr, nullptr}, set, {.seed = -3});
         }},
        {"delete all shown", "Delete all shown records",
         [](auto& ui, auto& settings, auto& set) {
             Confirm(ui);
             return DeleteAllShownCommand({ui, settings, nullptr, nullptr}, set);
         }},
        {"delete duplicates", "Delete all duplicates",
         [](auto& ui, auto& settings, auto& set) {
             // Two confirmations, pushed in this order: first the one without a password, then the
             // one with it.
             Confirm(ui, true);
             Confirm(ui);
             return DeleteDuplicatesCommand({ui, settings, nullptr, nullptr}, set);
         }},
        {"replace work name", "Replace work name",
         [](auto& ui, auto&, auto& set) {
             std::string from = "Abrus", to = "Acacia";
             return ReplaceWorkNameInCollections(ui, *set.Database(), SetCodeWorkNames, from, to, true);
         }},
        {"filter", "Filter",
         [](auto& ui, auto&, auto& set) {
             std::string count;
             int64_t bookmark = 0;
             // count and bookmark receive results of the call and are not checked; only the
             // progress, the done flag and State are.
             return BereiteDasErgebnisAuf(ui, ResultMode::Filter, "[Altitude]>=20", set, nullptr, count,
                                          bookmark);
         }},
        {"sort", "Sort",
         [](auto& ui, auto&, auto& set) {
             std::string count;
             int64_t bookmark = 0;
             return BereiteDasErgebnisAuf(ui, ResultMode::Sort, "[Locality] DESC", set, nullptr, count,
                                          bookmark);
         }},
        {"search", "Search",
         [species](auto& ui, auto& settings, auto& set) {
             ui.dialogs.push_back([species](CDialogModel& m) {
                 auto& s = dynamic_cast<CSearchDialogModel&>(m);
                 s.field = species;
                 s.text = "Acacia";
                 return true;
             });
             return SearchCommand({ui, settings, nullptr, nullptr}, set, SearchMode::First);
         }},
        {"list filter", "Filter",
         [](auto& ui, auto& settings, auto& set) {
             // The model shows one column and is attached to the set alone, so its filter goes to
             // the same set that State reads.
             CListViewModelNC model(ui, settings, {{"Species name", "[SpeciesName]", 250}});
             model.Attach(nullptr, &set, nullptr);
             return model.ApplyFilterOrSort(Notice::FilterChanged, "[Altitude]<40", "FilterStandard");
         }},
        {"extended filter", "Extended filter",
         [species](auto& ui, auto& settings, auto& set) {
             ui.dialogs.push_back([species](CDialogModel& m) {
                 auto& f = dynamic_cast<CFilterDialogModel&>(m);
                 f.connection = FilterConnection::No;
                 // One group on SpeciesName with the text Acacia;Abrus*, and no connection to a
                 // second group.
                 f.group[0] = CFilterGroup{0, species, "Acacia;Abrus*", false, false, ""};
                 return true;
             });
             return ExtendedFilterCommand({ui, settings, nullptr, nullptr}, set);
         }},
    };
    // Numbers the database files, so each of the three runs of each case gets a file of its own.
    int n = 0;
    for (const auto& c : cases) {
        // Stopped at the first step, and at the last before the end: after most of the work is done.
        int64_t lastStep = 0;
        // The order 0, 1, 2 matters: the full run in mode 0 sets lastStep, and mode 2 uses it to
        // stop one step before the end. If mode 0 fails before setting it, lastStep stays 0 and
        // mode 2 stops at max(1, -1) = 1, the same as mode 1.
        for (const int mode : {0, 1, 2}) {
            const bool stop = mode > 0;
            SCOPED_TRACE(std::string(c.name) + (mode == 1   ? ", stopped early"
                                                : mode == 2 ? ", stopped late"
                                                            : ""));
            // A new file such as p0.mdb or p1.mdb for every run, so no run sees what an earlier
            // one changed.
            const std::string path = NewDatabase("p" + std::to_string(n++) + ".mdb");
            {
                // The inner block ends this CDatabase's life before the document opens the same
                // file.
                CDatabase db;
                db.Open(path);
                AddSpecimen(db, "Abrus", "Namib");
                AddSpecimen(db, "Acacia", "Kuiseb");
                // Enough records for the engine to report many times; every third a duplicate.
                db.Execute(
                    "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality],[Altitude],"
                    "[Latitude],[Longitude],[Selection]) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                    "SELECT i+1 FROM n WHERE i<6000) SELECT CASE i%2 WHEN 0 THEN 'Abrus' ELSE 'Acacia' "
                    "END,'x','L'||(i%97),i%50,(i/3)*0.01,1.5,i%5=0 FROM n");
            }
            CNerivoCollectionsDoc doc;
            CCollectionsSet& set = doc.CollectionsSet(path);
            // No altitude is negative, so [Altitude]>=0 shows every record. It still gives the set
            // a filter text, which State compares before and after.
            set.SetFilter("[Altitude]>=0");
            set.Requery();
            // Standing on the last record gives State a bookmark to compare, rather than '-'.
            set.MoveLast();
            CMemorySettingsStoreNC settings;
            CScriptedInteractionNC run;
            // 0 runs to the end and 1 stops at the first step. Mode 2 stops one before the step
            // count of the full run, and never below 1.
            run.stopAtStep = mode == 1 ? 1 : mode == 2 ? std::max<int64_t>(1, lastStep - 1) : 0;
            // Taken after the set is positioned and before the command, so a stop must restore the
            // filter, sort, count and current record as well as the table.
            const std::string before = State(doc.Database(), set);

            const bool done = c.run(run, settings, set);

            // Even a stopped command must have opened a progress window and shown a remaining
            // time.
            ASSERT_FALSE(run.progressStarts.empty());
            EXPECT_EQ(run.progressStarts.front().caption, c.caption);
            EXPECT_EQ(run.progressStarts.front().table, "Collections");
            // Each start has a matching end, on a stop as well as on success.
            EXPECT_EQ(run.progressEnds, static_cast<int>(run.progressStarts.size()));
            ASSERT_FALSE(run.remainingTexts.empty());
            // rfind with position 0 tests that the text begins with the prefix.
            EXPECT_EQ(run.remainingTexts.front().rfind("remaining time: ", 0), 0u);
            if (!stop) {
                EXPECT_TRUE(done) << run.LastText();
                ASSERT_FALSE(run.progressDone.empty());
                // The last count shown equals the total of the last window opened, so the count
                // reached its end.
                EXPECT_EQ(run.progressDone.back(), run.progressStarts.back().total);
                EXPECT_NE(run.LastText(), kStoppedMessage);
                // The number of counts shown in the full run, which mode 2 reads.
                lastStep = static_cast<int64_t>(run.progressDone.size());
            } else {
                EXPECT_FALSE(done);
                EXPECT_EQ(run.LastText(), kStoppedMessage);
                // The whole-table text and the set's filter, sort, count and bookmark are as they
                // were before.
                EXPECT_EQ(State(doc.Database(), set), before);
            }
        }
    }
}

// A progress opened while another runs opens no window of its own: there is one start, no end
// until the outer one finishes, and the outer count stays the last one shown.
TEST(Progress, NestedProgressReportsThroughTheOuterOne) {
    CScriptedInteractionNC port;
    {
        CProgressNC outer(port, "Outer", "Collections", 10);
        outer.Step(4);
        {
            CProgressNC inner(port, "Inner", "WorkNames", 1000);
            inner.Step(999);
            inner.Finish();
        }
        EXPECT_EQ(port.progressStarts.size(), 1u);
        EXPECT_EQ(port.progressEnds, 0);
        EXPECT_EQ(port.progressDone.back(), 4); // the inner count never shows in the outer window
        // Finish brings the outer count to its total, 10, though only 4 steps were taken.
        outer.Finish();
    }
    // The window closes once, when outer leaves its scope after Finish.
    EXPECT_EQ(port.progressEnds, 1);
    EXPECT_EQ(port.progressDone.back(), 10);
}

} // namespace nc::test
