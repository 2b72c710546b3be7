// The standard and extended filters: entry lists, criterion texts, filter files,
// marks, the commands of the form views and the filter line.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/CForwardSet.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/FilterDialogSettingsNC.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace nc::test {

namespace {

// Exercises the two filters over the Collections table. ParseEntryList splits typed text into
// CTableau rows of lower and upper bound, CriterionText turns those rows into an SQL condition for
// a numeric, text or boolean field, and CombineCriteria joins two conditions, with ErrorCaseError
// standing for a failed one. The standard filter sets that condition on the set; the extended
// filter instead marks matching records in SelectionTemp (SelectionTemp_2 for the second group)
// and filters on the marks. Both remember their choices in the settings store, from which
// FilterDescription builds the filter line, and both can read their entries from a filter file.
std::vector<std::string> Entries(CScriptedInteractionNC& port, const std::string& text) {
    CTableau t;
    int rows = 0;
    ParseEntryList(port, text, t, rows);
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r)
        out.push_back(t.GetText(r, 0) == t.GetText(r, 1) ? t.GetText(r, 0)
                                                         : t.GetText(r, 0) + ".." + t.GetText(r, 1));
    return out;
}

// Parses and builds in one step; a parse message and a criterion message both land on the same
// port.
std::string Criterion(CScriptedInteractionNC& port, const std::string& field, CriterionType type,
                      const std::string& text, bool negate = false) {
    CTableau t;
    int rows = 0;
    ParseEntryList(port, text, t, rows);
    return CriterionText(port, field, type, t, rows, {.negate = negate});
}

} // namespace

// A semicolon separates entries and keeps the blanks around them, a colon makes an interval, and
// quotes protect both signs while keeping inner quotes. A trailing semicolon adds no entry, yet
// empty text still gives one empty entry.
TEST(EntryList, SeparatorsIntervalsAndQuotes) {
    CScriptedInteractionNC port;
    EXPECT_EQ(Entries(port, "a; b"), (std::vector<std::string>{"a", " b"}));
    EXPECT_EQ(Entries(port, "100:200;350"), (std::vector<std::string>{"100..200", "350"}));
    EXPECT_EQ(Entries(port, "\"x;y\";z"), (std::vector<std::string>{"x;y", "z"}));
    EXPECT_EQ(Entries(port, "Acacia;"), std::vector<std::string>{"Acacia"});
    EXPECT_EQ(Entries(port, ""), std::vector<std::string>{""});
    EXPECT_EQ(Entries(port, "\"a:b\";"), std::vector<std::string>{"a:b"}); // a quoted colon is no interval
    EXPECT_EQ(Entries(port, "\"say \"hi\"\";"), std::vector<std::string>{"say \"hi\""});
    EXPECT_TRUE(port.shown.empty());
    // A range with two colons is dropped with a message while the other entries stay; on its own
    // it leaves no entry.
    EXPECT_EQ(Entries(port, "A;B:C:D;E"), (std::vector<std::string>{"A", "E"}));
    EXPECT_EQ(port.LastText(), "The range\nB:C:D\nisn't interpretable.");
    EXPECT_EQ(Entries(port, "A:B:C"), std::vector<std::string>{});
}

