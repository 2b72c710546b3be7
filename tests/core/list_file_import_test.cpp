// The program's own list files read back by the CSV import: every cell written so that the
// import's splitter gives back exactly its text, and a list file imported as it stands (its
// empty first row, its column labels, values over several lines).
#include "TestSupport.h"

#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CStatement.h"
#include "core/import/CsvImportNC.h"
#include "core/lists/TableExportNC.h"
#include "core/views/ListsNC.h"

#include <fstream>

namespace nc::test {
namespace {

// written is the cell followed by its ";". A cell is enclosed in quotes, with each inner quote
// doubled, when it holds a quote, a ";", a line break, or a blank or tab at either end. So '5"
// girth' becomes '"5"" girth";'. A blank inside, as in "in ner", needs no quotes. An empty text is
// only the ";".
TEST(ListFileCells, EachCellReadsBackAsItsText) {
    const struct {
        std::string text;
        std::string written; // with its ";"
    } cases[] = {
        {"Abrus", "Abrus;"},
        {"", ";"},
        {"Ñandú", "Ñandú;"},
        {"5\" girth", "\"5\"\" girth\";"},
        {"\"Acacia\"", "\"\"\"Acacia\"\"\";"},
        {"\"", "\"\"\"\";"},
        {"a;b", "\"a;b\";"},
        {";", "\";\";"},
        {" leading", "\" leading\";"},
        {"trailing\t", "\"trailing\t\";"},
        {"in ner", "in ner;"},
        {"two\nlines", "\"two\nlines\";"},
        {"cr lf\r\nend", "\"cr lf\r\nend\";"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string line;
        // AppendExportCell adds to whatever the line already holds. Here the line starts empty, so
        // the result is exactly one cell.
        AppendExportCell(line, c.text);
        EXPECT_EQ(line, c.written);
        std::string_view rest(line);
        // NextCsvField must return the original text and consume the whole cell including its ";",
        // leaving rest empty.
        EXPECT_EQ(NextCsvField(rest), c.text);
        EXPECT_TRUE(rest.empty());
        // (An empty line holds no cell at all.)
        if (!c.text.empty() && c.text.find_first_of("\r\n") == std::string::npos) {
            // The trailing ";" is cut off, and splitting the rest as one line must give back
            // exactly one cell with the text. Texts with a carriage return or line feed are not
            // split this way.
            EXPECT_EQ(SplitExportLine(std::string_view(line).substr(0, line.size() - 1)),
                      std::vector<std::string>{c.text});
        }
    }
}

// Fields are taken until the rest is empty, so a line that does not end in ";" still yields its
// last field. For example, 'a"b";c' gives 'a"b"' and 'c', because the field does not start with a
// quote.
TEST(ListFileCells, QuotesInsideAFieldThatIsNotEnclosedAreText) {
    const struct {
        std::string line;
        std::vector<std::string> fields;
    } cases[] = {
        {"5\" girth;12\" long", {"5\" girth", "12\" long"}},
        {"a\"b\";c", {"a\"b\"", "c"}},
        {" \"x;y\" ;z", {"x;y", "z"}},     // blanks around an enclosed field are not its text
        {"\" kept \";z", {" kept ", "z"}}, // blanks inside are
        {"\"a\"b;c", {"ab", "c"}},         // text after the closing quote is added
        {"\"two\nlines\";x", {"two\nlines", "x"}},
    };
    for (const auto& c : cases) {
        std::string_view rest(c.line);
        std::vector<std::string> got;
        while (!rest.empty())
            got.push_back(NextCsvField(rest));
        EXPECT_EQ(got, c.fields) << c.line;
    }
}

class ListFileImportTest : public TempDirTest {
protected:
    // The list of the fields, as the list command writes it into a text file.
    std::string WriteList(CDatabase& db, DataSet set, const std::vector<std::string>& fieldNames) {
        CFieldListRequestNC request;
        request.set = set;
        FieldDescriptors(port, Names(set).table, 0, request.tableFields);
        for (const std::string& name : fieldNames)
            for (const CFieldDescriptor& f : request.tableFields)
                if (f.PlainName() == name) request.fields.push_back(f);
        EXPECT_EQ(request.fields.size(), fieldNames.size());
        const std::string file = PathOf("list.txt");
        // Binary mode writes the line breaks inside cells and at line ends byte for byte, with no
        // conversion of "\n".
        std::ofstream out(file, std::ios::binary);
        CExportListSinkNC sink(out);
        EXPECT_TRUE(RunFieldList(port, db, request, sink).IsDone()) << port.LastText();
        return file;
    }
    // SQL quote() gives each value as an SQL literal, so the text '0' and the integer 0, or NULL
    // and '', compare as different. Each value is followed by "|". A latitude gives "-22.5609|"
    // and a family gives "'Fabaceae'|". Ordering by the given column makes the rows independent of
    // the IDs each database assigned.
    static std::vector<std::string> Rows(CDatabase& db, const std::string& table,
                                         const std::vector<std::string>& fields, const std::string& order) {
        std::string select;
        for (const std::string& f : fields)
            select += (select.empty() ? "" : ",") + ("quote([" + f + "])");
        CStatement s(db, "SELECT " + select + " FROM [" + table + "] ORDER BY [" + order + "]");
        std::vector<std::string> rows;
        while (s.Step()) {
            std::string row;
            for (int c = 0; c < s.ColumnCount(); ++c)
                row += s.ColumnText(c) + "|";
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(ListFileImportTest, ACollectionsListImportsAsItStandsWithEveryValueExact) {
    // Every field the import takes, listed under its label (the labels of six of them are not
    // the import's keywords).
    const std::vector<std::string> fields = {"Selection",
                                             "Family",
                                             "Genus",
                                             "Epithet",
                                             "Subspecies",
                                             "Variety",
                                             "SpeciesName",
                                             "SpNameOriginal",
                                             "Collector_Observer",
                                             "CollectionNumber",
                                             "Date",
                                             "GridRef",
                                             "Latitude",
                                             "Longitude",
                                             "Locality",
                                             "Altitude",
                                             "Notes",
                                             "HerbarID",
                                             "SourceProvider",
                                             "Proposal",
                                             "Rationale",
                                             "Country",
                                             "CountryCode",
                                             "StateProvince",
                                             "Habitat",
                                             "Determiner",
                                             "DeterminationDate",
                                             "CoordinateUncertainty",
                                             "BasisOfRecord",
                                             "Duplicates",
                                             "OccurrenceID"};
    // The source database starts with an empty Collections table, so only the three records below
    // are listed.
    const std::string source = NewDatabase("source.mdb");
    CDatabase db;
    db.Open(source);
    db.Execute("DELETE FROM [Collections]");
    // The values cover quotes inside and at the start, ";" alone or doubled, tabs, line breaks,
    // blanks at both ends, letters outside ASCII, empty text and negative numbers, placed in field
    // order.
    const std::vector<std::vector<std::string>> records = {{"1",
                                                            "Fabaceae",
                                                            "Acacia",
                                                            "erioloba",
                                                            "",
                                                            "",
                                                            "Acacia erioloba",
                                                            "Acacia \"erioloba\" E.Mey.",
                                                            "O'Brien, \"Bob\"",
                                                            "4711",
                                                            "19340512",
                                                            "E017S22",
                                                            "-22.5609",
                                                            "17.0658",
                                                            "Farm Göllschau; Rehoboth's road",
                                                            "1650",
                                                            "5\" girth;12\" long\nsecond line\twith a tab",
                                                            "WIND-0001",
                                                            "Herbar \"W\"",
                                                            "a;b",
                                                            "\"",
                                                            "Côte d’Ivoire",
                                                            "CI",
                                                            "Ñuble",
                                                            "dry\nriver bed",
                                                            "Müller-Dörr; K.",
                                                            "19340600",
                                                            "250",
                                                            "LivingSpecimen",
                                                            "3",
                                                            "urn:uuid:0f6a1c2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"},
                                                           {"0",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "Welwitschia mirabilis",
                                                            "Welwitschia mirabilis",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "0",
                                                            "0",
                                                            " leading and trailing ",
                                                            "-999",
                                                            "\"Quoted\" at the start",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "0",
                                                            "PreservedSpecimen",
                                                            "1",
                                                            "urn:uuid:1f6a1c2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"},
                                                           {"0",
                                                            "Poaceae",
                                                            "Stipagrostis",
                                                            "uniplumis",
                                                            "uniplumis",
                                                            "",
                                                            "Stipagrostis uniplumis ssp. uniplumis",
                                                            "Stipagrostis uniplumis",
                                                            "\t",
                                                            ";",
                                                            "19990300",
                                                            "",
                                                            "-19.1",
                                                            "13.2",
                                                            "\"\"",
                                                            "-30",
                                                            ";;",
                                                            "\"x\"",
                                                            "",
                                                            "",
                                                            "",
                                                            "Namibia",
                                                            "NA",
                                                            "",
                                                            "",
                                                            "",
                                                            "",
                                                            "0",
                                                            "PreservedSpecimen",
                                                            "1",
                                                            "urn:uuid:2f6a1c2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"}};
    std::string names, marks;
    for (const std::string& f : fields) {
        // This builds "[Selection],[Family],..." and "?,?,..." in the order of fields, so the i-th
        // value binds to the i-th column.
        names += (names.empty() ? "[" : ",[") + f + "]";
        marks += marks.empty() ? "?" : ",?";
    }
    for (const auto& r : records) {
        // The name of the record is added to WorkNames first. OR IGNORE skips the row instead of
        // failing when the name is refused because of a constraint.
        db.Execute("INSERT OR IGNORE INTO [WorkNames]([Name]) VALUES (" + QuoteSql(r[6]) + ")");
        CStatement insert(db, "INSERT INTO [Collections](" + names + ") VALUES (" + marks + ")");
        // Parameters are numbered from 1. Latitude and Longitude are bound as doubles and four
        // fields as integers, so "1650" is stored as the integer 1650. Comparing through quote()
        // then checks that the import restores these types and not text.
        for (size_t i = 0; i < r.size(); ++i) {
            const std::string& f = fields[i];
            if (f == "Latitude" || f == "Longitude")
                insert.BindDouble(static_cast<int>(i) + 1, std::stod(r[i]));
            else if (f == "Selection" || f == "Altitude" || f == "CoordinateUncertainty" || f == "Duplicates")
                insert.BindInt(static_cast<int>(i) + 1, std::stoll(r[i]));
            else
                insert.BindText(static_cast<int>(i) + 1, r[i]);
        }
        insert.Step();
    }
    const std::string list = WriteList(db, DataSet::Collections, fields);

    const std::string target = NewDatabase("target.mdb");
    CDatabase into;
    into.Open(target);
    into.Execute("DELETE FROM [Collections]");
    // The import reads the list file into a new, empty target. It must report one change per
    // record.
    const COutcomeNC imported = ImportCsvFile(port, into, DataSet::Collections, list);
    ASSERT_TRUE(imported.IsDone()) << port.LastText();
    EXPECT_EQ(imported.changed, static_cast<int64_t>(records.size()));
    // OccurrenceID is unique per record, so rows line up one to one between the two databases.
    EXPECT_EQ(Rows(into, "Collections", fields, "OccurrenceID"),
              Rows(db, "Collections", fields, "OccurrenceID"));
}

TEST_F(ListFileImportTest, AWorkNamesListImportsAsItStands) {
    const std::vector<std::string> fields = {"Name", "Selection", "PicklistSpecies"};
    const std::string source = NewDatabase("source.mdb");
    CDatabase db;
    db.Open(source);
    db.Execute("DELETE FROM [Collections]");
    db.Execute("DELETE FROM [WorkNames]");
    // The names hold a quoted word, a ";" and blanks at both ends, which all need quotes or
    // doubling in the list file.
    db.Execute("INSERT INTO [WorkNames]([Name],[Selection],[PicklistSpecies]) VALUES "
               "('Acacia \"erioloba\"',1,0),('Abrus; precatorius',0,1),(' Aloe ',0,0)");
    const std::string list = WriteList(db, DataSet::WorkNames, fields);
    const std::string target = NewDatabase("target.mdb");
    CDatabase into;
    into.Open(target);
    into.Execute("DELETE FROM [Collections]");
    into.Execute("DELETE FROM [WorkNames]");
    ASSERT_TRUE(ImportCsvFile(port, into, DataSet::WorkNames, list).IsDone()) << port.LastText();
    EXPECT_EQ(Rows(into, "WorkNames", fields, "Name"), Rows(db, "WorkNames", fields, "Name"));
}

TEST_F(ListFileImportTest, ARecordOverSeveralLinesIsNamedByItsFirstLine) {
    const std::string path = NewDatabase();
    CDatabase db;
    db.Open(path);
    const std::string file = PathOf("import.txt");
    std::ofstream(file, std::ios::binary) << "Species name;Notes;Altitude\n"
                                             "Abies alba;\"one\ntwo\";12\n"
                                             "Picea abies;\"three\nfour\nfive\";high\n";
    const COutcomeNC result = ImportCsvFile(port, db, DataSet::Collections, file);
    EXPECT_EQ(result.kind, OutcomeKind::Refused);
    EXPECT_NE(port.LastText().find("Altitude: high"), std::string::npos) << port.LastText();
    EXPECT_NE(port.LastText().find("Line 4 of the file."), std::string::npos) << port.LastText();
}

} // namespace
} // namespace nc::test
