// The Darwin Core archive as it is written: occurrence.txt read back exactly as its meta.xml
// describes it, every field in the column of its term, and eml.xml and meta.xml checked against
// the published schemas whatever the metadata holds.
#include "TestSupport.h"
#include "ZipTestSupport.h"

#include "core/darwincore/DarwinCoreNC.h"
#include "core/engine/CStatement.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <zip.h>

namespace nc::test {
namespace {

// The rows of a text file as the text guide reads it with the layout the export declares:
// tab between fields, "\n" after each row, '"' around a field that starts with it ("" inside
// for one quote).
std::vector<std::vector<std::string>> ReadOccurrences(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    // `enclosed` holds from an opening quote to the quote that closes it. `atStart` is true only
    // at the start of a cell, because only a quote there opens an enclosure; a quote later in a
    // bare cell is kept as text.
    bool enclosed = false, atStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes, tabs and line breaks are content. A doubled quote gives one quote and
        // skips its partner, so "a""b" reads as a"b.
        if (enclosed) {
            if (c != '"') {
                cell += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                // A lone quote closes the enclosure; anything after it up to the next tab or line
                // break is appended to the same cell as plain text.
                enclosed = false;
            }
        } else if (c == '"' && atStart) {
            enclosed = true;
            atStart = false;
        } else if (c == '\t' || c == '\n') {
            row.push_back(cell);
            cell.clear();
            atStart = true;
            if (c == '\n') {
                rows.push_back(row);
                row.clear();
            }
        } else {
            cell += c;
            atStart = false;
        }
    }
    // A last row without a closing "\n" is still kept, while text that ends in "\n" adds no empty
    // row; empty text gives no rows.
    if (!row.empty() || !cell.empty()) {
        row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// xmllint's verdict on the file against a schema of the fixtures, offline: its exit code and
// what it said.
std::pair<int, std::string> Validate(const std::string& file, const std::string& schema) {
    const std::string fixtures = NC_DWC_FIXTURES;
    // XML_CATALOG_FILES points xmllint at the fixtures' catalog and --nonet forbids network
    // fetches, so any schema the given one imports must resolve from local files. The single
    // quotes keep a path with spaces inside one argument, and 2>&1 folds the diagnostics into what
    // is read.
    const std::string command = "XML_CATALOG_FILES='" + fixtures +
                                "/catalog.xml' xmllint --nonet --noout --schema '" + fixtures + "/" + schema +
                                "' '" + file + "' 2>&1";
    std::string said;
    FILE* p = popen(command.c_str(), "r");
    // -1 stands apart from any exit code xmllint can give, so a run that never started still fails
    // the caller's check for 0.
    if (!p) return {-1, "xmllint cannot be run"};
    std::array<char, 512> buffer{};
    // Output is read in pieces of at most 511 characters until the end, each appended to the text
    // returned.
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), p))
        said += buffer.data();
    const int status = pclose(p);
    // pclose gives a wait status: only a normal exit yields xmllint's code, where 0 means valid,
    // and death by a signal is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// Each test gets a temporary folder, a new database emptied of its records, and metadata that
// carries every field an archive needs, so a test changes only what it checks.
class DarwinCoreExportTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        db.Open(NewDatabase());
        // Without this, the records the new database already holds would be exported as well, and
        // the row counts and single-cell columns below would not hold.
        db.Execute("DELETE FROM [Collections]");
        meta.institutionCode = "WIND";
        meta.collectionCode = "Herb 1";
        meta.title = "Herbarium of the highlands";
        meta.publisher = "National Botanical Research Institute";
        meta.contactName = "Ngozi Amupolo";
        meta.contactEmail = "herbarium@example.org";
    }
    CDarwinCoreExportResult Export(const std::string& zip) {
        // A fixed pubDate keeps eml.xml the same from run to run; the empty filter exports every
        // record.
        return ExportDarwinCoreArchive(port, db, meta, {.filter = {}, .pubDate = "2026-03-01"}, zip);
    }
    // The archive's files written out, to be checked by xmllint.
    std::string Extracted(const std::string& zip, const std::string& name) {
        // xmllint reads from disk, so the entry is written under its own name in the temporary
        // folder, replacing what an earlier case wrote there.
        const std::string file = PathOf(name);
        std::ofstream(file, std::ios::binary) << FileInZip(zip, name);
        return file;
    }
    // The cell of the term in each record's row.
    static std::vector<std::string> Column(const std::string& occurrences, const std::string& term) {
        // The header row gives the term's column, and every later row gives its cell there. For
        // header "a\tlocality" and row "x\tRehoboth", the column is 1 and the result is
        // {"Rehoboth"}. A missing term or a short row yields a marker text rather than an
        // exception, so a failing EXPECT_EQ shows the cause.
        const auto rows = ReadOccurrences(occurrences);
        std::vector<std::string> cells;
        if (rows.empty()) return cells;
        const auto at = std::find(rows[0].begin(), rows[0].end(), term);
        if (at == rows[0].end()) return {"(no column " + term + ")"};
        const auto column = static_cast<size_t>(at - rows[0].begin());
        for (size_t r = 1; r < rows.size(); ++r)
            cells.push_back(column < rows[r].size() ? rows[r][column] : "(short row)");
        return cells;
    }

    CDatabase db;
    CDialogDarwinCoreNC meta;
};

