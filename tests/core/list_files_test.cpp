// Lists written for other programs (comma-separated text and workbooks) read back value for value,
// whatever the locale; and how a list is laid out on printed pages.
#include "GermanLocale.h"
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/CCollectionsSet.h"
#include "core/lists/CPreviewTableNC.h"
#include "core/lists/ListFileNC.h"
#include "core/lists/PrintLayoutNC.h"
#include "core/lists/TableExportNC.h"
#include "core/views/ListsNC.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <zip.h>

using namespace nc;
using namespace nc::test;

namespace {

// Binary mode keeps every byte as written, so the CSV checks see each CR LF exactly and no
// line-end translation hides a bare LF.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

using Records = std::vector<std::vector<std::string>>;

// A strict reader of RFC 4180: records end with CR LF, quoted fields may hold anything (a quote
// doubled), unquoted ones no comma, quote, CR or LF. Fails the test on anything else.
Records ParseCsv(const std::string& text) {
    Records records;
    std::vector<std::string> record;
    std::string field;
    size_t i = 0;
    // Each pass reads one field; a comma keeps the record open, and CR LF closes it. For example,
    // a,"b""c" followed by CR LF gives the record {"a", "b\"c"}.
    for (;;) {
        field.clear();
        if (i < text.size() && text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "an open quote at the end";
                    return records;
                }
                // A doubled quote adds one quote and skips its partner. A single quote closes the
                // field, and the byte after it must then be a comma or CR LF, or the record check
                // below fails.
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
        } else {
            // An unquoted field ends at a comma or CR, not at LF. A bare LF is reported but still
            // consumed, so parsing goes on and can report further faults.
            while (i < text.size() && text[i] != ',' && text[i] != '\r') {
                if (text[i] == '"' || text[i] == '\n') ADD_FAILURE() << "a bare quote or LF at byte " << i;
                field += text[i++];
            }
        }
        record.push_back(field);
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        // This also fails when the text ends without a final CR LF. Empty input fails here too,
        // because its lone empty field has no CR LF after it.
        if (text.compare(i, 2, "\r\n") != 0) {
            ADD_FAILURE() << "a record not ended by CR LF at byte " << i;
            return records;
        }
        i += 2;
        records.push_back(record);
        record.clear();
        // Parsing stops only when the text ends exactly after a CR LF. Anything that follows
        // starts a new record.
        if (i == text.size()) return records;
    }
}

// Yields an empty string both when the archive cannot be opened and when the entry is absent, so a
// single emptiness check covers both cases.
std::string ZipEntry(const std::string& path, const std::string& name) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip) return {};
    std::string text;
    if (zip_file_t* f = zip_fopen(zip, name.c_str(), 0)) {
        char buffer[8192];
        // The loop reads chunks until zip_fread returns zero at the end or a negative value on
        // error.
        for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        zip_fclose(f);
    }
    zip_close(zip);
    return text;
}

// A number as a file holds it, with a point whatever the locale.
double NumberIn(const std::string& text) {
    double d = 0;
    // from_chars ignores the global locale, so "-22.5" parses the same under a decimal-comma
    // locale. The check requires the whole text to be consumed.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
    return d;
}

// The text of a sheet's cell: XML entities, and the workbook's own escapes of control characters
// ("_x000D_" for a carriage return).
std::string XmlText(std::string s) {
    // The control escapes are undone first: "_x000D_" has hex 000D, 13, and becomes a carriage
    // return.
    static const std::regex control("_x([0-9A-F]{4})_");
    std::string decoded;
    auto rest = s.cbegin();
    for (std::sregex_iterator it(s.begin(), s.end(), control), end; it != end; ++it) {
        decoded.append(rest, (*it)[0].first);
        decoded += static_cast<char>(std::stoi((*it)[1].str(), nullptr, 16));
        rest = (*it)[0].second;
    }
    decoded.append(rest, s.cend());
    s = decoded;
    // "&amp;" comes last, so "&amp;lt;" becomes "&lt;" rather than "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += std::strlen(to))
            s.replace(at, std::strlen(from), to);
    return s;
}

