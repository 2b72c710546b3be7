// Labels drawn into PDF files and read back with the tools a user has: the text of each label
// (pdftotext), the pages (pdfinfo), the fonts of the names (pdffonts) and the barcodes, read from
// the page rendered at 300 dpi (pdftoppm, zbarimg).
#include "TestSupport.h"
#include "core/labels/LabelRunNC.h"
#include "render/LabelOutputNC.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <gmock/gmock.h>
#include <set>
#include <sstream>

namespace nc::test {
namespace {

using ::testing::HasSubstr;

// Standard output of a shell command.
std::string Output(const std::string& command) {
    // Reads the command's standard output in blocks of up to 4096 bytes until fread returns 0. A
    // command that cannot be started gives an empty string, and pclose's exit status is not looked
    // at, so a failing tool only shows up as output that is missing or short.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (const size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// Encloses the path in single quotes so that the shell keeps a path with blanks in it as one word.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

int Pages(const std::string& pdf) {
    const std::string info = Output("pdfinfo " + Quoted(pdf));
    const auto at = info.find("Pages:");
    // Skips the 6 characters of "Pages:", and std::stoi passes over the blanks that follow, so
    // "Pages:           2" gives 2. If the label is absent, as when pdfinfo reports an error on
    // stderr and prints nothing on stdout, the result is -1.
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Every text of the PDF with its blanks and line ends made one blank, so that a label's text can
// be found whichever line it broke on.
std::string Text(const std::string& pdf) {
    // -raw keeps the text in the order of the content stream, and "-" sends it to standard output
    // instead of a .txt file.
    std::string text = Output("pdftotext -raw " + Quoted(pdf) + " -");
    std::string flat;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\f';
        // A blank is dropped when the text so far is empty or already ends in a blank. Runs of
        // blanks therefore collapse, no blank leads the text, and "Leg. J.\nSmith" becomes "Leg.
        // J. Smith". The form feed between pages counts as a blank; a tab does not.
        if (blank && (flat.empty() || flat.back() == ' ')) continue;
        flat += blank ? ' ' : c;
    }
    return flat;
}

// What zbarimg reads from the pages at 300 dpi: "CODE-128:B 1001", "QR-Code:urn:...". zbar reports
// two linear symbols of the same data on one page as one, so the values are counted once each.
std::set<std::string> Barcodes(const std::string& pdf, const std::string& dir) {
    // pdftoppm writes one PNG per page, with names starting "page". The glob in the next command
    // sits outside the quotes, so the shell expands it to all of them.
    Output("pdftoppm -r 300 -png " + Quoted(pdf) + " " + Quoted(dir + "/page"));
    std::set<std::string> codes;
    std::istringstream lines(
        Output("zbarimg -q -Sdisable -Scode128.enable -Sqrcode.enable " + Quoted(dir) + "/page*.png"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) codes.insert(line);
    return codes;
}

class LabelPdfTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Each test starts from a new database, opened writable and not exclusive.
        db.Open(NewDatabase(), {.exclusive = false, .readOnly = false});
    }

    // A record with every field a label shows; i makes its values its own.
    int64_t AddRecord(int i, const std::string& species = "Rosa canina L.") {
        // The locality, collection number, HerbarID and OccurrenceID all depend on i. For i = 3
        // they are "Mont Ventoux 3", 1003, "B 103" and "urn:uuid:0000-3". The date '19990307' and
        // determination date '200105' are the ones the first test expects as "7 March 1999" and
        // "May 2001".
        const int64_t id = AddSpecimen(db, species, "Mont Ventoux " + std::to_string(i));
        const std::string n = std::to_string(i);
        db.Execute("UPDATE [Collections] SET [Family]='Rosaceae',[Collector_Observer]='J. Smith',"
                   "[CollectionNumber]='" +
                   std::to_string(1000 + i) +
                   "',[Date]='19990307',[Latitude]=44.1739,"
                   "[Longitude]=5.2786,[Altitude]=1900,[Country]='France',[StateProvince]='Provence',"
                   "[Habitat]='limestone scree',[Determiner]='A. Jones',[DeterminationDate]='200105',"
                   "[HerbarID]='B 10" +
                   n +
                   "',[HerbarLocation]='Herbarium Berolinense',"
                   "[OccurrenceID]='urn:uuid:0000-" +
                   n + "' WHERE [ID]=" + std::to_string(id));
        return id;
    }

    COutcomeNC Write(const std::string& templateName, const CLabelRunOptionsNC& options,
                     const std::string& pdf) {
        const auto read = LoadLabelTemplate(templateName);
        EXPECT_TRUE(read.labelTemplate) << read.Message();
        // The counts of the run are written into the stats member, which the tests read after each
        // call.
        return WriteLabelPdf(port, db, *read.labelTemplate, options, pdf, stats);
    }

    CDatabase db;
    CLabelRunStatsNC stats;
};

TEST_F(LabelPdfTest, EachBuiltInTemplateReadsBackWithItsTextPagesAndBarcodes) {
    constexpr int kRecords = 5;
    for (int i = 1; i <= kRecords; ++i)
        AddRecord(i);
    // With perDuplicates, record 2 is printed on two sheets, so the 5 records give 6 labels.
    db.Execute("UPDATE [Collections] SET [Duplicates]=2 WHERE [ID]=2");
    // texts must appear somewhere in the PDF. own followed by each record's number must appear for
    // each of the 5 records. The coordinate text is the latitude 44.1739 in degrees, minutes and
    // seconds: 0.1739 × 60 = 10.434 minutes, and 0.434 × 60 ≈ 26 seconds.
    const struct {
        const char* name;
        int perPage;
        std::vector<std::string> texts; // in each record's label
        const char* own;                // what each record's label holds of its own, before its number
        bool code128, qr;
    } templates[] = {
        {"herbarium-a4",
         4,
         {"Flora of France, Provence", "ROSACEAE", "Rosa canina L.", "Mont Ventoux",
          "44\xC2\xB0"
          "10\xE2\x80\xB2"
          "26\xE2\x80\xB3N",
          "(44.1739, 5.2786)", "1900 m", "Leg. J. Smith 100", "7 March 1999", "Det. A. Jones, May 2001"},
         "Mont Ventoux ",
         true,
         false},
        {"herbarium-letter",
         4,
         {"Flora of France, Provence", "Rosa canina L.", "7 March 1999"},
         "Mont Ventoux ",
         true,
         false},
        {"packet",
         10,
         {"ROSACEAE", "Rosa canina L.", "limestone scree", "Leg. J. Smith 100", "B 10"},
         "Mont Ventoux ",
         false,
         false},
        {"determination",
         16,
         {"Rosa canina L.", "Det. A. Jones, May 2001", "Herb. Herbarium Berolinense, B 10"},
         "B 10",
         false,
         false},
        {"barcode", 18, {"Rosa canina L."}, "B 10", true, true},
    };
    for (const auto& t : templates) {
        SCOPED_TRACE(t.name);
        const std::string pdf = PathOf(std::string(t.name) + ".pdf");
        CLabelRunOptionsNC options;
        options.perDuplicates = true; // six labels: record 2 has two sheets
        ASSERT_TRUE(Write(t.name, options, pdf).IsDone());
        EXPECT_EQ(stats.labels, 6);
        EXPECT_EQ(stats.records, kRecords);
        EXPECT_TRUE(stats.cutIds.empty());
        // This is the page count rounded up: herbarium-a4 gives (6 + 3) / 4 = 2 pages, and barcode
        // gives (6 + 17) / 18 = 1 page.
        EXPECT_EQ(Pages(pdf), (6 + t.perPage - 1) / t.perPage);
        const std::string text = Text(pdf);
        for (const auto& want : t.texts)
            EXPECT_THAT(text, HasSubstr(want));
        for (int i = 1; i <= kRecords; ++i)
            EXPECT_THAT(text, HasSubstr(t.own + std::to_string(i)));
        // The two labels of record 2 carry the same codes, and the set holds each value once,
        // matching how Barcodes counts them.
        std::set<std::string> want;
        for (int i = 1; i <= kRecords; ++i) {
            if (t.code128) want.insert("CODE-128:B 10" + std::to_string(i));
            if (t.qr) want.insert("QR-Code:urn:uuid:0000-" + std::to_string(i));
        }
        // Each template gets its own PNG directory, so the page*.png glob never picks up pages
        // rendered for an earlier template.
        const std::string pages = PathOf(std::string("png-") + t.name);
        std::filesystem::create_directories(pages);
        EXPECT_EQ(Barcodes(pdf, pages), want);
    }
}

TEST_F(LabelPdfTest, PagesFollowTheCopiesAndTheStartPlace) {
    for (int i = 1; i <= 3; ++i)
        AddRecord(i);
    // start is the place on the first page where the first label goes. On a 4-label page, start 3
    // puts 2 labels on page 1 and 1 on page 2. Three copies from start 4 give 9 labels: 1 on page
    // 1, then 4 and 4 on pages 2 and 3.
    const struct {
        bool perDuplicates;
        int copies, start;
        int labels, pages;
    } cases[] = {
        {false, 1, 1, 3, 1}, {false, 2, 1, 6, 2}, {false, 1, 3, 3, 2},
        {false, 1, 4, 3, 2}, {false, 3, 4, 9, 3}, {true, 1, 1, 3, 1},
    };
    for (const auto& c : cases) {
        CLabelRunOptionsNC options;
        options.perDuplicates = c.perDuplicates;
        options.copies = c.copies;
        options.start = c.start;
        // Every case writes the same path, and each run replaces the previous file.
        const std::string pdf = PathOf("run.pdf");
        ASSERT_TRUE(Write("herbarium-a4", options, pdf).IsDone());
        EXPECT_EQ(stats.labels, c.labels) << c.copies << " copies from " << c.start;
        EXPECT_EQ(Pages(pdf), c.pages) << c.copies << " copies from " << c.start;
    }
}

TEST_F(LabelPdfTest, TheNameIsSetInItalics) {
    // The only italic text of the sheet label is the name: an upright name leaves no italic face.
    const auto italicFaces = [&](const std::string& species) {
        // The table is emptied first, so the sheet holds the one record and only its name decides
        // whether an italic face is used.
        db.Execute("DELETE FROM [Collections]");
        AddRecord(1, species);
        const std::string pdf = PathOf("name.pdf");
        EXPECT_TRUE(Write("herbarium-a4", {}, pdf).IsDone());
        std::string faces;
        std::istringstream lines(Output("pdffonts " + Quoted(pdf)));
        for (std::string line; std::getline(lines, line);)
            if (line.find("Italic") != std::string::npos || line.find("Oblique") != std::string::npos)
                faces += line.substr(0, line.find(' ')) + " ";
        return faces;
    };
    EXPECT_THAT(italicFaces("Rosa canina L."), HasSubstr("DejaVuSerif-Italic"));
    EXPECT_EQ(italicFaces("unknown"), "");
}

TEST_F(LabelPdfTest, TextThatDoesNotFitIsCutAndItsRecordNamed) {
    const int64_t a = AddRecord(1);
    const int64_t b = AddRecord(2);
    std::string longHabitat;
    // 80 repeats of the 43-character phrase give a 3440-character habitat, far more than a label
    // can hold. Record a keeps the short habitat and must not be listed.
    for (int i = 0; i < 80; ++i)
        longHabitat += "open limestone scree with scattered shrubs ";
    db.Execute("UPDATE [Collections] SET [Habitat]='" + longHabitat + "' WHERE [ID]=" + std::to_string(b));
    const std::string pdf = PathOf("cut.pdf");
    ASSERT_TRUE(Write("herbarium-a4", {}, pdf).IsDone());
    EXPECT_EQ(stats.cutIds, (std::vector<int64_t>{b}));
    // "\xE2\x80\xA6" is the horizontal ellipsis in UTF-8, which marks where the habitat was cut.
    EXPECT_THAT(Text(pdf), HasSubstr("\xE2\x80\xA6"));
    EXPECT_THAT(CutLabelsQuestion(stats.cutIds),
                HasSubstr("1 label has text that does not fit: ID " + std::to_string(b) + "."));

    const auto read = LoadLabelTemplate("herbarium-a4");
    ASSERT_TRUE(read.labelTemplate);
    // The check before printing finds the same record, measured as the PDF writes.
    QBuffer sink;
    QPdfWriter writer(&sink);
    // The writer writes into the memory buffer, so nothing goes to disk. It is given to
    // FindCutLabels together with the default options ({}) and the same template.
    writer.setResolution(1200);
    std::vector<int64_t> ids;
    ASSERT_TRUE(FindCutLabels(port, db, *read.labelTemplate, {}, writer, ids).IsDone());
    EXPECT_EQ(ids, (std::vector<int64_t>{b}));
    (void)a;
}

TEST_F(LabelPdfTest, AStoppedRunLeavesNoFile) {
    for (int i = 1; i <= 10; ++i)
        AddRecord(i);
    const std::string pdf = PathOf("stopped.pdf");
    // The port stops the run at its fifth step, before all 10 records are written. Neither the PDF
    // nor its ".part" file may be left behind.
    port.stopAtStep = 5;
    EXPECT_EQ(Write("herbarium-a4", {}, pdf).kind, OutcomeKind::Stopped);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_FALSE(std::filesystem::exists(pdf + ".part"));
    // An older file of that name stays as it was.
    std::ofstream(pdf) << "older";
    // The first run filled the port's progress list. It is emptied so the second run, which still
    // stops at step 5, starts from nothing.
    port.progressDone.clear();
    EXPECT_EQ(Write("herbarium-a4", {}, pdf).kind, OutcomeKind::Stopped);
    std::ifstream in(pdf);
    std::string older;
    in >> older;
    EXPECT_EQ(older, "older");
}

TEST_F(LabelPdfTest, AnEmptyFilterWritesNothing) {
    AddRecord(1);
    CLabelRunOptionsNC options;
    // "[ID]<0" matches no record, so the run ends as Empty and no file is created.
    options.filter = "[ID]<0";
    const std::string pdf = PathOf("empty.pdf");
    EXPECT_EQ(Write("herbarium-a4", options, pdf).kind, OutcomeKind::Empty);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

} // namespace
} // namespace nc::test

int main(int argc, char** argv) {
    // The platform is set before QGuiApplication is built, so Qt needs no display. The application
    // object must exist before the label code draws into a QPdfWriter.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
