// What a list window does as a spreadsheet would: quick find over the shown columns, sort by a
// column header, copy as tab-separated text, and the column layout kept per table.
#include "GermanLocale.h"
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/filter/SortSearchNC.h"
#include "core/views/ListColumnLayoutNC.h"
#include "core/views/ListCopyNC.h"
#include "core/views/ListViewFunctions.h"
#include "core/views/QuickFindNC.h"

#include <climits>

namespace nc::test {

namespace {
struct ListView : CViewNC {
    void OnUpdate(CViewNC*, int, const CZelle&) override {}
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
};
} // namespace

class ListWindowHabitsTest : public TempDirTest {
protected:
    // The records, in ID order: species name, collector, latitude (empty: none), locality.
    struct Record {
        const char* species;
        const char* collector;
        const char* latitude;
        const char* locality;
    };
    void Open(const std::vector<Record>& records) {
        path = NewDatabase();
        {
            CDatabase db;
            db.Open(path);
            CTransaction tx(db);
            for (const Record& r : records) {
                AddSpecimen(db, r.species, r.locality);
                db.Execute("UPDATE [Collections] SET [Collector_Observer]=" + QuoteSql(r.collector) +
                           (*r.latitude ? std::string(",[Latitude]=") + r.latitude : std::string()) +
                           " WHERE [ID]=(SELECT max([ID]) FROM [Collections])");
            }
            tx.Commit();
        }
        set = &doc.CollectionsSet(path);
        doc.AddView(&view);
        model.Attach(&doc, set, &view);
        model.InitialUpdate();
        model.SetVisibleRows(5);
    }
    QuickFindResult Find(const std::string& text, bool backwards = false) {
        return QuickFind(port, *set, CollectionsListColumns(), text, backwards);
    }
    std::vector<Record> Herbarium() {
        return {
            {"Abies alba", "Smith", "47.126", ""},          // 1
            {"Picea abies", "Jones", "5", ""},              // 2
            {"Pinus sylvestris", "Smith", "", "alba hill"}, // 3: "alba" only where the list shows nothing
            {"Rosa *canina", "Meyer", "-22.5", ""},         // 4
            {"Quercus robur", "O'Neill", "", ""},           // 5
            {"Salix alba", "Smith", "", ""},                // 6
        };
    }