// A cell of the sheet: its value, whether it is a number, and its style.
struct SheetCell {
    std::string value;
    // The flag is true when the cell has no t= attribute, since the sheet leaves untyped only the
    // cells that hold numbers.
    bool number = false;
    bool styled = false;
};
using Sheet = std::map<std::string, SheetCell>; // by reference, "B2"

Sheet ReadSheet(const std::string& xml) {
    Sheet sheet;
    // The first group is the reference. The second group holds the remaining attributes, which
    // excludes r= because that was matched before it. A self-closing cell leaves the fourth group
    // empty, so its value stays empty.
    static const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"([^>]*?)(/>|>([\s\S]*?)</c>))re");
    // The value is taken from the first <v> or, for inline text, the first <t>.
    static const std::regex value(R"re(<v>([\s\S]*?)</v>|<t[^>]*>([\s\S]*?)</t>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator(); ++it) {
        SheetCell c;
        const std::string attributes = (*it)[2];
        const std::string body = (*it)[4];
        // The leading space keeps these searches off attribute names that merely end in t or s.
        c.number = attributes.find(" t=") == std::string::npos;
        c.styled = attributes.find(" s=") != std::string::npos;
        std::smatch v;
        if (std::regex_search(body, v, value)) c.value = XmlText(v[1].matched ? v[1].str() : v[2].str());
        // A reference that appears twice keeps the cell read last.
        sheet[(*it)[1]] = c;
    }
    return sheet;
}

// Awkward values of a list: separators, quotes, line breaks, umlauts, leading zeros, decimals.
struct Specimen {
    std::string species, locality;
    double latitude;
    int altitude;
};
// Each row carries a trap. The first has a comma and quotes, the second an LF, the third an umlaut
// and a leading-zero text. The fourth has CR LF and a semicolon, and the fifth a text that looks
// like a number.
const Specimen kSpecimens[] = {
    {"Abrus", "Farm \"Ost\", Nähe Fluss", -22.5, 1200},
    {"Acacia", "Line one\nline two", 17.125, -3},
    {"Bäume", "007", 0.1, 0},
    {"Cassia", "a\r\nb; c", -0.0001, 40},
    {"Dalbergia", "12", 45, 7},
};