TEST(CriterionText, ByFieldType) {
    CScriptedInteractionNC port;
    struct Case {
        const char* field;
        CriterionType type;
        const char* text;
        bool negate;
        const char* expected;
        const char* message;
    };
    // Worked example: "100:200;350" gives an interval row and a single row, turned into a
    // bracketed >= AND <= pair and an equality joined by OR. Text entries with a wildcard use
    // LIKE, single quotes are doubled, an "unknown" or empty entry also matches NULL and empty
    // fields, and a reversed interval such as b:a is kept as typed. Failures return ErrorCaseError
    // and show a message; with "-:5" only the lower bound is reported, and the codes 689713 and
    // 689712 tell an empty upper bound from an empty lower one.
    const Case cases[] = {
        {"[Altitude]", CriterionType::Numeric, "100:200;350", false,
         "([Altitude]>=100 AND [Altitude]<=200) OR [Altitude]=350", ""},
        {"[Locality]", CriterionType::Text, "Namib*;unknown", false,
         "[Locality] LIKE 'Namib*' OR [Locality]IS NULL OR [Locality]='' OR [Locality]='unknown'", ""},
        {"[Locality]", CriterionType::Text, "", false,
         "[Locality]IS NULL OR [Locality]='' OR [Locality]='unknown'", ""},
        {"[Collector_Observer]", CriterionType::Text, "O'Brien*", false,
         "[Collector_Observer] LIKE 'O''Brien*'", ""},
        {"[Genus]", CriterionType::Text, "b:a", true, "NOT (([Genus]>='b' AND [Genus]<='a'))", ""},
        {"[Selection]", CriterionType::Boolean, "true;0", false, "[Selection]=TRUE OR [Selection]=FALSE", ""},
        {"[Selection]", CriterionType::Boolean, "yes", false, "ErrorCaseError",
         "Type 'TRUE', 'true' or '1' if you want an item of value 'true'\ntype 'FALSE', 'false' or '0' if "
         "you want an "
         "item of value 'false'"},
        {"[Selection]", CriterionType::Boolean, "0:1", false, "ErrorCaseError",
         "Info 321911: \nBoolean items cannot define intervals\nPlease, check your filter expression "
         "carefully."},
        {"[Altitude]", CriterionType::Numeric, "1) OR (1=1", false, "ErrorCaseError",
         "Altitude: '1) OR (1=1' is not a number; write it like -22.5"},
        {"[Altitude]", CriterionType::Numeric, "", false, "ErrorCaseError",
         "Altitude: '' is not a number; write it like -22.5"},
        // A number without a digit is no number.
        {"[Latitude]", CriterionType::Numeric, ".", false, "ErrorCaseError",
         "Latitude: '.' is not a number; write it like -22.5"},
        {"[Latitude]", CriterionType::Numeric, "-", false, "ErrorCaseError",
         "Latitude: '-' is not a number; write it like -22.5"},
        {"[Latitude]", CriterionType::Numeric, "-.", false, "ErrorCaseError",
         "Latitude: '-.' is not a number; write it like -22.5"},
        {"[Latitude]", CriterionType::Numeric, "-:5", false, "ErrorCaseError",
         "Latitude: '-' is not a number; write it like -22.5"},
        // A decimal comma is a point; beside a point it may be a thousands separator: refused.
        {"[Latitude]", CriterionType::Numeric, "-22,5;-19", false, "[Latitude]=-22.5 OR [Latitude]=-19", ""},
        {"[Latitude]", CriterionType::Numeric, "-23,5:-22,25", false,
         "([Latitude]>=-23.5 AND [Latitude]<=-22.25)", ""},
        {"[Latitude]", CriterionType::Numeric, "1.234,5", false, "ErrorCaseError",
         "Latitude: '1.234,5' is not a number; write it like -22.5"},
        {"[Latitude]", CriterionType::Numeric, "1,2,3", false, "ErrorCaseError",
         "Latitude: '1,2,3' is not a number; write it like -22.5"},
        // Blanks around a number are no part of it.
        {"[Altitude]", CriterionType::Numeric, "100; 200", false, "[Altitude]=100 OR [Altitude]=200", ""},
        {"[Altitude]", CriterionType::Numeric, " 100 : 200 ", false, "([Altitude]>=100 AND [Altitude]<=200)",
         ""},
        // An empty bound ends the criterion.
        {"[Genus]", CriterionType::Text, "a:", false, "ErrorCaseError",
         "Error 689713: Empty values are not allowed"},
        {"[Genus]", CriterionType::Text, ":b", false, "ErrorCaseError",
         "Error 689712: Empty values are not allowed"},
        {"[Locality]", CriterionType::Text, "\"a:b\"", false, "[Locality] LIKE 'a:b'", ""},
    };
    for (const auto& c : cases) {
        // Cleared so an accepted case is seen to show nothing.
        port.shown.clear();
        EXPECT_EQ(Criterion(port, c.field, c.type, c.text, c.negate), c.expected) << c.text;
        EXPECT_EQ(port.LastText(), c.message) << c.text;
    }
}