    std::string path;
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
    ListView view;
    CListViewModelNC model{port, settings, CollectionsListColumns()};
};

TEST_F(ListWindowHabitsTest, QuickFindLooksAtTheShownColumnsWithTheSearchRules) {
    Open(Herbarium());
    struct Case {
        const char* text;
        bool backwards;
        int64_t from, to; // IDs; to == from with NotFound: nothing moved
        QuickFindResult result;
    };
    const Case cases[] = {
        {"ALBA", false, 1, 6, QuickFindResult::Found},   // letter case ignored; 3 shows no "alba"
        {"alba", false, 6, 1, QuickFindResult::Wrapped}, // past the last record: on from the first
        {"alba", true, 1, 6, QuickFindResult::Wrapped},  // and back past the first
        {"alba", true, 6, 1, QuickFindResult::Found},
        {"abi?s", false, 1, 2, QuickFindResult::Found},     // "?" one character
        {"Pi*ris", false, 1, 3, QuickFindResult::Found},    // "*" any run of characters
        {"[*]can", false, 1, 4, QuickFindResult::Found},    // "[*]" the star itself
        {"o'neill", false, 1, 5, QuickFindResult::Found},   // an apostrophe is a character like any other
        {"47.13", false, 6, 1, QuickFindResult::Wrapped},   // 47.126 as the list shows it
        {"47.126", false, 6, 6, QuickFindResult::NotFound}, // ... not as stored
        {"5.00", false, 1, 2, QuickFindResult::Found},
        {"-22.50", false, 1, 4, QuickFindResult::Found},
        {"smith", false, 1, 3, QuickFindResult::Found},   // the collector column
        {"hill", false, 1, 1, QuickFindResult::NotFound}, // the locality is not a column of the list
        {"zzz", false, 2, 2, QuickFindResult::NotFound},
    };
    for (const Case& c : cases) {
        set->SetBookmark(c.from);
        EXPECT_EQ(Find(c.text, c.backwards), c.result) << c.text;
        EXPECT_EQ(set->m_ID, c.to) << c.text;
    }
    EXPECT_TRUE(port.shown.empty()) << port.LastText();
}

TEST_F(ListWindowHabitsTest, QuickFindFollowsTheSetsFilterOrderAndDeletions) {
    Open(Herbarium());
    // The only other record showing "alba" is gone: the find comes round to the current one.
    set->SetBookmark(6);
    set->Delete();
    set->SetBookmark(1);
    EXPECT_EQ(Find("alba"), QuickFindResult::Wrapped);
    EXPECT_EQ(set->m_ID, 1);

    // Only the records of the filter, in the set's sort order.
    set->SetFilter("[Collector_Observer]='Smith'");
    set->SetSort("[SpeciesName] DESC");
    set->Requery();
    EXPECT_EQ(set->m_ID, 3); // Pinus, Abies
    EXPECT_EQ(Find("a"), QuickFindResult::Found);
    EXPECT_EQ(set->m_ID, 1);
    EXPECT_EQ(Find("robur"), QuickFindResult::NotFound); // Quercus is outside the filter
    EXPECT_EQ(set->m_ID, 1);
}

TEST_F(ListWindowHabitsTest, QuickFindFarAwayReadsTheTableOnceAndCanBeStopped) {
    std::vector<Record> many(700, Record{"Filler", "Nobody", "", ""});
    many[599] = {"Target far away", "Nobody", "", ""}; // ID 600
    Open(many);
    set->SetBookmark(10);
    EXPECT_EQ(Find("target"), QuickFindResult::Found);
    EXPECT_EQ(set->m_ID, 600);
    ASSERT_FALSE(port.progressStarts.empty());
    EXPECT_EQ(port.progressStarts.back().caption, "Find");
    EXPECT_EQ(Find("target"), QuickFindResult::Wrapped); // round the whole set to itself
    EXPECT_EQ(set->m_ID, 600);
    set->SetBookmark(10);
    EXPECT_EQ(Find("target", true), QuickFindResult::Wrapped);
    EXPECT_EQ(set->m_ID, 600);

    set->SetBookmark(10);
    port.stopAtStep = 1;
    EXPECT_EQ(Find("target"), QuickFindResult::Stopped);
    EXPECT_EQ(set->m_ID, 10);
}

TEST(QuickFindMessage, SaysWhatHappened) {
    EXPECT_EQ(QuickFindMessage(QuickFindResult::Found, "ab", false), "");
    EXPECT_EQ(QuickFindMessage(QuickFindResult::Wrapped, "ab", false),
              "Find: passed the last record, went on from the first.");
    EXPECT_EQ(QuickFindMessage(QuickFindResult::Wrapped, "ab", true),
              "Find: passed the first record, went on from the last.");
    EXPECT_EQ(QuickFindMessage(QuickFindResult::NotFound, "ab", false), "Find: no record shows \"ab\".");
}

TEST(LeadingSortField, ReadsTheFirstFieldAndItsDirection) {
    struct Case {
        const char* sort;
        const char* field; // nullptr: none
        bool descending;
    };
    const Case cases[] = {
        {"", nullptr, false},
        {"[Genus]", "[Genus]", false},
        {"[Genus] DESC,[Date]", "[Genus]", true},
        {"[Genus],[Date] DESC", "[Genus]", false},
        {"[Genus] desc", "[Genus]", true},
        {"Genus", nullptr, false},
    };
    for (const Case& c : cases) {
        const auto leading = LeadingSortField(c.sort);
        ASSERT_EQ(leading.has_value(), c.field != nullptr) << c.sort;
        if (!leading) continue;
        EXPECT_EQ(leading->first, c.field) << c.sort;
        EXPECT_EQ(leading->second, c.descending) << c.sort;
    }
}

TEST_F(ListWindowHabitsTest, AHeaderClickSortsAsTheSortDialogWithOneRow) {
    Open(Herbarium());
    const int species = FieldIndexOf("Collections", "SpeciesName");
    const int collector = FieldIndexOf("Collections", "Collector_Observer");
    struct Click {
        int column; // of the list
        const char* sort;
        int field, direction; // the stored row
    };
    const Click clicks[] = {
        {3, "[SpeciesName]", species, 0},
        {3, "[SpeciesName] DESC", species, 1}, // the same header again: downwards
        {3, "[SpeciesName]", species, 0},      // and up again
        {5, "[Collector_Observer]", collector, 0},
    };
    for (const Click& c : clicks) {
        ASSERT_TRUE(model.RunColumnSort(c.column)) << c.sort;
        EXPECT_EQ(set->GetSort(), c.sort);
        EXPECT_EQ(settings.GetInt("SortGeneralCCollectionsSet", "FieldsCount", 0), 1);
        EXPECT_EQ(settings.GetInt("SortGeneralCCollectionsSet", "EntryField0", -1), c.field);
        EXPECT_EQ(settings.GetInt("SortGeneralCCollectionsSet", "Direction_0", -1), c.direction);
    }
    EXPECT_EQ(SortDescription(port, settings, *set), "Collector ascend");
    EXPECT_EQ(set->KeyAt(0), 2); // Jones first

    // A sort of several fields by the dialog: a click on its first field turns it downwards.
    set->SetSort("[SpeciesName],[Date] DESC");
    EXPECT_EQ(ColumnSortText(port, settings, *set, "[SpeciesName]"), "[SpeciesName] DESC");
    // The mark stripes and fields the Sort dialog does not offer sort nothing.
    settings.WriteInt("SortGeneralCCollectionsSet", "EntryField0", 7);
    EXPECT_FALSE(model.RunColumnSort(0));
    EXPECT_FALSE(ColumnSortText(port, settings, *set, "[NoSuchField]"));
    EXPECT_EQ(settings.GetInt("SortGeneralCCollectionsSet", "EntryField0", -1), 7);
    EXPECT_TRUE(port.shown.empty()) << port.LastText();
}

TEST_F(ListWindowHabitsTest, CopyWritesTabSeparatedRowsUnderTheLabels) {
    Open({{"Abies alba", "Smith\tand Jones", "47.126", ""},
          {"Picea\nabies", "Line\r\nend", "-22.5", ""},
          {"Pinus", "", "", ""}});
    {
        CDatabase db;
        db.Open(path);
        db.Execute("UPDATE [Collections] SET [Date]='20240131' WHERE [ID]=1");
    }
    set->Requery();
    const std::vector<CListColumnNC> columns = CollectionsListColumns();
    std::vector<int> all(columns.size());
    for (size_t c = 0; c < all.size(); ++c)
        all[c] = static_cast<int>(c);
    // Whole rows: the mark stripes carry no label and stay out; tabs and line breaks in a value
    // become blanks; numbers as stored, with the point (the coordinates' default is 0).
    EXPECT_EQ(ListCopyText(port, *set, columns, {.first = 0, .last = 2, .columns = all}),
              "Species name\tDate\tCollector\tLatitude\tLongitude\tID\tProposal\tRationale\n"
              "Abies alba\t20240131\tSmith and Jones\t47.126\t0\t1\t\t\n"
              "Picea abies\t\tLine end\t-22.5\t0\t2\t\t\n"
              "Pinus\t\t\t0\t0\t3\t\t\n");
    // A block of cells, the columns in the order the window shows them, the rows either way round.
    EXPECT_EQ(ListCopyText(port, *set, columns, {.first = 2, .last = 1, .columns = {8, 6, 3}}),
              "ID\tLatitude\tSpecies name\n2\t-22.5\tPicea abies\n3\t0\tPinus\n");
    // A record deleted through the set is left out.
    set->SetBookmark(2);
    set->Delete();
    EXPECT_EQ(ListCopyText(port, *set, columns, {.first = 0, .last = 2, .columns = {8}}), "ID\n1\n3\n");
    // A long copy can be stopped.
    port.stopAtStep = 1;
    EXPECT_FALSE(ListCopyText(port, *set, columns, {.first = 0, .last = 2, .columns = {8}}));
}

TEST(NumbersUnderAGermanLocale, CopiedAndFoundNumbersKeepThePoint) {
    GermanLocale german;
    if (!german.ok) GTEST_SKIP() << "no German locale here";
    struct Case {
        CVariant value;
        const char* text;
    };
    const Case cases[] = {
        {CVariant::FromDouble(-22.5), "-22.5"},
        {CVariant::FromDouble(47.126), "47.126"},
        {CVariant::FromDouble(1234567.25), "1234567.25"},
        {CVariant::FromSingle(0.1F), "0.1"},
        {CVariant::FromLong(-40000), "-40000"},
        {CVariant::FromBool(true), "1"},
        {CVariant::Null(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipboardValue(c.value), c.text) << c.text;
}

TEST(ColumnLayout, StoredPerTableAndResetWhenItDoesNotFit) {
    CMemorySettingsStoreNC settings;
    const std::vector<CListColumnNC> columns = WorkNamesListColumns(); // three columns
    const CColumnLayoutNC fallback = DefaultColumnLayout(columns);
    EXPECT_EQ(fallback.order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(fallback.widths, (std::vector<int>{5, 5, 500}));
    EXPECT_EQ(ReadColumnLayout(settings, "WorkNames", columns), fallback); // nothing stored

    const CColumnLayoutNC moved{{2, 0, 1}, {6, 7, 321}};
    WriteColumnLayout(settings, "WorkNames", columns, moved);
    EXPECT_EQ(ReadColumnLayout(settings, "WorkNames", columns), moved);
    EXPECT_EQ(ReadColumnLayout(settings, "Collections", columns), fallback); // per table

    struct Case {
        const char* key;
        std::string value;
    };
    const Case damaged[] = {
        {"Order", "2 0"},                                            // a column short
        {"Order", "2 0 0"},                                          // a column twice
        {"Order", "2 0 3"},                                          // no such column
        {"Order", "2 0 x"},                                          // no number
        {"Order", "2 0 1.5"},   {"Widths", "6 7 99999999999"},       // beyond an int
        {"Widths", "6 7 3"},                                         // narrower than a column can be
        {"Widths", "6 7 5001"}, {"Fields", "[SelectionTemp][Name]"}, // stored for other columns
    };
    for (const Case& c : damaged) {
        CMemorySettingsStoreNC store;
        WriteColumnLayout(store, "WorkNames", columns, moved);
        store.WriteText("ListColumnsWorkNames", c.key, c.value);
        EXPECT_EQ(ReadColumnLayout(store, "WorkNames", columns), fallback) << c.key << " " << c.value;
    }
}

} // namespace nc::test