// The fixture builds a database with the five specimens, then opens it through the document. The
// list tests export from that set and compare the file with Expected().
class ListFilesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        CDatabase db;
        db.Open(path);
        for (const auto& s : kSpecimens) {
            AddSpecimen(db, s.species, s.locality);
            // The update targets the row with the highest ID, which is the specimen AddSpecimen
            // has just added.
            db.Execute("UPDATE [Collections] SET [Latitude]=" + DoubleLiteral(s.latitude) + ", [Altitude]=" +
                       std::to_string(s.altitude) + " WHERE [ID]=(SELECT max([ID]) FROM [Collections])");
        }
        db.Close();
        set = &doc.CollectionsSet(path);
    }
    static std::string DoubleLiteral(double d) {
        std::ostringstream s;
        // The classic locale keeps the SQL literal with a point under a German locale. Precision
        // 17 round-trips a double: 0.1 is written as 0.10000000000000001 and reads back as the
        // same value.
        s.imbue(std::locale::classic());
        s.precision(17);
        s << d;
        return s.str();
    }
    // Lists Species name, Locality, Latitude and Altitude of every record into the file.
    bool ListInto(const std::string& file) {
        // The queued callback answers the fields dialog. It replaces the rows with the four fields
        // in the order the file's columns should follow, and turns preview off.
        port.dialogs.push_back([](CDialogModel& m) {
            auto& d = dynamic_cast<CListFieldsDialogModel&>(m);
            d.rows.clear();
            for (const char* f : {"SpeciesName", "Locality", "Latitude", "Altitude"})
                d.rows.push_back({0, Index(f), false});
            d.preview = false;
            return true;
        });
        // The queued path answers the file dialog that the command opens next.
        port.files.push_back(file);
        return ListSelectedFieldsCommand({port, settings, &doc, nullptr}, *set);
    }
    // Returns the field's position among the Collections descriptors, or -1 when no field has that
    // plain name.
    static int Index(const std::string& plain) {
        CScriptedInteractionNC quiet;
        std::vector<CFieldDescriptor> rows;
        FieldDescriptors(quiet, "Collections", 1, rows);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].PlainName() == plain) return static_cast<int>(i);
        return -1;
    }
    // The header row comes first, then one row per specimen. Latitudes are given in their shortest
    // point form, because the CSV is compared as text.
    static Records Expected() {
        Records r{{"Species name", "Locality", "Latitude", "Altitude"}};
        const char* latitudes[] = {"-22.5", "17.125", "0.1", "-0.0001", "45"};
        size_t i = 0;
        for (const auto& s : kSpecimens)
            r.push_back({s.species, s.locality, latitudes[i++], std::to_string(s.altitude)});
        return r;
    }
    void CsvReadsBack() {
        const std::string file = PathOf("list.csv");
        ASSERT_TRUE(ListInto(file)) << port.LastText();
        EXPECT_EQ(port.LastText(), "Exported 5 records to " + file);
        const std::string bytes = ReadBytes(file);
        // Exactly 41 bytes are compared: the 39-character header plus CR LF. Any byte order mark
        // before the header would therefore fail this check.
        EXPECT_EQ(bytes.substr(0, 41), "Species name,Locality,Latitude,Altitude\r\n");
        EXPECT_EQ(ParseCsv(bytes), Expected());
    }
    void XlsxReadsBack() {
        const std::string file = PathOf("list.xlsx");
        ASSERT_TRUE(ListInto(file)) << port.LastText();
        EXPECT_EQ(port.LastText(), "Exported 5 records to " + file);
        const std::string xml = ZipEntry(file, "xl/worksheets/sheet1.xml");
        ASSERT_FALSE(xml.empty());
        // The header row stays in view while the list scrolls.
        EXPECT_NE(xml.find(R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>)"),
                  std::string::npos)
            << xml.substr(0, 800);
        // The header row's style must be bold.
        EXPECT_NE(ZipEntry(file, "xl/styles.xml").find("<b/>"), std::string::npos);
        const Sheet sheet = ReadSheet(xml);
        const Records expected = Expected();
        const char* columns = "ABCD";
        for (size_t r = 0; r < expected.size(); ++r)
            for (size_t c = 0; c < 4; ++c) {
                // Row r of the expected records is sheet row r + 1. For example, r = 0 with c = 2
                // gives "C1".
                const std::string ref = columns[c] + std::to_string(r + 1);
                SCOPED_TRACE(ref);
                ASSERT_TRUE(sheet.count(ref));
                const SheetCell& cell = sheet.at(ref);
                // Species name and Locality are text fields: "007" and "12" stay texts.
                const bool number = r > 0 && c >= 2;
                EXPECT_EQ(cell.number, number);
                EXPECT_EQ(cell.styled, r == 0); // the bold header
                if (number)
                    EXPECT_EQ(NumberIn(cell.value), NumberIn(expected[r][c])) << cell.value;
                else
                    EXPECT_EQ(cell.value, expected[r][c]);
            }
    }

    // This is the database file that SetUp created and that the commands below receive.
    std::string path;
    CNerivoCollectionsDoc doc;
    // Points at the set the document returned for the path in SetUp.
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
};

} // namespace

TEST_F(ListFilesTest, CsvReadsBackExactly) {
    CsvReadsBack();
}

TEST_F(ListFilesTest, XlsxHoldsNumbersAsNumbersAndTextsAsTexts) {
    XlsxReadsBack();
}

// Under a locale with a decimal comma (run by its own ctest entry, where the locale exists).
TEST_F(ListFilesTest, UnderAGermanLocaleNumbersKeepTheirPoint) {
    GermanLocale german;
    if (!german.ok) {
        // With this variable set, a missing locale fails the test instead of skipping it, so a run
        // that needs the German case cannot pass silently.
        if (std::getenv("NC_REQUIRE_DE_LOCALE")) FAIL() << "the locale de_DE.UTF-8 cannot be set";
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    }
    CsvReadsBack();
    XlsxReadsBack();
    // The workbook's numbers are written with a point.
    const std::string xml = ZipEntry(PathOf("list.xlsx"), "xl/worksheets/sheet1.xml");
    // Finding "-22.5" rather than "-22,5" shows the workbook's own number text is independent of
    // the locale.
    EXPECT_NE(xml.find("<v>-22.5</v>"), std::string::npos);
    EXPECT_NE(xml.find("<v>17.125</v>"), std::string::npos);
}

