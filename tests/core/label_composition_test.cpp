// The composition of a label: botanical typography of names, values written as curators write
// them, no stray separators around empty fields, and the run's copies, order and places.
#include "TestSupport.h"
#include "core/labels/LabelRunNC.h"

#include <clocale>
#include <gmock/gmock.h>

namespace nc::test {
namespace {

// "[Rosa canina] var. [dumalis] (Bechst.) Dumort.": italic runs in brackets.
std::string Marked(const std::vector<CTextRunNC>& runs) {
    // Builds the text of the runs, with each italic run's text in square brackets and plain runs
    // as they are.
    std::string s;
    for (const auto& r : runs) {
        if (!r.italic) {
            s += r.text;
            continue;
        }
        // The blank after an italic word belongs to its run; keep it outside the brackets.
        std::string t = r.text;
        // The empty check keeps back() off an empty run; the italic run "Rosa canina " becomes
        // "[Rosa canina] ".
        const bool blank = !t.empty() && t.back() == ' ';
        if (blank) t.pop_back();
        s += "[" + t + "]" + (blank ? " " : "");
    }
    return s;
}

// Genus and epithets go italic; authors, rank words such as var., subsp., f., cf., aff. and sp.,
// and the ex between authors stay plain. A spaced x between genus and epithet becomes the same
// two-byte sign written before piperita in the next case; extra blanks collapse; a name of no
// recognised form, and an empty one, come back unmarked.
TEST(LabelNames, ItalicsOnTheNameWordsOnly) {
    const struct {
        const char* name;
        const char* marked;
    } cases[] = {
        {"Rosa canina", "[Rosa canina]"},
        {"Rosa canina L.", "[Rosa canina] L."},
        {"Rosa canina var. dumalis (Bechst.) Dumort.", "[Rosa canina] var. [dumalis] (Bechst.) Dumort."},
        {"Quercus robur L. subsp. pedunculata (Ehrh.) Schwarz",
         "[Quercus robur] L. subsp. [pedunculata] (Ehrh.) Schwarz"},
        {"Carex cf. flava", "[Carex] cf. [flava]"},
        {"Carex aff. flava", "[Carex] aff. [flava]"},
        {"Salix alba f. vitellina", "[Salix alba] f. [vitellina]"},
        {"Mentha x piperita L.", "[Mentha] \xC3\x97 [piperita] L."},
        {"Mentha \xC3\x97piperita L.", "[Mentha] \xC3\x97[piperita] L."},
        {"\xC3\x97"
         "Cupressocyparis leylandii",
         "\xC3\x97[Cupressocyparis leylandii]"},
        {"Hieracium sp.", "[Hieracium] sp."},
        {"Arabis hirsuta (L.) Scop. var. glaberrima Wahlenb.",
         "[Arabis hirsuta] (L.) Scop. var. [glaberrima] Wahlenb."},
        {"Viola riviniana Rchb. ex DC.", "[Viola riviniana] Rchb. ex DC."},
        {"unknown", "unknown"},
        {"  Rosa   canina  ", "[Rosa canina]"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Marked(ScientificNameRuns(c.name)), c.marked) << c.name;
}

// Eight digits give day, month and year; six digits or a zero day give month and year; a zero
// month gives the year alone. Impossible values such as a 29th of February outside a leap year,
// month 13 or a day without a month come back unchanged, as does free text.
TEST(LabelValues, WrittenAsCuratorsWriteThem) {
    const struct {
        const char* what;
        std::string got, want;
    } cases[] = {
        {"day", WrittenDate("19990307"), "7 March 1999"},
        {"month", WrittenDate("199903"), "March 1999"},
        {"open day", WrittenDate("19990300"), "March 1999"},
        {"year", WrittenDate("1999"), "1999"},
        {"open month", WrittenDate("19990000"), "1999"},
        {"leap day", WrittenDate("20000229"), "29 February 2000"},
        {"no leap day", WrittenDate("19990229"), "19990229"},
        {"month 13", WrittenDate("19991301"), "19991301"},
        {"day without month", WrittenDate("19990007"), "19990007"},
        {"text", WrittenDate("spring 1999"), "spring 1999"},
        {"empty date", WrittenDate(""), ""},
        {"north east", DegreesMinutesSeconds(51.5072, 0.1275),
         "51\xC2\xB0"
         "30\xE2\x80\xB2"
         "26\xE2\x80\xB3N 0\xC2\xB0"
         "07\xE2\x80\xB2"
         "39\xE2\x80\xB3"
         "E"},
        {"south west", DegreesMinutesSeconds(-33.9249, -18.4241),
         "33\xC2\xB0"
         "55\xE2\x80\xB2"
         "30\xE2\x80\xB3S 18\xC2\xB0"
         "25\xE2\x80\xB2"
         "27\xE2\x80\xB3W"},
        {"seconds carried", DegreesMinutesSeconds(10.99999, 20.5),
         "11\xC2\xB0"
         "00\xE2\x80\xB2"
         "00\xE2\x80\xB3N 20\xC2\xB0"
         "30\xE2\x80\xB2"
         "00\xE2\x80\xB3"
         "E"},
        {"no co-ordinates", DegreesMinutesSeconds(0, 0), ""},
        {"decimal", DecimalDegrees(-33.9249, 18.42), "-33.9249, 18.42"},
        {"decimal rounded", DecimalDegrees(1.0 / 3, -2.0 / 3), "0.33333, -0.66667"},
        {"altitude", AltitudeText("1250"), "1250 m"},
        {"altitude below sea", AltitudeText("-28"), "-28 m"},
        {"altitude zero", AltitudeText("0"), "0 m"},
        {"altitude unknown", AltitudeText("-999"), ""},
        {"altitude blank", AltitudeText(""), ""},
        {"collector and number", CollectorAndNumber("J. Smith", "1234"), "J. Smith 1234"},
        {"collector only", CollectorAndNumber(" J. Smith ", " "), "J. Smith s.n."},
        {"number only", CollectorAndNumber("", "1234"), "1234"},
        {"neither", CollectorAndNumber("", ""), ""},
    };
    // For 51.5072: 0.5072 × 60 = 30.432 minutes, 0.432 × 60 = 25.92, rounded to 26 seconds;
    // 10.99999 gives 59.9994 minutes, whose 59.964 seconds round to 60 and carry up to 11 degrees,
    // 00 minutes, 00 seconds. Minutes and seconds are padded to two digits, 0,0 counts as no
    // co-ordinates, decimals keep at most five places without trailing zeros, altitude -999 means
    // unknown, and a blank collection number gives s.n.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// Run by the ctest entry that makes the locale, with the others of its suite.
TEST(NumbersUnderAGermanLocale, LabelValuesKeepTheirPoint) {
    // std::setlocale may overwrite the string it returns on a later call, so the current name is
    // copied before switching.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // Where the locale is missing the test is skipped, unless NC_REQUIRE_DE_LOCALE is set in the
    // environment; then it fails instead.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        if (std::getenv("NC_REQUIRE_DE_LOCALE")) FAIL() << "the locale de_DE.UTF-8 cannot be set";
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    }
    const std::string text = DecimalDegrees(-33.9249, 18.42);
    // The locale is put back right after the one call that needs it, before the check is reported.
    std::setlocale(LC_ALL, saved.c_str());
    // Under this locale the decimal separator is a comma, so the expected point shows
    // DecimalDegrees does not follow the locale.
    EXPECT_EQ(text, "-33.9249, 18.42");
}

// Wraps the block list into a whole template with labels 100 by 60; a template that does not read
// fails the test with its message, and an empty template is returned.
CLabelTemplateNC TemplateOf(const std::string& blocks) {
    const auto read =
        ReadLabelTemplate(R"({"labels": {"width": 100, "height": 60}, "blocks": [)" + blocks + "]}");
    EXPECT_TRUE(read.labelTemplate) << read.Message();
    return read.labelTemplate.value_or(CLabelTemplateNC{});
}

// Starts every record from values that show nothing on a label: altitude -999, latitude and
// longitude 0, one duplicate; the given pairs are set after these and replace them.
CLabelRecordNC Record(std::initializer_list<std::pair<const char*, const char*>> values) {
    CLabelRecordNC r;
    r.Set("Altitude", "-999");
    r.Set("Latitude", "0");
    r.Set("Longitude", "0");
    r.Set("Duplicates", "1");
    for (const auto& [field, value] : values)
        r.Set(field, value);
    return r;
}

// Parts are joined with ", ", a prefix or suffix appears only with its field's value, and a field
// of blanks counts as empty, so the last only case gives "France." with no separator before it.
TEST(LabelBlocks, EmptyFieldsLeaveNoStraySeparators) {
    const std::string where = R"({"width": 90, "height": 20, "parts": [
        {"field": "CollectorAndNumber", "prefix": "Leg. "}, "Date", "Locality",
        {"field": "GridRef", "prefix": "grid "}, "Altitude", {"field": "Country", "suffix": "."}]})";
    const CLabelTemplateNC t = TemplateOf(where);
    const struct {
        const char* what;
        CLabelRecordNC record;
        const char* text;
    } cases[] = {
        {"all",
         Record({{"Collector_Observer", "J. Smith"},
                 {"CollectionNumber", "1234"},
                 {"Date", "19990307"},
                 {"Locality", "Mont Ventoux"},
                 {"GridRef", "E005N44AB"},
                 {"Altitude", "1900"},
                 {"Country", "France"}}),
         "Leg. J. Smith 1234, 7 March 1999, Mont Ventoux, grid E005N44AB, 1900 m, France."},
        {"none", Record({}), ""},
        {"first only", Record({{"Collector_Observer", "J. Smith"}}), "Leg. J. Smith s.n."},
        {"last only", Record({{"Country", "France"}}), "France."},
        {"middle only", Record({{"Locality", "Mont Ventoux"}}), "Mont Ventoux"},
        {"gaps", Record({{"Date", "1999"}, {"Altitude", "0"}}), "1999, 0 m"},
        {"blanks only", Record({{"Locality", "   "}, {"GridRef", " "}, {"Country", "France"}}), "France."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposeBlock(t.blocks[0], c.record).PlainText(), c.text) << c.what;
}

// The run initialisers read text, italic, bold, caps, as the blocks with one style each show; the
// caps run keeps its text as written and only PlainText shows it in capitals.
TEST(LabelBlocks, StylesOfTheParts) {
    const CLabelTemplateNC t = TemplateOf(R"(
        {"width": 90, "height": 10, "caps": true, "parts": ["Family"]},
        {"width": 90, "height": 10, "bold": true, "parts": ["ScientificName"]},
        {"width": 90, "height": 10, "italic": true, "parts": [{"field": "Habitat", "prefix": "Habitat: "}]},
        {"width": 90, "height": 10, "parts": ["Coordinates"]},
        {"width": 40, "height": 10, "barcode": "code128", "field": "HerbarID"},
        {"width": 40, "height": 10, "barcode": "qr", "field": "OccurrenceID"})");
    const CComposedLabelNC label = ComposeLabel(t, Record({{"ID", "17"},
                                                           {"Family", "Rosaceae"},
                                                           {"SpeciesName", "Rosa canina L."},
                                                           {"Habitat", "hedge"},
                                                           {"Latitude", "-33.9249"},
                                                           {"Longitude", "18.42"},
                                                           {"HerbarID", "B 100012345"},
                                                           {"OccurrenceID", "urn:uuid:1"}}));
    EXPECT_EQ(label.id, 17);
    ASSERT_EQ(label.blocks.size(), 6u);
    EXPECT_EQ(label.blocks[0].PlainText(), "ROSACEAE");
    EXPECT_EQ(label.blocks[0].runs, (std::vector<CTextRunNC>{{"Rosaceae", false, false, true}}));
    EXPECT_EQ(label.blocks[1].runs,
              (std::vector<CTextRunNC>{{"Rosa canina ", true, true, false}, {"L.", false, true, false}}));
    // The block's italic sets the text of the field, the words around it too.
    EXPECT_EQ(label.blocks[2].runs, (std::vector<CTextRunNC>{{"Habitat: hedge", true, false, false}}));
    // Co-ordinates are written both ways: 18.42 gives 25.2 minutes, 25 whole with 0.2 × 60 = 12
    // seconds, then the decimal form in parentheses.
    EXPECT_EQ(label.blocks[3].PlainText(), "33\xC2\xB0"
                                           "55\xE2\x80\xB2"
                                           "30\xE2\x80\xB3S 18\xC2\xB0"
                                           "25\xE2\x80\xB2"
                                           "12\xE2\x80\xB3"
                                           "E (-33.9249, 18.42)");
    // A barcode block takes its field's value as barcode data and carries no text runs.
    EXPECT_EQ(label.blocks[4].barcodeData, "B 100012345");
    EXPECT_TRUE(label.blocks[4].runs.empty());
    EXPECT_EQ(label.blocks[5].barcodeData, "urn:uuid:1");
}

TEST(LabelPlaces, StartCopiesAndPages) {
    // Four to a page, starting at the third place: labels 0..5 fill places 3, 4, then a new page.
    const struct {
        int64_t n;
        int start;
        CLabelPlaceNC place;
    } places[] = {
        {0, 1, {0, 0}}, {3, 1, {0, 3}}, {4, 1, {1, 0}}, {0, 3, {0, 2}},
        {1, 3, {0, 3}}, {2, 3, {1, 0}}, {5, 3, {1, 3}},
    };
    // LabelPlace gives page and place, both from 0, with start counted from 1: label 2 from start
    // 3 is the fifth place overall, so page 1, place 0.
    for (const auto& p : places)
        EXPECT_EQ(LabelPlace(p.n, p.start, 4), p.place) << p.n << " from " << p.start;
    const struct {
        int64_t labels;
        int start;
        int64_t pages;
    } pages[] = {{0, 1, 0}, {1, 1, 1}, {4, 1, 1}, {5, 1, 2},
                 {2, 4, 2}, {1, 4, 1}, {8, 1, 2}, {10000, 1, 2500}};
    // Pages are the labels plus the places skipped before start, divided by four and rounded up: 2
    // labels from place 4 make 5 places, so 2 pages; no labels make no pages.
    for (const auto& p : pages)
        EXPECT_EQ(LabelPageCount(p.labels, p.start, 4), p.pages) << p.labels << " from " << p.start;
}

class LabelRunTest : public TempDirTest {};

// Three records with differing duplicate counts and localities, so filter, sort and copies each
// show in the result.
TEST_F(LabelRunTest, RecordsOfTheFilterInTheSortOrderWithTheirCopies) {
    CDatabase db;
    db.Open(NewDatabase(), {.exclusive = false, .readOnly = false});
    const int64_t a = AddSpecimen(db, "Rosa canina", "B-place");
    const int64_t b = AddSpecimen(db, "Abies alba", "A-place");
    const int64_t c = AddSpecimen(db, "Salix alba", "C-place");
    db.Execute("UPDATE [Collections] SET [Duplicates]=3 WHERE [ID]=" + std::to_string(a));
    db.Execute("UPDATE [Collections] SET [Duplicates]=0 WHERE [ID]=" + std::to_string(b));
    db.Execute("UPDATE [Collections] SET [Duplicates]=2 WHERE [ID]=" + std::to_string(c));

    CLabelRunOptionsNC options;
    options.filter = "[Locality]<>'C-place'";
    options.sort = "[Locality]";
    // The filter drops C-place, and the sort by Locality puts A-place (b) before B-place (a).
    const CLabelCountNC count = CountLabels(db, options);
    EXPECT_EQ(count.records, 2);
    EXPECT_EQ(count.labels, 4); // 3 of Rosa, and one of Abies although it says 0
    std::vector<int64_t> ids;
    std::vector<int> copies;
    {
        CLabelRecordReaderNC reader(db, options);
        CLabelRecordNC r;
        while (reader.Next(r)) {
            ids.push_back(r.Id());
            copies.push_back(CopiesOf(r, options));
        }
    }
    EXPECT_EQ(ids, (std::vector<int64_t>{b, a}));
    EXPECT_EQ(copies, (std::vector<int>{1, 3}));

    // With perDuplicates off every record gets the fixed 2 copies, so the 3 records give 6 labels.
    options.perDuplicates = false;
    options.copies = 2;
    options.filter.clear();
    options.sort.clear();
    EXPECT_EQ(CountLabels(db, options).labels, 6);
    CLabelRecordReaderNC reader(db, options);
    CLabelRecordNC r;
    ASSERT_TRUE(reader.Next(r));
    EXPECT_EQ(r.Id(), a); // without a sort, the order the records were entered
    EXPECT_EQ(r.Value("SpeciesName"), "Rosa canina");
    // Value returns the stored text, -999 included, not the altitude as written on a label.
    EXPECT_EQ(r.Value("Altitude"), "-999");
    EXPECT_EQ(CopiesOf(r, options), 2);
}

// With perDuplicates on the copies are not checked, so 0 passes; otherwise copies must lie from 1
// to 999. For this template start 1 passes while 0 and 2 fail; an empty fault text means the
// options are accepted.
TEST(LabelRunOptions, CopiesAndStartAreChecked) {
    const CLabelTemplateNC t = TemplateOf(R"({"width": 90, "height": 10, "parts": ["Family"]})");
    const struct {
        bool perDuplicates;
        int copies, start;
        bool fine;
    } cases[] = {{true, 0, 1, true},      {false, 1, 1, true},   {false, 999, 1, true}, {false, 0, 1, false},
                 {false, 1000, 1, false}, {false, -1, 1, false}, {true, 1, 0, false},   {true, 1, 2, false}};
    for (const auto& c : cases) {
        CLabelRunOptionsNC o;
        o.perDuplicates = c.perDuplicates;
        o.copies = c.copies;
        o.start = c.start;
        EXPECT_EQ(LabelOptionsFault(o, t).empty(), c.fine) << c.copies << " copies from " << c.start;
    }
}

} // namespace
} // namespace nc::test