// No keeps only the first condition. A failed second condition under AND and a failed first under
// OR are dropped without a message, but a failed first condition under AND fails the whole with
// one, and an unknown connection value is refused.
TEST(CombineCriteria, Connections) {
    CScriptedInteractionNC port;
    EXPECT_EQ(CombineCriteria(port, "a", "b", FilterConnection::And), "(a) AND (b)");
    EXPECT_EQ(CombineCriteria(port, "a", "b", FilterConnection::Or), "(a) OR (b)");
    EXPECT_EQ(CombineCriteria(port, "a", "b", FilterConnection::No), "a");
    EXPECT_EQ(CombineCriteria(port, "a", ErrorCaseError, FilterConnection::And), "a");
    EXPECT_EQ(CombineCriteria(port, ErrorCaseError, "b", FilterConnection::Or), "b");
    EXPECT_TRUE(port.shown.empty());
    EXPECT_EQ(CombineCriteria(port, ErrorCaseError, "b", FilterConnection::And), ErrorCaseError);
    EXPECT_EQ(port.LastText(), "No valid record for the current query");
    EXPECT_EQ(CombineCriteria(port, "a", "b", static_cast<FilterConnection>(7)), ErrorCaseError);
    EXPECT_EQ(port.LastText(), "Error 132266: Impossible case");
}

// The five records get IDs 1 to 5 in this order, with altitudes 1200, 350, 150, 900 and 1650; the
// cases below count on these IDs.
class FilterTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        CDatabase db;
        db.Open(path);
        const char* rows[][3] = {{"Acacia erioloba", "Namibia, Kuiseb", "1200"},
                                 {"Acacia mellifera", "Namib desert", "350"},
                                 {"Abrus precatorius", "O'Brien's farm", "150"},
                                 {"Aloe dichotoma", "Fish river", "900"},
                                 {"Ölbaum", "Windhoek", "1650"}};
        for (auto& r : rows) {
            AddSpecimen(db, r[0], r[1]);
            // The altitude is set afterwards on the row just inserted, found through its row id.
            db.Execute("UPDATE [Collections] SET [Altitude]=" + std::string(r[2]) +
                       " WHERE [ID]=" + std::to_string(db.LastInsertRowid()));
        }
        set = &doc.CollectionsSet(path);
    }
    static int FieldIndex(const std::string& name) { return FieldIndexOf("Collections", name); }
    // Scripts the filter dialog once.
    void Dialog(const std::string& field, const std::string& criterion, bool negate = false,
                bool fromFile = false, int connection = 0, const std::string& field2 = "",
                const std::string& criterion2 = "", bool fromFile2 = false) {
        // Captured by value because the handler runs later, when the command shows the dialog.
        port.dialogs.push_back([=, this](CDialogModel& m) {
            auto& f = dynamic_cast<CFilterDialogModel&>(m);
            f.group[0].field = FieldIndex(field);
            (fromFile ? f.group[0].file : f.group[0].criterion) = criterion;
            f.group[0].fromFile = fromFile;
            f.group[0].negate = negate;
            f.connection = static_cast<FilterConnection>(connection);
            if (connection) {
                const auto it = std::find(f.secondFields.begin(), f.secondFields.end(), field2);
                f.group[1].field = static_cast<int>(it - f.secondFields.begin());
                (fromFile2 ? f.group[1].file : f.group[1].criterion) = criterion2;
                f.group[1].fromFile = fromFile2;
            }
            return true;
        });
    }
    // Reads the IDs whose given mark column is TRUE, in ID order, straight from the database, so
    // it sees the marks rather than the set's filter.
    std::vector<int64_t> Marked(const std::string& mark = "SelectionTemp") {
        std::vector<int64_t> ids;
        CForwardSet s;
        s.Open(doc.Database(), "SELECT [ID] FROM [Collections] WHERE [" + mark + "]=TRUE ORDER BY [ID]");
        for (; !s.IsEOF(); s.MoveNext())
            ids.push_back(s.GetFieldValue(0).AsInt());
        return ids;
    }
    std::string File(const std::string& name, const std::string& content) {
        // Written in binary so the bytes reach the file exactly as given, including CR LF and NUL.
        std::ofstream(PathOf(name), std::ios::binary) << content;
        return PathOf(name);
    }
    std::string path;
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
};