TEST_F(ListFilesTest, ThePreviewExportsInTheTypeTheNameAsksFor) {
    CTableau t;
    LayOutListCell(t, 0, 0, 0, 100, "Species name");
    LayOutListCell(t, 0, 1, 100, 100, "Number");
    LayOutListCell(t, 1, 0, 0, 100, "Abrus, \"red\"");
    LayOutListCell(t, 1, 1, 100, 100, "007");
    LayOutListCell(t, 2, 0, 0, 100, "Acacia");
    LayOutListCell(t, 2, 1, 100, 100, "2.5");
    CPreviewTableNC table;
    // The table gets two columns and three rows, matching the cells laid out above.
    table.Assign(t, 2, 3);

    port.files.push_back(PathOf("preview.csv"));
    // At this first request, the offered types still put Text first.
    ASSERT_TRUE(ExportPreviewCommand(port, settings, path, table)) << port.LastText();
    // The empty first line of a list is no record here: the header comes first.
    EXPECT_EQ(ReadBytes(PathOf("preview.csv")),
              "Species name,Number\r\n\"Abrus, \"\"red\"\"\",007\r\nAcacia,2.5\r\n");
    // Every type is offered, the one chosen last first.
    EXPECT_EQ(port.fileRequests.back().filter,
              "Text files (*.txt);;Comma-separated values (*.csv);;Excel workbooks (*.xlsx)");
    port.files.push_back(PathOf("preview.xlsx"));
    ASSERT_TRUE(ExportPreviewCommand(port, settings, path, table));
    EXPECT_EQ(port.fileRequests.back().filter,
              "Comma-separated values (*.csv);;Text files (*.txt);;Excel workbooks (*.xlsx)");
    // Having chosen a .csv last time, the dialog now proposes that extension.
    EXPECT_EQ(port.fileRequests.back().defaultExtension, "csv");
    // Without field types the plain numbers are numbers, "007" a text.
    const Sheet sheet = ReadSheet(ZipEntry(PathOf("preview.xlsx"), "xl/worksheets/sheet1.xml"));
    // Six cells means three rows by two columns, with no empty leading record.
    ASSERT_EQ(sheet.size(), 6u);
    EXPECT_FALSE(sheet.at("B2").number);
    EXPECT_EQ(sheet.at("B2").value, "007");
    // "2.5" passes PlainNumber, so it is stored as a number. "007" fails it and stays text.
    EXPECT_TRUE(sheet.at("B3").number);
    EXPECT_EQ(sheet.at("B3").value, "2.5");
    EXPECT_EQ(sheet.at("A2").value, "Abrus, \"red\"");
}

TEST_F(ListFilesTest, AStoppedExportLeavesNoFile) {
    CTableau t;
    for (int r = 0; r < 50; ++r)
        LayOutListCell(t, r, 0, 0, 100, "Row " + std::to_string(r));
    CPreviewTableNC table;
    table.Assign(t, 1, 50);
    for (const char* name : {"stopped.csv", "stopped.xlsx"}) {
        SCOPED_TRACE(name);
        // Progress is stopped at step 10 of the 50 rows, for each format in turn.
        port.stopAtStep = 10;
        port.files.push_back(PathOf(name));
        EXPECT_FALSE(ExportPreviewCommand(port, settings, path, table));
        EXPECT_EQ(port.LastText(), "Stopped: the file was not written.");
        // The partly written file must be gone, not just left incomplete.
        EXPECT_FALSE(std::filesystem::exists(PathOf(name)));
        EXPECT_EQ(port.progressStarts.back().total, 50);
    }
}