TEST_F(DarwinCoreExportTest, EveryValueStandsExactlyInItsCell) {
    // Tabs, line breaks and quotes must not end or change a value; other values stand unenclosed.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"Dune foot\tgrazed\nsecond line\r\nthird", "Rehoboth"},
        {"Baum am \"Rivier\"", "\"Quoted\" farm"},
        {"lone\rreturn", " blank before and after "},
        {"plain; with, separators", "Farm Göllschau"},
        {"", "\"\""},
    };
    // Each pair becomes one record: the locality goes in through AddSpecimen, and the notes go in
    // as an SQL literal made by QuoteSql.
    for (const auto& [notes, locality] : values) {
        const int64_t id = AddSpecimen(db, "Acacia erioloba", locality);
        db.Execute("UPDATE [Collections] SET [Notes]=" + QuoteSql(notes) +
                   " WHERE [ID]=" + std::to_string(id));
    }
    const std::string zip = PathOf("dwca.zip");
    ASSERT_EQ(Export(zip).outcome.kind, OutcomeKind::Done) << port.LastText();
    const std::string occurrences = FileInZip(zip, "occurrence.txt");
    const auto rows = ReadOccurrences(occurrences);
    // One header row plus one row per value; a line break written bare would split a value into
    // extra rows.
    ASSERT_EQ(rows.size(), values.size() + 1) << occurrences;
    // A tab written bare would widen its row beyond the header.
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), rows[0].size());
    std::vector<std::string> notes, localities;
    for (const auto& [n, l] : values) {
        notes.push_back(n);
        localities.push_back(l);
    }
    EXPECT_EQ(Column(occurrences, "occurrenceRemarks"), notes);
    EXPECT_EQ(Column(occurrences, "locality"), localities);
    // Only the values that need it are enclosed.
    EXPECT_NE(occurrences.find("\tFarm Göllschau\t"), std::string::npos);
    EXPECT_NE(occurrences.find("\tplain; with, separators\t"), std::string::npos);
    // A value holding quotes is enclosed even when it does not start with one, and each inner
    // quote is doubled: Baum am "Rivier" becomes "Baum am ""Rivier""".
    EXPECT_NE(occurrences.find("\t\"Baum am \"\"Rivier\"\"\"\t"), std::string::npos);
    // Terms are never enclosed, so the header line holds no quote at all.
    EXPECT_EQ(occurrences.substr(0, occurrences.find('\n')).find('"'), std::string::npos); // the header
    // meta.xml tells readers so.
    EXPECT_NE(FileInZip(zip, "meta.xml").find("fieldsEnclosedBy=\"&quot;\""), std::string::npos);
}

TEST_F(DarwinCoreExportTest, EachPublishingFieldGoesIntoTheColumnOfItsTerm) {
    // Each case gives the SQL assignment that fills one publishing column, the term whose column
    // must receive it, and the exact cell expected. The date case shows a zero day dropped:
    // 19340600 gives 1934-06.
    const struct {
        const char* assignment;
        const char* term;
        const char* cell;
    } cases[] = {
        {"[OccurrenceID]='urn:uuid:0f6a1c2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b'", "occurrenceID",
         "urn:uuid:0f6a1c2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"},
        {"[CountryCode]='NA'", "countryCode", "NA"},
        {"[Country]='Namibia'", "country", "Namibia"},
        {"[StateProvince]='Hardap'", "stateProvince", "Hardap"},
        {"[Habitat]='Dry river bed'", "habitat", "Dry river bed"},
        {"[Determiner]='Dinter, K.'", "identifiedBy", "Dinter, K."},
        {"[DeterminationDate]='19340600'", "dateIdentified", "1934-06"},
        {"[CoordinateUncertainty]=250", "coordinateUncertaintyInMeters", "250"},
        {"[BasisOfRecord]='LivingSpecimen'", "basisOfRecord", "LivingSpecimen"},
    };
    for (const auto& c : cases) {
        // Failures are labelled with the term of the case.
        SCOPED_TRACE(c.term);
        // Each case starts from an empty table and one record, so the column holds exactly one
        // cell, and each case writes its own archive named after the term.
        db.Execute("DELETE FROM [Collections]");
        const int64_t id = AddSpecimen(db, "Acacia erioloba");
        db.Execute(std::string("UPDATE [Collections] SET ") + c.assignment +
                   " WHERE [ID]=" + std::to_string(id));
        const std::string zip = PathOf(std::string(c.term) + ".zip");
        ASSERT_EQ(Export(zip).outcome.kind, OutcomeKind::Done) << port.LastText();
        EXPECT_EQ(Column(FileInZip(zip, "occurrence.txt"), c.term), std::vector<std::string>{c.cell});
    }
}

