// Lists: export lines, print pages, list selected fields, missing entries, compare pair of fields.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/CForwardSet.h"
#include "core/lists/TableExportNC.h"
#include "core/views/ListsNC.h"

#include <fstream>
#include <sstream>

namespace nc::test {

namespace {

// Reads the whole file in binary mode, so "\r\n" and other bytes come back exactly as the code
// under test wrote them; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream truncates any earlier content and, being binary, writes line breaks and
// high bytes unchanged, which the encoding and long-line cases rely on.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Records the code of each notice the document sends to its views, so a command's broadcasts can
// be counted in order.
struct Listener : CViewNC {
    void OnUpdate(CViewNC*, int code, const CZelle&) override { codes.push_back(code); }
    ViewKind Kind() const override { return ViewKind::CollectionsList; }
    std::vector<int> codes;
};

} // namespace

// Each cell is followed by ';', the last one too; a cell holding ';' or '"' is quoted and its
// inner quotes doubled, e.g. say "hi"; then go becomes "say ""hi""; then go";. A cell with only
// non-ASCII letters stays unquoted.
TEST(TableExport, CellsAreWrittenSoThatTheyReadBack) {
    struct Case {
        std::vector<std::string> cells;
        std::string line;
    };
    const Case cases[] = {
        {{"Abrus", "12"}, "Abrus;12;\n"},
        {{"", ""}, ";;\n"},
        {{"a;b"}, "\"a;b\";\n"},
        {{"say \"hi\"; then go"}, "\"say \"\"hi\"\"; then go\";\n"},
        {{"\"quoted\" alone", "x"}, "\"\"\"quoted\"\" alone\";x;\n"},
        {{"\"Acacia\""}, "\"\"\"Acacia\"\"\";\n"},
        {{"5\" girth", "12\" long"}, "\"5\"\" girth\";\"12\"\" long\";\n"},
        {{"Rüdesheim; Nähe Fluss", "Ñandú"}, "\"Rüdesheim; Nähe Fluss\";Ñandú;\n"},
    };
    for (const auto& c : cases) {
        const std::string line = ExportLine(c.cells);
        EXPECT_EQ(line, c.line);
        // The trailing newline is cut off before splitting, so the round trip checks that the
        // quoting is exactly undone.
        EXPECT_EQ(SplitExportLine(std::string_view(line).substr(0, line.size() - 1)), c.cells) << line;
    }
}

TEST(TableExport, LineBreaksInACellStayInsideItsQuotes) {
    // A cell with a line break is quoted even without a semicolon, so a reader does not end the
    // line inside it; "\r\n", "\n" and "\r" all stay as written.
    EXPECT_EQ(ExportLine({"one\r\ntwo\nthree\rfour"}), "\"one\r\ntwo\nthree\rfour\";\n");
    EXPECT_EQ(ExportLine({"a;\nb"}), "\"a;\nb\";\n");
}

// Only row 0 is laid out, yet the export starts with a line of one ';' per column (";;" for two
// columns) before the tableau rows.
TEST(TableExport, EmptyFirstRowGivesALineOfSemicolons) {
    CTableau t;
    LayOutListCell(t, 0, 0, 0, 100, "Abrus");
    LayOutListCell(t, 0, 1, 100, 50, "2");
    std::ostringstream out;
    WriteExport(out, t, 2, 1);
    EXPECT_EQ(out.str(), ";;\nAbrus;2;\n");
}

// At 4 units per millimetre, 900 by 960 units is 225 by 240 mm of paper; pages needed are the
// extent divided by the page size, rounded up.
TEST(TableExport, PaintedExtentAndPrintedPages) {
    CTableau t;
    // Three columns of 300 units (75 mm each on paper), 60 rows of 16 units (240 mm).
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 3; ++c)
            LayOutListCell(t, r, c, 300 * c, 300, "x");
    const CTableExtent e = PaintedExtent(t, 3, 60);
    EXPECT_EQ(e.width, 900);
    EXPECT_EQ(e.height, 960);
    struct Case {
        double width, height;
        int across, down;
    };
    // Traced: 225/190 gives 2 across and 240/277 gives 1 down; a page of exactly 225 by 240 needs
    // 1 by 1; 0.1 mm less in each direction needs 2 by 2; a 100 mm page needs 3 by 3 (2.25 and 2.4
    // rounded up).
    const Case cases[] = {{190, 277, 2, 1}, {225, 240, 1, 1}, {224.9, 239.9, 2, 2}, {100, 100, 3, 3}};
    for (const auto& c : cases) {
        const CPageGrid g = PrintPages(e, c.width, c.height);
        EXPECT_EQ(g.across, c.across) << c.width;
        EXPECT_EQ(g.down, c.down) << c.height;
    }
    // An empty tableau still reports a width of 1, not 0.
    EXPECT_EQ(PaintedExtent(CTableau(), 0, 0).width, 1);
}