TEST_F(ListFilesTest, AFileThatCannotBeMadeIsSaid) {
    const std::string nowhere = PathOf("no/such/folder/list.xlsx");
    std::string error;
    // The workbook's open call may succeed even without a folder, since the archive is only made
    // at Finish. The CSV open must fail at once, returning null and setting the error text.
    auto writer = OpenListFile(ListFileFormat::Xlsx, nowhere, {}, error);
    // The workbook is made when it is closed: the failure shows there at the latest.
    if (writer) {
        EXPECT_TRUE(writer->Row({"Name"}));
        EXPECT_FALSE(writer->Finish());
        EXPECT_FALSE(writer->Error().empty());
    }
    EXPECT_EQ(OpenListFile(ListFileFormat::Csv, PathOf("no/such/folder/list.csv"), {}, error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(ListFileFormats, ByTheNameOfTheFile) {
    // The extension decides the format regardless of case, and a dot in a folder name does not
    // count. ".xls", a bare "csv" and an empty name fall back to Text.
    const std::pair<const char*, ListFileFormat> cases[] = {
        {"list.csv", ListFileFormat::Csv},
        {"LIST.CSV", ListFileFormat::Csv},
        {"/a.b/list.xlsx", ListFileFormat::Xlsx},
        {"list.Xlsx", ListFileFormat::Xlsx},
        {"list.txt", ListFileFormat::Text},
        {"list.xls", ListFileFormat::Text},
        {"csv", ListFileFormat::Text},
        {"", ListFileFormat::Text},
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ(ListFileFormatOf(name), format) << name;
}

TEST(ListFileFormats, PlainNumbersOnly) {
    // Only the canonical form counts: an optional minus, no leading zero except "0" itself, and no
    // trailing fractional zero. Exponents, a plus sign, spaces, a comma, hex, inf, nan and the
    // 20-digit value are all rejected.
    const std::pair<const char*, bool> cases[] = {
        {"0", true},    {"12", true},    {"-22.5", true}, {"0.1", true},   {"1200", true},
        {"007", false}, {"1.50", false}, {"1e3", false},  {"+1", false},   {".5", false},
        {"5.", false},  {"1,5", false},  {" 1", false},   {"1 ", false},   {"-", false},
        {"", false},    {"inf", false},  {"nan", false},  {"0x10", false}, {"12345678901234567890", false},
    };
    for (const auto& [text, plain] : cases) {
        double v = 0;
        EXPECT_EQ(PlainNumber(text, v), plain) << text;
    }
    double v = 0;
    ASSERT_TRUE(PlainNumber("-22.5", v));
    EXPECT_EQ(v, -22.5);
}

TEST(PrintLayout, BandsHoldWholeSegmentsAndSliceOnlyTheTooLongOnes) {
    struct Case {
        std::vector<std::pair<int, int>> segments;
        int length;
        std::vector<CPrintBandNC> bands;
    };
    // In the first case, 0-16 and 16-32 fill 32 of 40 units, and 32-48 would reach 48, so it opens
    // a second band. In the second case, a band filled to exactly its length still holds its
    // segments.
    const Case cases[] = {
        {{{0, 16}, {16, 32}, {32, 48}}, 40, {{0, 32, false, false}, {32, 48, false, false}}},
        {{{0, 16}, {16, 32}}, 32, {{0, 32, false, false}}},
        // A segment longer than a band: sliced and each slice marked, the next one starts anew.
        {{{0, 16}, {16, 116}, {116, 132}},
         40,
         {{0, 16, false, false},
          {16, 56, false, true},
          {56, 96, true, true},
          {96, 116, true, false},
          {116, 132, false, false}}},
        // Empty segments take no room.
        {{{0, 0}, {0, 16}, {16, 16}}, 40, {{0, 16, false, false}}},
        {{}, 40, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintBands(c.segments, c.length), c.bands);
}

TEST(PrintLayout, HeaderOnEveryPageAndRowsWhole) {
    CTableau t;
    LayOutListCell(t, 0, 0, 0, 300, "Species name");
    LayOutListCell(t, 0, 1, 300, 300, "Locality");
    for (int r = 1; r < 100; ++r) {
        LayOutListCell(t, r, 0, 0, 300, "Abrus");
        LayOutListCell(t, r, 1, 300, 300, "Kuiseb");
    }
    CPreviewTableNC table;
    table.Assign(t, 2, 100);
    // A page of 400 units across and 24 + 16 + 10 rows of 16 units (and a little) down.
    const CPrintLayoutNC layout = LayOutPrint(table, 400, kPrintFooterHeight + 16 + 10 * 16 + 5);
    EXPECT_EQ(layout.headerTop, 0);
    EXPECT_EQ(layout.headerBottom, 16);
    ASSERT_EQ(layout.down.size(), 10u); // 99 records, ten a page
    for (size_t i = 0; i < layout.down.size(); ++i) {
        // The 99 records end at 16 + 99 * 16 = 1600, so the tenth band, 1456-1600, holds nine
        // rows.
        EXPECT_EQ(layout.down[i].from, 16 + 160 * static_cast<int>(i));
        EXPECT_EQ(layout.down[i].to, std::min(16 + 160 * static_cast<int>(i + 1), 1600));
    }
    // Columns whole: one a page.
    EXPECT_EQ(layout.across, (std::vector<CPrintBandNC>{{0, 300, false, false}, {300, 600, false, false}}));
    // Ten bands down times two across gives 20 pages.
    EXPECT_EQ(layout.Pages(), 20);
    EXPECT_EQ(PageFooterText(3, 20), "Page 3 of 20");
}

TEST(PrintLayout, ARowTallerThanAPageIsSlicedNotLost) {
    CTableau t;
    LayOutListCell(t, 0, 0, 0, 100, "Notes");
    LayOutListCell(t, 1, 0, 0, 100, "short");
    t.SetText(2, 0, "a long note");
    t.SetRect(2, 0, {0, 32, 100, 32 + 500});
    t.SetText(3, 0, "after");
    t.SetRect(3, 0, {0, 532, 100, 548});
    CPreviewTableNC table;
    table.Assign(t, 1, 4);
    const CPrintLayoutNC layout = LayOutPrint(table, 400, kPrintFooterHeight + 16 + 200);
    // The 500-unit note is cut into 200, 200 and 100 units. "after" still starts a band of its
    // own, even though it would fit into the last 100-unit slice.
    EXPECT_EQ(layout.down, (std::vector<CPrintBandNC>{{16, 32, false, false},
                                                      {32, 232, false, true},
                                                      {232, 432, true, true},
                                                      {432, 532, true, false},
                                                      {532, 548, false, false}}));
}

TEST_F(ListFilesTest, TheListWindowExportsWhatItShowsInItsOrder) {
    // The filter drops Acacia, at -3. Sorting by Latitude descending orders the four rest as 45,
    // 0.1, -0.0001, -22.5, which is the order both expected files show.
    set->SetFilter("[Altitude]>=0");
    set->SetSort("[Latitude] DESC");
    set->Requery();
    struct Case {
        const char* file;
        std::string expected;
    };
    const Case cases[] = {
        {"shown.csv", "Locality,Species name,Latitude\r\n12,Dalbergia,45\r\n007,Bäume,0.1\r\n"
                      "\"a\r\nb; c\",Cassia,-0.0001\r\n"
                      "\"Farm \"\"Ost\"\", Nähe Fluss\",Abrus,-22.5\r\n"},
        // The program's own text: an empty first line, values with ";", a quote or a line break
        // in quotes, so that the CSV import reads them back unchanged.
        {"shown.txt", ";;;\nLocality;Species name;Latitude;\n12;Dalbergia;45;\n007;Bäume;0.1;\n"
                      "\"a\r\nb; c\";Cassia;-0.0001;\n\"Farm \"\"Ost\"\", Nähe Fluss\";Abrus;-22.5;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        port.files.push_back(PathOf(c.file));
        ASSERT_TRUE(ExportShownRecordsCommand({port, settings, &doc, nullptr}, *set,
                                              {"[Locality]", "[SpeciesName]", "[Latitude]"}))
            << port.LastText();
        EXPECT_EQ(ReadBytes(PathOf(c.file)), c.expected);
        EXPECT_EQ(port.LastText(), "Exported 4 records to " + PathOf(c.file));
    }
    // The file chosen last is offered next time, its type first.
    EXPECT_EQ(settings.GetText("ExportListCCollectionsSet", "FileName", ""), PathOf("shown.txt"));
    // The very first request in this test already lists CSV first.
    EXPECT_EQ(port.fileRequests.front().filter,
              "Comma-separated values (*.csv);;Text files (*.txt);;Excel workbooks (*.xlsx)");
}