// The standard filter puts the SQL condition on the set: O'Brien* and Namib* match records 1, 2
// and 3.
TEST_F(FilterTest, StandardFilterCommandAppliesRemembersAndDescribes) {
    Dialog("Locality", "O'Brien*;Namib*");
    ASSERT_TRUE(StandardFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(set->GetFilter(), "[Locality] LIKE 'O''Brien*' OR [Locality] LIKE 'Namib*'");
    EXPECT_EQ(set->GetRecordCount(), 3);
    EXPECT_EQ(settings.GetText("FilterCriterion", "FilterCollectionsKindOf", ""),
              "FilterStandardCollections");
    // The filter line is built from the kind, table.field and the text as typed.
    EXPECT_EQ(FilterDescription(port, settings, *set), "Standard: Collections.Locality=O'Brien*;Namib*");

    // b:a finds nothing: the message names the expression and the filter stays.
    Dialog("Genus", "b:a");
    // A filter that finds nothing returns false, keeps the earlier filter and leaves the
    // remembered text.
    EXPECT_FALSE(StandardFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(port.LastText(), "No record found.\nfilter expression: \n([Genus]>='b' AND [Genus]<='a')");
    EXPECT_EQ(set->GetFilter(), "[Locality] LIKE 'O''Brien*' OR [Locality] LIKE 'Namib*'");
    // ...and the dialog shows the previous choices next time.
    EXPECT_EQ(settings.GetText("FilterStandardCollections", "EditFilterOne", ""), "O'Brien*;Namib*");

    // Worked example: altitudes from 100 to 400 are records 2 (350) and 3 (150), both with species
    // names starting with A, so two records remain.
    Dialog("Altitude", "100:400", false, false, 1, "SpeciesName", "A*");
    ASSERT_TRUE(StandardFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(set->GetFilter(), "(([Altitude]>=100 AND [Altitude]<=400)) AND ([SpeciesName] LIKE 'A*')");
    EXPECT_EQ(set->GetRecordCount(), 2);
    EXPECT_EQ(FilterDescription(port, settings, *set),
              "Standard: (Collections.Altitude=100:400) AND (Collections.SpeciesName=A*)");

    // The description comes from the settings: a restart shows the same line.
    CCollectionsSet fresh;
    // Read for a set that never had a filter, the line still matches.
    EXPECT_EQ(FilterDescription(port, settings, fresh),
              "Standard: (Collections.Altitude=100:400) AND (Collections.SpeciesName=A*)");

    ASSERT_TRUE(NoFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(set->GetFilter(), "");
    EXPECT_EQ(FilterDescription(port, settings, *set), "no filter");
    // SelectionTemp ends up holding records 2 and 3, those of the last filter applied.
    EXPECT_EQ(Marked(), (std::vector<int64_t>{2, 3}));
}

// Each entry marks its own records, matching without letter case: namib* marks 1 and 2, NAMIB
// DESERT record 2 again, and windhoek record 5.
TEST_F(FilterTest, ExtendedFilterMarksRecordsEntryByEntry) {
    Dialog("Locality", "namib*;NAMIB DESERT;windhoek");
    ASSERT_TRUE(ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(set->GetFilter(), "[SelectionTemp]=true");
    EXPECT_EQ(Marked(), (std::vector<int64_t>{1, 2, 5})); // two entries hit record 2: marked once
    EXPECT_EQ(set->GetRecordCount(), 3);
    EXPECT_EQ(FilterDescription(port, settings, *set),
              "Extended: Collections.Locality=namib*;NAMIB DESERT;windhoek");

    // Marks are computed over the whole table rather than the previous filter: every record except
    // Ölbaum (5, matched as ölbaum) and Abrus (3) is marked, so record 4 comes back.
    Dialog("SpeciesName", "ölbaum;Abrus precatorius", true); // NOT over the whole mark set
    ASSERT_TRUE(ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(Marked(), (std::vector<int64_t>{1, 2, 4}));

    Dialog("Genus", "nothing at all", true); // NOT of nothing: every record
    ASSERT_TRUE(ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(Marked().size(), 5u);

    // The second group uses its own mark column: 100:400;1650 marks 2, 3 and 5, A* marks 1 to 4,
    // and the AND of both leaves 2 and 3.
    Dialog("Altitude", "100:400;1650", false, false, 1, "SpeciesName", "A*");
    ASSERT_TRUE(ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(set->GetFilter(), "([SelectionTemp]=true) AND ([SelectionTemp_2]=true)");
    EXPECT_EQ(Marked(), (std::vector<int64_t>{2, 3, 5}));
    EXPECT_EQ(Marked("SelectionTemp_2"), (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(set->GetRecordCount(), 2);

    // Recover brings back the records of the marks as they stand.
    ASSERT_TRUE(NoFilterCommand({port, settings, nullptr, nullptr}, *set));
    // The marks are rewritten by hand so that only record 4 carries both.
    doc.Database().Execute("UPDATE [Collections] SET [SelectionTemp]=FALSE, [SelectionTemp_2]=FALSE");
    doc.Database().Execute(
        "UPDATE [Collections] SET [SelectionTemp]=TRUE, [SelectionTemp_2]=TRUE WHERE [ID]=4");
    ASSERT_TRUE(RecoverExtendedFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(set->GetFilter(), "[SelectionTemp]=true AND [SelectionTemp_2]=true");
    EXPECT_EQ(set->GetRecordCount(), 1);
    EXPECT_EQ(set->m_ID, 4);
}

TEST_F(FilterTest, FilterFilesAndTheirRules) {
    // UTF-16 is refused before any record is marked.
    doc.Database().Execute("UPDATE [Collections] SET [SelectionTemp]=TRUE WHERE [ID]=3");
    // The file starts with the UTF-16 byte-order mark; record 3 is marked beforehand to show that
    // the refusal leaves the marks alone.
    Dialog("Locality", File("utf16.txt", std::string("\xFF\xFEN\0a\0m\0", 8)), false, true);
    EXPECT_FALSE(ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(port.LastText().rfind("Error 198592: NerivoBase expects the filter file in ANSI-Format.\n", 0),
              0u);
    EXPECT_EQ(Marked(), std::vector<int64_t>{3});

    // A 998-character line followed by Namib* is still read, and it marks records 1 and 2.
    const std::string ok998 = std::string(998, 'x') + "\nNamib*\n";
    Dialog("Locality", File("998.txt", ok998), false, true);
    ASSERT_TRUE(ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(Marked(), (std::vector<int64_t>{1, 2}));
    // One more character on the line is refused.
    Dialog("Locality", File("999.txt", std::string(999, 'x') + "\n"), false, true);
    EXPECT_FALSE(StandardFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(port.LastText(),
              "Error 526287: The filter file contains lines with more than 1000 characters.\n"
              "NerivoBase cannot interpret such long lines.");
    Dialog("Locality", PathOf("missing.txt"), false, true);
    EXPECT_FALSE(StandardFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(port.LastText(), "Error: " + PathOf("missing.txt") + "-File do not exist!");

    // The second criterion's file: a long line is cut after 79 characters and ends the reading.
    const std::string second = "Acacia*;" + std::string(71, 'z') + "Abrus*;more\r\nAloe*\n";
    // Worked example: "Acacia*;" has 8 characters and the z's 71 more, so the first 79 end just
    // before "Abrus*". That leaves Acacia*, which matches species records 1 and 2.
    Dialog("Altitude", "0:5000", false, false, 1, "SpeciesName", File("second.txt", second), true);
    ASSERT_TRUE(ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(Marked("SelectionTemp_2"),
              (std::vector<int64_t>{1, 2})); // neither Abrus (cut) nor Aloe (not read)

    // A file in code page 1252 is read as such.
    Dialog("SpeciesName", File("cp1252.txt", "\xD6lbaum;\n"), false, true);
    ASSERT_TRUE(ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set));
    EXPECT_EQ(Marked(), std::vector<int64_t>{5});
}

TEST_F(FilterTest, CreateAFileForFilterReadsBackToTheSameRecords) {
    // Only records 3 and 4 get a latitude here; the others are written as 0.
    doc.Database().Execute("UPDATE [Collections] SET [Latitude]=-22.345678912 WHERE [ID]=4");
    doc.Database().Execute("UPDATE [Collections] SET [Latitude]=0.1 WHERE [ID]=3");
    const std::string file = PathOf("lat.txt");
    File("lat.txt", "old content\n");
    port.dialogs.push_back([&](CDialogModel& m) {
        auto& d = dynamic_cast<CFilterFileDialogModel&>(m);
        // The dialog proposes Filter_01.txt; the handler replaces it with lat.txt, which already
        // exists.
        EXPECT_EQ(d.path, "Filter_01.txt");
        d.field = FieldIndex("Latitude");
        d.path = file;
        return true;
    });
    port.answers = {Answer::Ok};
    ASSERT_TRUE(CreateFilterFileCommand({port, settings}, *set));
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each distinct value appears once, in ascending order, with its full precision and a
    // semicolon.
    EXPECT_EQ(all, "-22.345678912;\n0;\n0.1;\n");
    // A backup file latBackup1.txt is created beside the new one.
    EXPECT_TRUE(std::filesystem::exists(PathOf("latBackup1.txt")));
    Dialog("Latitude", file, false, true);
    ASSERT_TRUE(StandardFilterCommand({port, settings, nullptr, nullptr}, *set));
    // Reading the file back as a filter finds all five records.
    EXPECT_EQ(set->GetRecordCount(), 5);
    EXPECT_EQ(settings.GetText("DialogCreateFileCollection", "EditFieldOne", ""), file);
}

// Each criterion runs through both filters. Worked example: " 100 : 400 ;900" ignores the blanks
// and finds altitudes 350, 150 and 900, which are records 2, 3 and 4; "1649,5:1650,5" finds only
// 1650, record 5.
TEST_F(FilterTest, NumericEntriesAreNumbersInBothFilters) {
    struct Case {
        const char* criterion;
        std::vector<int64_t> ids; // empty: refused
        const char* message;
    };
    const Case cases[] = {
        {"150; 1650", {3, 5}, ""},
        {" 100 : 400 ;900", {2, 3, 4}, ""},
        {"1649,5:1650,5", {5}, ""},
        {".", {}, "Altitude: '.' is not a number; write it like -22.5"},
        {"-", {}, "Altitude: '-' is not a number; write it like -22.5"},
        {"-.", {}, "Altitude: '-.' is not a number; write it like -22.5"},
        {"100:-", {}, "Altitude: '-' is not a number; write it like -22.5"},
        {"1.500,5", {}, "Altitude: '1.500,5' is not a number; write it like -22.5"},
    };
    for (const bool extended : {false, true})
        for (const auto& c : cases) {
            port.shown.clear();
            // Cleared so Marked shows only what this run marks.
            doc.Database().Execute("UPDATE [Collections] SET [SelectionTemp]=FALSE");
            Dialog("Altitude", c.criterion);
            if (c.ids.empty()) // a refused value brings the dialog back with what was typed
                port.dialogs.push_back([&c](CDialogModel& m) {
                    EXPECT_EQ(dynamic_cast<CFilterDialogModel&>(m).group[0].criterion, c.criterion);
                    return false;
                });
            const bool ok = extended ? ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set)
                                     : StandardFilterCommand({port, settings, nullptr, nullptr}, *set);
            EXPECT_EQ(ok, !c.ids.empty()) << c.criterion;
            EXPECT_EQ(port.LastText(), c.message) << c.criterion;
            std::vector<int64_t> shown;
            // Nothing is collected on refusal, matching the empty ID list.
            for (set->MoveFirst(); ok && !set->IsEOF(); set->MoveNext())
                shown.push_back(set->m_ID);
            EXPECT_EQ(shown, c.ids) << c.criterion;
            if (extended) {
                EXPECT_EQ(Marked(), c.ids) << c.criterion; // nothing marked when refused
            }
            // Every case starts unfiltered.
            ASSERT_TRUE(NoFilterCommand({port, settings, nullptr, nullptr}, *set));
        }
}

// An engine error while marking shows a message and brings the dialog back; a corrected criterion
// then succeeds with only that one message.
TEST_F(FilterTest, ExtendedFilterAsksAgainAfterAnEngineError) {
    // Marking "Fish river" fails in the engine, as a changed or damaged table would.
    doc.Database().Execute("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF [SelectionTemp] ON [Collections] "
                           "WHEN NEW.[SelectionTemp] AND OLD.[Locality]='Fish river' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Dialog("Locality", "Fish river");
    Dialog("Locality", "Namib*"); // the user corrects the criterion
    ASSERT_TRUE(ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set));
    // Both scripted dialogs were used and one message was shown.
    EXPECT_TRUE(port.dialogs.empty());
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, "Error 197356:\nrefused\nPerhaps the current field does not match with the "
                                  "filter expression.");
    EXPECT_EQ(set->GetFilter(), "[SelectionTemp]=true");
    // The failed attempt left record 4 unmarked; only records 1 and 2 of the corrected criterion
    // carry the mark.
    EXPECT_EQ(Marked(), (std::vector<int64_t>{1, 2}));
    // Only the criterion that succeeded is remembered.
    EXPECT_EQ(settings.GetText("FilterGeneralCollections", "EditFilterOne", ""), "Namib*");

    Dialog("Locality", "Fish*"); // a wildcard entry runs a statement of its own
    port.dialogs.push_back([](CDialogModel&) { return false; });
    // Cancel after the second error leaves the filter and the marks of the previous run.
    ASSERT_FALSE(ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set)); // ...and Cancel ends it
    EXPECT_EQ(port.LastText(), "Error 197356:\nrefused\nPerhaps the current field does not match with the "
                               "filter expression.");
    EXPECT_EQ(set->GetFilter(), "[SelectionTemp]=true");
    EXPECT_EQ(Marked(), (std::vector<int64_t>{1, 2}));
}

// Empty files, blank-line-only files and directories are refused by both filters in either group,
// and the filter [Altitude]<1000 stays with its three records 2, 3 and 4.
TEST_F(FilterTest, FilterFilesWithoutEntriesAreRefused) {
    std::filesystem::create_directory(PathOf("folder"));
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {File("empty.txt", ""), "Error: The filter file " + PathOf("empty.txt") + " contains no entries."},
        {File("blank.txt", "\n\r\n\n"),
         "Error: The filter file " + PathOf("blank.txt") + " contains no entries."},
        {PathOf("folder"), "Error: " + PathOf("folder") + " is a directory, not a filter file!"},
    };
    // The filter is set first so the refusals can be seen to keep it.
    set->SetFilter("[Altitude]<1000");
    set->Requery();
    for (const auto& c : cases)
        for (const bool extended : {false, true}) {
            port.shown.clear();
            Dialog("Locality", c.path, false, true);
            EXPECT_FALSE(extended ? ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set)
                                  : StandardFilterCommand({port, settings, nullptr, nullptr}, *set))
                << c.path;
            EXPECT_EQ(port.LastText(), c.message);
            EXPECT_EQ(set->GetFilter(), "[Altitude]<1000");
            // The second criterion's file is held to the same rule.
            port.shown.clear();
            Dialog("Altitude", "0:5000", false, false, 1, "SpeciesName", c.path, true);
            EXPECT_FALSE(extended ? ExtendedFilterCommand({port, settings, nullptr, nullptr}, *set)
                                  : StandardFilterCommand({port, settings, nullptr, nullptr}, *set))
                << c.path;
            EXPECT_EQ(port.LastText(), c.message);
            EXPECT_EQ(set->GetRecordCount(), 3);
        }
}

// The decoys would be matched if the awkward values were written plainly. a;b would split into a
// and b, x*y as a pattern matches x-y, and "unknown" as an entry matches an empty field, as
// CriterionText showed. The written file quotes values holding ; or :, brackets the * and the
// leading u, and writes numbers without exponent, so reading it back finds records 1 to 5 exactly.
TEST_F(FilterTest, CreateAFileForFilterWritesValuesThatReadBackExactly) {
    CDatabase& db = doc.Database();
    // Records 1-5 hold the awkward values, 6-10 what they would match if written plainly.
    const char* awkward[] = {"a;b", "a:b", "say \"hi\"", "x*y", "unknown"};
    const char* decoys[] = {"a", "b", "x-y", "", "say"};
    for (int i = 0; i < 5; ++i) {
        db.Execute("UPDATE [Collections] SET [Locality]=" + QuoteSql(awkward[i]) +
                   " WHERE [ID]=" + std::to_string(i + 1));
        AddSpecimen(db, "Decoy", decoys[i]);
    }
    db.Execute("UPDATE [Collections] SET [Latitude]=0.0005 WHERE [ID]=1");
    db.Execute("UPDATE [Collections] SET [Latitude]=1e22 WHERE [ID]=2");
    db.Execute("UPDATE [Collections] SET [Latitude]=-1.5e-7 WHERE [ID]=3");
    // The decoys get latitude 7, a value none of records 1 to 5 holds; records 4 and 5 keep 0.
    db.Execute("UPDATE [Collections] SET [Latitude]=7 WHERE [ID]>5");
    // The file is built from the filtered records only, so the decoys stay out of it.
    set->SetFilter("[ID]<=5");
    set->Requery();
    for (const char* field : {"Locality", "Latitude"}) {
        const std::string file = PathOf(std::string(field) + ".txt");
        // Capture by reference works here because the command runs within the same pass.
        port.dialogs.push_back([&](CDialogModel& m) {
            auto& d = dynamic_cast<CFilterFileDialogModel&>(m);
            d.field = FieldIndex(field);
            d.path = file;
            return true;
        });
        ASSERT_TRUE(CreateFilterFileCommand({port, settings}, *set));
        std::ifstream in(file);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Lines come out in sorted order, so "a:b" precedes "a;b". 1e22 is written out in full and
        // -1.5e-7 as -0.00000015.
        if (std::string(field) == "Latitude")
            EXPECT_EQ(all, "-0.00000015;\n0;\n0.0005;\n10000000000000000000000;\n");
        else
            EXPECT_EQ(all, "\"a:b\";\n\"a;b\";\n\"say \"hi\"\";\n[u]nknown;\nx[*]y;\n");
        Dialog(field, file, false, true);
        ASSERT_TRUE(StandardFilterCommand({port, settings, nullptr, nullptr}, *set)) << port.LastText();
        std::vector<int64_t> ids;
        for (set->MoveFirst(); !set->IsEOF(); set->MoveNext())
            ids.push_back(set->m_ID);
        EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4, 5})) << field;
        // The standard filter replaced the [ID]<=5 filter, so it is set again for the next field.
        set->SetFilter("[ID]<=5");
        set->Requery();
    }
}

// SetFieldInFilter writes the value into every record of the current filter and requeries. Worked
// example: altitudes below 1000 leave records 2, 3 and 4; after MoveNext the set stands on 3, and
// it still does afterwards.
TEST_F(FilterTest, SetFieldInFilterMarksTheFilterAndKeepsTheRecord) {
    set->SetFilter("[Altitude]<1000");
    set->Requery();
    set->MoveNext();
    SetFieldInFilter(port, *set, "Selection", {.value = true, .requery = true});
    EXPECT_EQ(Marked("Selection"), (std::vector<int64_t>{2, 3, 4}));
    EXPECT_EQ(set->m_ID, 3);
    set->SetFilter("[Selection]=FALSE");
    set->Requery();
    // Setting Selection to TRUE would leave no record under [Selection]=FALSE. The set ends
    // without a filter, on record 1, and no message is shown.
    SetFieldInFilter(port, *set, "[Selection]",
                     {.value = true, .requery = true}); // the filter names the field it changes
    EXPECT_EQ(Marked("Selection").size(), 5u);
    EXPECT_EQ(set->GetFilter(), "");
    EXPECT_EQ(set->m_ID, 1);
    EXPECT_TRUE(port.shown.empty());
}

} // namespace nc::test