// The three specimens get IDs 1 to 3 and altitudes 100, 200 and 300, so the filter [Altitude]>=200
// keeps Acacia (O'Brien's farm) and Abrus (Kuiseb) and leaves out Abrus (Namibia).
class ListsTest : public TempDirTest {
protected:
    // The listener is registered before any command runs, so every notice sent by the commands
    // below is recorded.
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        CDatabase db;
        db.Open(path);
        AddSpecimen(db, "Abrus", "Namibia");
        AddSpecimen(db, "Acacia", "O'Brien's farm");
        AddSpecimen(db, "Abrus", "Kuiseb");
        db.Execute("UPDATE [Collections] SET [Altitude]=[ID]*100");
        set = &doc.CollectionsSet(path);
        doc.AddView(&listener);
    }
    CCommandContextNC Ctx() { return {port, settings, &doc, nullptr}; }
    // Looks a field up by its plain name in the descriptor list of mode 0; an unknown name yields
    // a default descriptor.
    static CFieldDescriptor Field(const std::string& plain) {
        CScriptedInteractionNC quiet;
        std::vector<CFieldDescriptor> rows;
        FieldDescriptors(quiet, "Collections", 0, rows);
        for (const auto& d : rows)
            if (d.PlainName() == plain) return d;
        return {};
    }
    // Returns the position in the mode 1 descriptor list, the index the list dialogs store for a
    // row; -1 when the name is not there.
    static int ListIndex(const std::string& plain) {
        CScriptedInteractionNC quiet;
        std::vector<CFieldDescriptor> rows;
        FieldDescriptors(quiet, "Collections", 1, rows);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].PlainName() == plain) return static_cast<int>(i);
        return -1;
    }
    // The request also carries the table's full mode 0 descriptor list, not just the chosen
    // fields.
    CFieldListRequestNC Request(std::vector<std::string> fields, bool distinct, bool frequency,
                                std::string filter = {}) {
        CFieldListRequestNC s;
        for (const auto& f : fields)
            s.fields.push_back(Field(f));
        s.distinct = distinct;
        s.frequency = frequency;
        s.filter = std::move(filter);
        CScriptedInteractionNC quiet;
        FieldDescriptors(quiet, "Collections", 0, s.tableFields);
        return s;
    }
    // The rows of a list as export lines, header first.
    std::vector<std::string> ListLines(const CFieldListRequestNC& request) {
        // Any outcome other than Done fails the test and shows the last message; the sink's cells
        // are then re-encoded with ExportLine so expectations read like lines of an export file.
        CTableListSinkNC sink;
        EXPECT_EQ(RunFieldList(port, doc.Database(), request, sink).kind, OutcomeKind::Done)
            << port.LastText();
        std::vector<std::string> lines;
        for (int r = 0; r < sink.rows; ++r) {
            std::vector<std::string> cells;
            for (int c = 0; c < sink.columns; ++c)
                cells.push_back(sink.table.GetText(r, c));
            lines.push_back(ExportLine(cells));
        }
        return lines;
    }
    // Answers the list dialog with the given rows and options.
    void ListDialog(std::vector<std::string> fields, bool preview, bool distinct = false,
                    bool frequency = false) {
        port.dialogs.push_back([=](CDialogModel& m) {
            auto& d = dynamic_cast<CListFieldsDialogModel&>(m);
            d.rows.clear();
            for (const auto& f : fields)
                d.rows.push_back({0, ListIndex(f), false});
            d.preview = preview;
            d.distinct = distinct;
            d.frequency = frequency;
            return true;
        });
    }

    std::string path;
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
    Listener listener;
};