TEST_F(DarwinCoreExportTest, TheXmlKeepsToThePublishedSchemasWhateverTheMetadataHolds) {
    AddSpecimen(db, "Acacia erioloba");
    // Each case sets the four metadata texts and the licence index, and gives the title as eml.xml
    // must hold it after escaping.
    struct Case {
        const char* what;
        std::string title, publisher, contactName, contactEmail;
        int licence;
        const char* titleInEml; // as eml.xml holds it
    };
    // The cases cover markup characters, an empty contact, bytes that are not UTF-8, and line
    // breaks. A "\r" is written as &#13; because an XML parser turns a bare "\r\n" into "\n", and
    // the character would be lost.
    const Case cases[] = {
        {"plain", "Herbarium of the highlands", "NBRI", "Ngozi Amupolo", "h@example.org", 0,
         "Herbarium of the highlands"},
        {"markup characters", "Herbarium <highlands> & \"lowlands\" 'too'", "A & B", "O'Brien", "", 1,
         "Herbarium &lt;highlands&gt; &amp; &quot;lowlands&quot; 'too'"},
        {"no contact person", "Flora", "NBRI", "", "", 2, "Flora"},
        // Latin-1 bytes from an older settings file: read as code page 1252, never written broken.
        {"Latin-1 bytes", "Flora of G\xF6ttingen \x96 \x80 5", "Jard\xEDn Bot\xE1nico", "M\xFCller", "", 0,
         "Flora of Göttingen – € 5"},
        {"line breaks", "Two\nlines\r\nof title\ttabbed", "NBRI", "", "", 0,
         "Two\nlines&#13;\nof title\ttabbed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        meta.title = c.title;
        meta.publisher = c.publisher;
        meta.contactName = c.contactName;
        meta.contactEmail = c.contactEmail;
        meta.licence = c.licence;
        // Every case reuses one path, so each export must replace the previous archive.
        const std::string zip = PathOf("dwca.zip");
        ASSERT_EQ(Export(zip).outcome.kind, OutcomeKind::Done) << port.LastText();
        // On failure, the message carries xmllint's text and the whole file that was checked.
        const auto [emlCode, emlSaid] = Validate(Extracted(zip, "eml.xml"), "eml.xsd");
        EXPECT_EQ(emlCode, 0) << emlSaid << FileInZip(zip, "eml.xml");
        const auto [metaCode, metaSaid] = Validate(Extracted(zip, "meta.xml"), "tdwg_dwc_text.xsd");
        EXPECT_EQ(metaCode, 0) << metaSaid << FileInZip(zip, "meta.xml");
        // The title must stand as the element's exact text: <, >, & and " escaped, and the
        // apostrophe left as it is.
        EXPECT_NE(FileInZip(zip, "eml.xml").find(std::string(">") + c.titleInEml + "</title>"),
                  std::string::npos)
            << FileInZip(zip, "eml.xml");
    }
}

TEST_F(DarwinCoreExportTest, ACharacterXmlCannotHoldIsRefusedWithItsField) {
    AddSpecimen(db, "Acacia erioloba");
    const struct {
        // A pointer to member picks the one field each case spoils, so one loop covers all four
        // texts.
        std::string CDialogDarwinCoreNC::*field;
        std::string value;
        const char* message;
    } cases[] = {
        {&CDialogDarwinCoreNC::title, "Herbarium\x07",
         "The title holds the character U+0007 at character 10"},
        {&CDialogDarwinCoreNC::publisher, "N\xC3\xA4\x1B[0m",
         "The publisher holds the character U+001B at character 3"},
        {&CDialogDarwinCoreNC::contactName, std::string("Ngozi\0A", 7),
         "The contact name holds the character U+0000 at character 6"},
        {&CDialogDarwinCoreNC::contactEmail, "h\xEF\xBF\xBE@example.org",
         "The contact e-mail holds the character U+FFFE at character 2"},
    };
    // Positions count characters, not bytes. In the publisher case, the two-byte sequence counts
    // as one character, so U+001B is character 3. The contact name is built with its length so the
    // embedded NUL is kept, at character 6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A copy of the complete metadata, so only the field under test is wrong.
        CDialogDarwinCoreNC bad = meta;
        bad.*c.field = c.value;
        const std::string zip = PathOf("refused.zip");
        // The options are left at their defaults; the refusal comes from the metadata.
        EXPECT_EQ(ExportDarwinCoreArchive(port, db, bad, {}, zip).outcome.kind, OutcomeKind::Refused);
        EXPECT_EQ(port.LastText(),
                  "Error 861304: " + std::string(c.message) +
                      ", which the archive's XML cannot hold.\nPlease remove it from the metadata.");
        // DarwinCoreMetadataRefusal on its own returns the same text the export shows.
        EXPECT_EQ(DarwinCoreMetadataRefusal(bad), port.LastText());
        // A refused export leaves no archive behind.
        EXPECT_FALSE(std::filesystem::exists(zip));
    }
}

} // namespace
} // namespace nc::test