TEST_F(ListsTest, StatementOfTheList) {
    struct Case {
        CFieldListRequestNC request;
        std::string sql;
    };
    // Fields are qualified with the table and aliased F0, F1, ...; no filter gives "WHERE 1"; a
    // repeated field stays repeated. With a frequency count the fields are grouped. Field names in
    // the filter are qualified, but bracketed text inside quotes, like 'A[*]', is left alone.
    const Case cases[] = {
        {Request({"SpeciesName"}, false, false),
         "SELECT [Collections].[SpeciesName] AS F0 FROM [Collections] "
         "WHERE 1 ORDER BY [Collections].[SpeciesName]"},
        {Request({"Genus", "Genus"}, true, false),
         "SELECT DISTINCT [Collections].[Genus] AS F0,[Collections].[Genus] AS F1 FROM [Collections] WHERE 1 "
         "ORDER BY [Collections].[Genus],[Collections].[Genus]"},
        {Request({"SpeciesName"}, false, true, "[Genus]='A[*]' AND [Collections].[Epithet] LIKE '[Genus]*'"),
         "SELECT [Collections].[SpeciesName] AS F0,COUNT(*) AS Frequency FROM [Collections] WHERE "
         "([Collections].[Genus]='A[*]' AND [Collections].[Epithet] LIKE '[Genus]*') "
         "GROUP BY [Collections].[SpeciesName] ORDER BY [Collections].[SpeciesName]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldListStatement(c.request), c.sql);
}

TEST_F(ListsTest, AllDistinctAndCountedCombinations) {
    struct Case {
        bool distinct, frequency;
        std::vector<std::string> lines;
    };
    // With a frequency count the rows are already grouped, so distinct changes nothing: Abrus 2
    // (IDs 1 and 3), Acacia 1.
    const Case cases[] = {
        {false, false, {"Species name;\n", "Abrus;\n", "Abrus;\n", "Acacia;\n"}},
        {true, false, {"Species name;\n", "Abrus;\n", "Acacia;\n"}},
        {false, true, {"Species name;Frequency;\n", "Abrus;2;\n", "Acacia;1;\n"}},
        {true, true, {"Species name;Frequency;\n", "Abrus;2;\n", "Acacia;1;\n"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListLines(Request({"SpeciesName"}, c.distinct, c.frequency)), c.lines)
            << c.distinct << c.frequency;
    // Rows are ordered by the chosen fields, so Abrus (Kuiseb) comes before Acacia (O'Brien's
    // farm) among the two records of altitude 200 and above.
    EXPECT_EQ(ListLines(Request({"SpeciesName", "Locality"}, false, false, "[Altitude]>=200")),
              (std::vector<std::string>{"Species name;Locality;\n", "Abrus;Kuiseb;\n",
                                        "Acacia;O'Brien's farm;\n"}));
}

TEST_F(ListsTest, AFilterWithoutRecordsSaysSo) {
    // A filter that matches no record gives Empty with its message; a filter naming an unknown
    // field gives Failed instead.
    CTableListSinkNC sink;
    EXPECT_EQ(RunFieldList(port, doc.Database(), Request({"Genus"}, false, false, "[Altitude]<0"), sink).kind,
              OutcomeKind::Empty);
    EXPECT_EQ(port.LastText(), "Error 397540: No record");
    EXPECT_EQ(
        RunFieldList(port, doc.Database(), Request({"Genus"}, false, false, "[NoSuchField]=1"), sink).kind,
        OutcomeKind::Failed);
}

TEST_F(ListsTest, TheListGoesToThePreviewLaidOutInRows) {
    ListDialog({"SpeciesName", "Altitude"}, true, false, true);
    ASSERT_TRUE(ListSelectedFieldsCommand(Ctx(), *set));
    ASSERT_EQ(port.previews.size(), 1u);
    const auto& p = port.previews[0];
    // Two chosen fields plus the Frequency column make 3 columns; the header and the two species'
    // rows make... rows here count the header and each altitude combination, 4 in all.
    EXPECT_EQ(p.columns, 3);
    EXPECT_EQ(p.rows, 4); // header and three combinations
    EXPECT_EQ(p.table.GetText(0, 2), "Frequency");
    EXPECT_EQ(p.table.GetText(3, 0), "Acacia");
    // Rows are 16 units high, so row 3 spans 48 to 64; column 1 runs from 330 to 370 and column 2
    // starts where it ends.
    EXPECT_EQ(p.table.GetRect(0, 1), (CCellRect{330, 0, 370, 16}));
    EXPECT_EQ(p.table.GetRect(3, 2), (CCellRect{370, 48, 470, 64}));
    EXPECT_EQ(p.table.GetColour(2, 0), 0xffffffu);
    // The choices are kept for the next time.
    const std::string s = "DialogSelectTupelCCollectionsSet";
    // The key is FieldCount here, unlike FieldsCount in the sort settings; EntryField1 holds the
    // second row's list index.
    EXPECT_EQ(settings.GetInt(s, "FieldCount", 0), 2);
    EXPECT_EQ(settings.GetInt(s, "EntryField1", 0), ListIndex("Altitude"));
    EXPECT_EQ(settings.GetInt(s, "Frequency", 0), 1);
}

TEST_F(ListsTest, TheListGoesStraightIntoAFile) {
    const std::string out = PathOf("list.txt");
    WriteFile(out, "old");
    ListDialog({"Locality"}, false);
    port.files.push_back(out);
    // The single Ok answers the overwrite question; the old "old" content survives in
    // listBackup1.txt.
    port.answers.push_back(Answer::Ok); // overwrite, keeping a backup
    ASSERT_TRUE(ListSelectedFieldsCommand(Ctx(), *set)) << port.LastText();
    // One locality column gives a leading ";" line, the header, then the localities sorted.
    EXPECT_EQ(ReadFile(out), ";\nLocality;\nKuiseb;\nNamibia;\nO'Brien's farm;\n");
    EXPECT_EQ(ReadFile(PathOf("listBackup1.txt")), "old");
    EXPECT_EQ(settings.GetText("DialogTupelOfFieldsCCollectionsSet", "FileName", ""), out);
    EXPECT_EQ(port.LastText(), "Exported 3 records to " + out);
}

TEST_F(ListsTest, TheDialogKeepsAtMostFiftyRowsAndAtLeastOne) {
    // Starting from one row, sixty adds stop at fifty; an add at the limit returns false, and
    // removing stops with one row left.
    CListFieldsDialogModel m;
    m.rows.resize(1);
    for (int i = 0; i < 60; ++i)
        m.AddRow();
    EXPECT_EQ(m.rows.size(), 50u);
    EXPECT_FALSE(m.AddRow());
    while (m.RemoveRow()) {
    }
    EXPECT_EQ(m.rows.size(), 1u);
}

TEST_F(ListsTest, PredefinedCasesAndPredefinitionFiles) {
    const std::string file = PathOf("fields.txt");
    std::vector<CListFieldRowNC> loaded;
    // Within the one dialog call: the predefined case fills three rows, row 1 is checked, the rows
    // are saved and then loaded back, each file prompt answered by the path queued just before it.
    port.dialogs.push_back([&](CDialogModel& m) {
        auto& d = dynamic_cast<CListFieldsDialogModel&>(m);
        // "Lat" and "Long" resolve to Latitude and Longitude, as the saved file shows.
        d.predefinedCase = "Lat | Long | Species name";
        d.go(d);
        d.rows[1].checked = true;
        port.files.push_back(file);
        d.save(d);
        d.rows.assign(1, {});
        port.files.push_back(file);
        d.load(d);
        loaded = d.rows;
        // Returning false cancels the dialog, so the command returns false, yet the saved file and
        // its path in the settings remain.
        return false;
    });
    EXPECT_FALSE(ListSelectedFieldsCommand(Ctx(), *set));
    EXPECT_EQ(ReadFile(file), "//List selected fields of NerivoCollections data\n[Collections]\n"
                              "[Collections];Latitude;unchecked\n[Collections];Longitude;checked\n"
                              "[Collections];Species name;unchecked\n");
    EXPECT_EQ(loaded, (std::vector<CListFieldRowNC>{{0, ListIndex("Latitude"), false},
                                                    {0, ListIndex("Longitude"), true},
                                                    {0, ListIndex("SpeciesName"), false}}));
    EXPECT_EQ(settings.GetText("FrequenciesCCollectionsSet", "SaveFileName", ""), file);
}

TEST_F(ListsTest, PredefinitionFilesThatCannotBeRead) {
    const std::string header = "//List selected fields of NerivoCollections data\n";
    struct Case {
        std::string content; // empty: no file
        std::string message;
        bool canceled;
    };
    const Case cases[] = {
        {"", "Error 243749: File ", false},
        {"\xff\xfe/\0/\0", "Error 243751: 'NerivoCollections' expects the filter file in ANSI-Format.\n",
         false},
        {std::string(1001, 'x') + "\n", "Error 243752: The file contains lines", false},
        {"List of fields\n[Collections]\n", "Error 243753: The file contains no frequency criterion.\n",
         false},
        {header + "[WorkNames]\n[WorkNames];Name;checked\n", "Error 243756: ", false},
        {header + "[Collections]\n\xff\xfe\n", "Error 243757: 'NerivoCollections' expects", true},
        {header + "[Collections]\n" + std::string(999, 'x') + "\n", "Error 243758: The filter file contains",
         true},
        {header + "[Collections]\n[Collections];Colour;checked\n", "Error 243759: The file names the field",
         false},
    };
    // Each case gets its own file name, so the case without content does not find a file written
    // by an earlier case.
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = PathOf("p" + std::to_string(n++) + ".txt");
        if (!c.content.empty()) WriteFile(file, c.content);
        CListFieldsDialogModel m;
        m.fields = {"Species name", "Latitude"};
        m.rows = {{0, 1, true}};
        // Cleared so shown[0] is this case's first message; rfind at position 0 checks that the
        // message starts with the expected text.
        port.shown.clear();
        EXPECT_FALSE(LoadPredefinition(port, file, "[Collections]", m));
        ASSERT_FALSE(port.shown.empty());
        EXPECT_EQ(port.shown[0].text.rfind(c.message, 0), 0u) << port.shown[0].text;
        EXPECT_EQ(port.LastText() == "Canceled", c.canceled) << c.message;
        // A refused file leaves the dialog's rows exactly as they were, whether or not the load
        // also ends with "Canceled".
        EXPECT_EQ(m.rows, (std::vector<CListFieldRowNC>{{0, 1, true}}));
    }
}

TEST_F(ListsTest, MissingEntries) {
    struct Case {
        std::string field;
        std::string file;
        std::string filter;
        std::vector<std::string> missing;
    };
    // Matching ignores letter case ("acacia") and skips empty lines; ';' separates entries unless
    // quoted. The filter limits which records count, so Acacia is missing outside Namibia.
    // "O'Brien" does not match "O'Brien's farm", " 300 " matches 300, and 250, "high" and 99999999
    // are reported missing; with no record selected, "true" is missing.
    const Case cases[] = {
        {"SpeciesName", "Abrus\nacacia\n", "", {}},
        {"SpeciesName", "Abrus\nBauhinia\n\nAcacia\n", "", {"Bauhinia"}},
        {"SpeciesName",
         "Cassia;Dalbergia\nAbrus\n\"Erica; Sect. 1\"\n",
         "",
         {"Cassia", "Dalbergia", "Erica; Sect. 1"}},
        {"SpeciesName", "Abrus\nAcacia\n", "[Locality]='Namibia'", {"Acacia"}},
        {"Locality", "O'Brien's farm\nO'Brien\n", "", {"O'Brien"}},
        {"Altitude", "100\n 300 \n250\nhigh\n99999999\n", "", {"250", "high", "99999999"}},
        {"Selection", "false\ntrue\n", "", {"true"}},
    };
    for (const auto& c : cases) {
        // The same file name is rewritten for each case.
        const std::string file = PathOf("entries.txt");
        WriteFile(file, c.file);
        std::vector<std::string> values, missing;
        ASSERT_TRUE(ReadMissingEntryFile(port, file, values)) << port.LastText();
        ASSERT_TRUE(FindMissingEntries(port, doc.Database(), "Collections", c.filter, Field(c.field), values,
                                       missing))
            << port.LastText();
        EXPECT_EQ(missing, c.missing) << c.file;
    }
}

TEST_F(ListsTest, EntryFilesThatAreRefused) {
    struct Case {
        std::string file;
        std::string message;
    };
    // Refused are a colon inside an entry, a file beginning with the bytes FF FE, and a line of
    // 999 characters plus its newline; each ends with the exact message shown.
    const Case cases[] = {
        {"Abrus\nAcacia:Bauhinia\n",
         "The filter file is not in a condition that it can be used for listing missing "
         "entries, for instance if a colon ':' is part of an entry.\n"
         "Please, have a look at the data, especially if there is an expression like:\n"
         "Acacia:Bauhinia"},
        {"\xff\xfe"
         "A\0",
         "Error 864435: NerivoCollections expects the filter file in ANSI-Format.\n"
         "The current filter file probably contains UNICODE characters.\n"
         "Please save your file in ANSI-Format.\n"
         "For instance: The Microsoft Notepad-Editor will do this\n"
         "if you execute a 'Save as' action and choose the 'Code'-Option in\n"
         "the printer dialog.\n"},
        {std::string(999, 'a') + "\n",
         "Error 405299: The filter file contains lines with more than 1000 characters.\n"
         "NerivoCollections cannot interpret such long lines."},
    };
    for (const auto& c : cases) {
        WriteFile(PathOf("entries.txt"), c.file);
        std::vector<std::string> values;
        EXPECT_FALSE(ReadMissingEntryFile(port, PathOf("entries.txt"), values));
        EXPECT_EQ(port.LastText(), c.message);
    }
}

TEST_F(ListsTest, MissingEntriesReportCountsThem) {
    struct Case {
        std::vector<std::string> missing;
        std::string closing;
    };
    // Besides the missing entries, the report always has a heading row and a closing count row,
    // whose wording changes for none, one, and several entries.
    const Case cases[] = {{{}, "There is no entry"},
                          {{"Bauhinia"}, "There is 1 entry"},
                          {{"A", "B", "C"}, "There are 3 entries"}};
    for (const auto& c : cases) {
        CTableau t;
        const int rows = MissingEntriesReport(c.missing, t);
        EXPECT_EQ(rows, static_cast<int>(c.missing.size()) + 2);
        EXPECT_EQ(t.GetText(0, 0), "Following entries are not found:");
        EXPECT_EQ(t.GetText(rows - 1, 0), c.closing);
        // The closing row spans 580 units across, at 16 units per row.
        EXPECT_EQ(t.GetRect(rows - 1, 0), (CCellRect{0, 16 * (rows - 1), 580, 16 * rows}));
    }
}

TEST_F(ListsTest, MissingEntriesCommandAsksAgainForAFileThatIsNotThere) {
    WriteFile(PathOf("entries.txt"), "Bauhinia\nAbrus\nAcacia\nCassia\n");
    // The first answer names a file that does not exist; the command warns and asks again instead
    // of failing.
    port.dialogs.push_back([&](CDialogModel& m) {
        auto& d = dynamic_cast<CMissingEntriesDialogModel&>(m);
        d.path = PathOf("nothere.txt");
        d.field = ListIndex("SpeciesName");
        return true;
    });
    // The second answer leaves the field as the first answer set it; sorting is on and preview
    // off, so the report goes to the file queued next.
    port.dialogs.push_back([&](CDialogModel& m) {
        auto& d = dynamic_cast<CMissingEntriesDialogModel&>(m);
        d.path = PathOf("entries.txt");
        d.sort = true;
        d.preview = false;
        return true;
    });
    port.files.push_back(PathOf("report.txt"));
    ASSERT_TRUE(ListMissingEntriesCommand(Ctx(), *set)) << port.LastText();
    EXPECT_EQ(port.shown[0].text,
              "Attention:\n" + PathOf("nothere.txt") + "-File does not exist!\nPlease change the file name.");
    // Bauhinia and Cassia are the entries with no matching species; Abrus and Acacia are found.
    EXPECT_EQ(ReadFile(PathOf("report.txt")),
              ";\nFollowing entries are not found:;\nBauhinia;\nCassia;\nThere are 2 entries;\n");
    EXPECT_EQ(settings.GetText("ListMissingEntriesCCollectionsSet", "OutputFileName", ""),
              PathOf("report.txt"));
}

TEST_F(ListsTest, ComparePairOfFields) {
    set->SetFilter("[Altitude]>=200");
    set->Requery();
    // No record differs: the filter stays.
    port.answers.push_back(Answer::Ok);
    ASSERT_TRUE(ComparePairOfFieldsCommand(Ctx(), *set));
    EXPECT_EQ(set->GetFilter(), "[Altitude]>=200");
    EXPECT_EQ(set->GetRecordCount(), 2);
    // One differs, outside the filter too: just that one is shown.
    doc.Database().Execute("UPDATE [Collections] SET [SpNameOriginal]='Abrus precatorius' WHERE [ID]=1");
    port.answers.push_back(Answer::Ok);
    ASSERT_TRUE(ComparePairOfFieldsCommand(Ctx(), *set));
    EXPECT_EQ(set->GetRecordCount(), 1);
    EXPECT_EQ(set->GetFieldValue("ID").AsInt(), 1);
    EXPECT_EQ(listener.codes, (std::vector<int>{Notice::FilterChanged, Notice::FilterChanged}));
    EXPECT_EQ(port.LastText(),
              "Compare pair of fields: the species name differs from the original name in 1 record.");
    EXPECT_EQ(port.shown.back().caption, "Compare pair of fields");
    // Cancel changes nothing.
    port.answers.push_back(Answer::Cancel);
    EXPECT_FALSE(ComparePairOfFieldsCommand(Ctx(), *set));
    EXPECT_EQ(listener.codes.size(), 2u);
}

} // namespace nc::test
