/*
 * Checks the Darwin Core support from end to end: the eight-digit date field converted to and from
 * ISO event dates, names cut to their form without authorship, the export dialog's answers stored
 * and loaded, and archives exported, imported and refused. DarwinCoreTest opens a new database
 * with complete metadata. Add writes a Specimen to [Collections] with its work name, and Rows
 * reads the same kFields back as one text per record, so an export followed by an import into a
 * second database can be compared field by field. The scripted port supplies answers, stop steps,
 * dialogs and file choices, and it records the messages and progress passes the tests check.
 */
#include "TestSupport.h"
#include "ZipTestSupport.h"

#include "core/app/CCommandContextNC.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/darwincore/DarwinCoreNC.h"
#include "core/darwincore/DwcDatesNC.h"
#include "core/darwincore/DwcNamesNC.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CStatement.h"

#include <fstream>
#include <sstream>
#include <zip.h>

namespace nc::test {
namespace {

TEST(DarwinCoreDates, DateFieldToEventDate) {
    // Each case gives a date field, how it reads, and the event date it yields. A zero day stands
    // for a month only and 0000 for a year only, as do six and four digits. 19000229 is impossible
    // because 1900 is no leap year while 2000 is, year 0000 is impossible, and separators or seven
    // digits count as not standardised.
    struct Case {
        const char* date;
        EventDateRead read;
        const char* eventDate;
    } cases[] = {
        {"", EventDateRead::Empty, ""},
        {"19990307", EventDateRead::Ok, "1999-03-07"},
        {"19990300", EventDateRead::Ok, "1999-03"},
        {"19990000", EventDateRead::Ok, "1999"},
        {"199903", EventDateRead::Ok, "1999-03"},
        {"1999", EventDateRead::Ok, "1999"},
        {"20000229", EventDateRead::Ok, "2000-02-29"},
        {"19000229", EventDateRead::Impossible, ""},
        {"19990230", EventDateRead::Impossible, ""},
        {"19991301", EventDateRead::Impossible, ""},
        {"19990015", EventDateRead::Impossible, ""},
        {"00000101", EventDateRead::Impossible, ""},
        {"7.3.99", EventDateRead::NotStandardised, ""},
        {"1999-03-07", EventDateRead::NotStandardised, ""},
        {"1999031", EventDateRead::NotStandardised, ""},
    };
    for (const Case& c : cases) {
        // "stale" shows that every result other than Ok clears the output rather than leaving what
        // it held.
        std::string eventDate = "stale";
        EXPECT_EQ(EventDateOfDate(c.date, eventDate), c.read) << c.date;
        EXPECT_EQ(eventDate, c.eventDate) << c.date;
    }
}

TEST(DarwinCoreDates, EventDateToDateField) {
    // In the other direction, only the start of a range is kept and a time part is dropped, so
    // "1999-03" gives "19990300". Impossible dates, words and two-digit years give an empty field.
    const std::pair<const char*, const char*> cases[] = {
        {"1999-03-07", "19990307"},
        {"1999-03", "19990300"},
        {"1999", "19990000"},
        {"1974-08-21T00:00:00", "19740821"},
        {"1999-03-07/1999-03-09", "19990307"},
        {"1999-02-30", ""},
        {"1999-13", ""},
        {"March 1999", ""},
        {"", ""},
        {"99-03-07", ""},
    };
    for (const auto& [eventDate, date] : cases)
        EXPECT_EQ(DateOfEventDate(eventDate), date) << eventDate;
}

TEST(DarwinCoreNames, AuthorshipIsLeftOut) {
    // Each case gives a name, the authorship known for it, and the name expected without it.
    struct Case {
        const char* name;
        const char* authorship;
        const char* species;
    } cases[] = {
        {"Abies alba Mill.", "", "Abies alba"},
        {"Uria lomvia (Brünnich, 1764)", "", "Uria lomvia"},
        {"Poa annua L. var. minor Bab.", "", "Poa annua var. minor"},
        {"Hevea brasiliensis subsp. brasiliensis (Willd. ex A.Juss.) Müll.Arg.", "",
         "Hevea brasiliensis subsp. brasiliensis"},
        {"Abies alba Mill. ex DC.", "", "Abies alba"},
        {"Carex de Candolle", "de Candolle", "Carex"},
        {"Abrus precatorius ssp. africanus", "", "Abrus precatorius ssp. africanus"},
        {"Acacia", "", "Acacia"},
        {"  Acacia erioloba  ", "", "Acacia erioloba"},
    };
    // The rank markers var., subsp. and ssp. and the epithets after them are kept, while author
    // parts, bracketed ones and "ex" pairs go, and outer spaces are trimmed. A given authorship is
    // the text cut off, as the Carex case shows.
    for (const Case& c : cases)
        EXPECT_EQ(NameWithoutAuthorship(c.name, c.authorship), c.species) << c.name;
}

TEST(DarwinCoreSettings, TheDialogsAnswersAreKept) {
    CMemorySettingsStoreNC settings;
    CDialogDarwinCoreNC m;
    // An empty store loads the licence as Cc0.
    LoadDarwinCoreSettings(settings, m);
    EXPECT_EQ(m.licence, CDialogDarwinCoreNC::Cc0);
    m.institutionCode = "WIND";
    m.title = "Herbarium";
    m.licence = CDialogDarwinCoreNC::CcByNc;
    // Storing and then loading into a new model gives the same answers back; the institution code
    // is kept under section "DarwinCore", key "InstitutionCode".
    StoreDarwinCoreSettings(settings, m);
    CDialogDarwinCoreNC again;
    LoadDarwinCoreSettings(settings, again);
    EXPECT_EQ(again.institutionCode, "WIND");
    EXPECT_EQ(again.title, "Herbarium");
    EXPECT_EQ(again.licence, CDialogDarwinCoreNC::CcByNc);
    EXPECT_EQ(settings.GetText("DarwinCore", "InstitutionCode", ""), "WIND");
    // A licence number outside those known loads as Cc0 rather than being kept.
    settings.WriteInt("DarwinCore", "Licence", 7); // a store edited by hand
    LoadDarwinCoreSettings(settings, again);
    EXPECT_EQ(again.licence, CDialogDarwinCoreNC::Cc0);
}

// The fields the archive carries, as the round trip compares them.
constexpr const char* kFields =
    "[Family],[Genus],[Epithet],[Subspecies],[Variety],[SpeciesName],[SpNameOriginal],"
    "[Collector_Observer],[CollectionNumber],[Date],[GridRef],[Latitude],[Longitude],"
    "[Locality],[Altitude],[Notes],[HerbarID]";

// A record's carried fields in kFields order; coordinates default to 0 and altitude to -999.
struct Specimen {
    std::string family, genus, epithet, subspecies, variety, species, original, collector, number, date, grid;
    double latitude = 0, longitude = 0;
    std::string locality;
    int altitude = -999;
    std::string notes, herbarId;
};

class DarwinCoreTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The path is kept so the command test can open the same database through a document.
        path = NewDatabase();
        db.Open(path);
        meta.institutionCode = "WIND";
        meta.collectionCode = "Herb 1";
        meta.title = "Herbarium of the highlands";
        meta.publisher = "National Botanical Research Institute";
        meta.contactName = "Ngozi Amupolo";
        meta.contactEmail = "herbarium@example.org";
    }

    int64_t Add(CDatabase& d, const Specimen& s) {
        // The work name is added first so the species name has its entry; INSERT OR IGNORE lets
        // several records share one species.
        d.Execute("INSERT OR IGNORE INTO [WorkNames]([Name]) VALUES (" + QuoteSql(s.species) + ")");
        // Seventeen placeholders, one per kFields column. The bindings below follow that order:
        // eleven texts, latitude, longitude, locality, altitude, notes, HerbarID. A change to
        // kFields needs both changed.
        CStatement insert(d, std::string("INSERT INTO [Collections](") + kFields +
                                 ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        const std::string texts[] = {s.family,   s.genus,     s.epithet, s.subspecies, s.variety, s.species,
                                     s.original, s.collector, s.number,  s.date,       s.grid};
        // Parameter indexes start at 1.
        int i = 1;
        for (const std::string& t : texts)
            insert.BindText(i++, t);
        insert.BindDouble(i++, s.latitude);
        insert.BindDouble(i++, s.longitude);
        insert.BindText(i++, s.locality);
        insert.BindInt(i++, s.altitude);
        insert.BindText(i++, s.notes);
        insert.BindText(i++, s.herbarId);
        insert.Step();
        // Returns the new record's ID, which tests use to address the record later.
        return d.LastInsertRowid();
    }

    // Every carried field of the records after `afterId`, one text per record.
    static std::vector<std::string> Rows(CDatabase& d, int64_t afterId = 0) {
        std::vector<std::string> rows;
        // Ordering by ID keeps the records in the order they were added, so two databases compare
        // row by row.
        CStatement s(d, std::string("SELECT ") + kFields + " FROM [Collections] WHERE [ID]>" +
                            std::to_string(afterId) + " ORDER BY [ID]");
        while (s.Step()) {
            std::string row;
            for (int c = 0; c < s.ColumnCount(); ++c)
                row += (c == 11 || c == 12 ? DoubleText(s.ColumnDouble(c)) : s.ColumnText(c)) + "|";
            rows.push_back(row);
        }
        return rows;
    }

    CDarwinCoreExportResult Export(const std::string& zip, const std::string& filter = {}) {
        // The filter is a condition on records, such as "[ID]>5"; an empty filter exports all of
        // them.
        return ExportDarwinCoreArchive(port, db, meta, {.filter = filter, .pubDate = "2026-03-01"}, zip);
    }

    static int64_t CountRecords(CDatabase& d) {
        CStatement s(d, "SELECT count(*) FROM [Collections]");
        // Returns -1 if the count query yields no row.
        return s.Step() ? s.ColumnInt(0) : -1;
    }

    std::string path;
    CDatabase db;
    CDialogDarwinCoreNC meta;
};

TEST_F(DarwinCoreTest, ExportThenImportGivesBackEveryField) {
    const Specimen specimens[] = {
        // accents, apostrophes, a full date, co-ordinates and altitude
        {"Fabaceae", "Acacia", "erioloba", "", "", "Acacia erioloba", "Acacia erioloba E.Mey.", "Dinter, K.",
         "4711", "19340512", "E017S22", -22.5609, 17.0658, "Farm Göllschau, Rehoboth's road", 1650,
         "Baum am \"Rivier\"", "WIND-0001"},
        // a partial date, 0/0, -999, notes with quotes, a tab and line breaks
        {"Poaceae", "Stipagrostis", "uniplumis", "", "", "Stipagrostis uniplumis", "Stipagrostis uniplumis",
         "Müller-Dörr", "", "19990300", "", 0, 0, "Namib", -999,
         "\"Dune foot\"\tgrazed\nsecond line\r\nthird, \"\"", "WIND-0002"},
        // a year only, a subspecies, no HerbarID
        {"Fabaceae", "Abrus", "precatorius", "africanus", "", "Abrus precatorius ssp. africanus",
         "Abrus precatorius ssp. africanus", "O'Brien", "s.n.", "19560000", "", -19.1, 13.2, "", 0, "", ""},
        // a subspecies and a variety, a date not yet standardised, negative altitude
        {"Asteraceae", "Helichrysum", "argyrosphaerum", "minor", "glabrum",
         "Helichrysum argyrosphaerum ssp. minor var. glabrum", "Helichrysum argyrosphaerum", "", "12",
         "7.3.99", "", 45.5, -120.25, "Below sea level", -30, "", "WIND-0004"},
    };
    // Records the new database already held are exported too.
    for (const Specimen& s : specimens)
        Add(db, s);
    const auto before = Rows(db);
    const std::string zip = PathOf("dwca.zip");
    const CDarwinCoreExportResult r = Export(zip);
    ASSERT_EQ(r.outcome.kind, OutcomeKind::Done) << port.LastText();
    // 4 + CountRecords − 4 is the whole table: the four added records and every one held before.
    EXPECT_EQ(r.records, static_cast<int64_t>(std::size(specimens)) + CountRecords(db) - 4);
    // An export without problems names no problem list.
    EXPECT_TRUE(r.problemList.empty());

    const std::string empty = NewDatabase("empty.mdb");
    CDatabase target;
    target.Open(empty);
    // The highest ID before the import marks where the imported records begin.
    CStatement maxId(target, "SELECT coalesce(max([ID]),0) FROM [Collections]");
    ASSERT_TRUE(maxId.Step());
    const int64_t afterId = maxId.ColumnInt(0);
    // The statement is replaced by an empty one so it no longer holds its query while the import
    // writes.
    maxId = {};
    // Ok answers the preview so the import goes ahead; earlier progress passes are cleared so only
    // the import's two are counted.
    port.answers = {Answer::Ok};
    port.progressStarts.clear();
    const COutcomeNC imported = ImportDarwinCoreFile(port, target, zip);
    ASSERT_EQ(imported.kind, OutcomeKind::Done) << port.LastText();
    // The preview's pass goes by the bytes of the occurrence file, which it counts the records of;
    // the import's by those records.
    ASSERT_EQ(port.progressStarts.size(), 2u);
    // The first pass counts bytes, with the whole size of occurrence.txt as its total; the second
    // counts one step per record changed.
    EXPECT_EQ(port.progressStarts[0].unit, ProgressUnit::Bytes);
    EXPECT_EQ(port.progressStarts[0].total, static_cast<int64_t>(FileInZip(zip, "occurrence.txt").size()));
    EXPECT_EQ(port.progressStarts[1].unit, ProgressUnit::Records);
    EXPECT_EQ(port.progressStarts[1].total, imported.changed);

    // What comes back is exactly what went out, the program's own records of the new file aside.
    std::vector<std::string> expected = before;
    auto back = Rows(target, afterId);
    // The target may hold records of its own, so only the last four rows on each side are
    // compared.
    ASSERT_GE(back.size(), std::size(specimens));
    back.erase(back.begin(), back.end() - static_cast<long>(std::size(specimens)));
    expected.erase(expected.begin(), expected.end() - static_cast<long>(std::size(specimens)));
    EXPECT_EQ(back, expected);
    // Every species name has its work name.
    CStatement orphans(target,
                       "SELECT count(*) FROM [Collections] WHERE [SpeciesName] NOT IN (SELECT [Name] FROM "
                       "[WorkNames])");
    // No imported record has a species name missing from WorkNames.
    ASSERT_TRUE(orphans.Step());
    EXPECT_EQ(orphans.ColumnInt(0), 0);
}

TEST_F(DarwinCoreTest, TheOccurrenceFileHasTheTermsAndOneLinePerRecord) {
    // There is one record alone, so the whole occurrence file can be compared as text.
    db.Execute("DELETE FROM [Collections]");
    Add(db, {"Fabaceae", "Acacia", "erioloba", "", "", "Acacia erioloba", "Acacia erioloba", "Dinter", "4711",
             "19340512", "E017S22", -22.5, 17.25, "Rehoboth", 1650, "note", "WIND 7"});
    const std::string zip = PathOf("one.zip");
    // With no WHERE clause, the single record gets every publishing field.
    db.Execute("UPDATE [Collections] SET [OccurrenceID]='urn:uuid:0f6a1c2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b',"
               "[Country]='Namibia',[CountryCode]='NA',[StateProvince]='Hardap',[Habitat]='Dry river bed',"
               "[Determiner]='Dinter',[DeterminationDate]='19340600',[CoordinateUncertainty]=250,"
               "[BasisOfRecord]='LivingSpecimen'");
    ASSERT_EQ(Export(zip).outcome.kind, OutcomeKind::Done) << port.LastText();
    // The expected text shows the mapping. HerbarID "WIND 7" becomes catalogNumber, and the
    // metadata's codes fill institutionCode and collectionCode. Altitude 1650 fills both
    // elevations, and the grid reference goes to verbatimCoordinates with system QDGC. WGS84 is
    // named as the datum, and taxonRank is species with no infraspecific epithet.
    const std::string occurrences = FileInZip(zip, "occurrence.txt");
    // The record's own identifier, not one made of HerbarID or ID, which a merge or add renumbers.
    EXPECT_EQ(
        occurrences,
        "occurrenceID\tbasisOfRecord\tinstitutionCode\tcollectionCode\tcatalogNumber\trecordNumber\t"
        "recordedBy\teventDate\tverbatimEventDate\tscientificName\tverbatimIdentification\tfamily\tgenus\t"
        "specificEpithet\tinfraspecificEpithet\ttaxonRank\tlocality\tdecimalLatitude\tdecimalLongitude\t"
        "geodeticDatum\tminimumElevationInMeters\tmaximumElevationInMeters\tverbatimCoordinates\t"
        "verbatimCoordinateSystem\toccurrenceRemarks\tcountry\tcountryCode\tstateProvince\thabitat\t"
        "identifiedBy\tdateIdentified\tcoordinateUncertaintyInMeters\n"
        "urn:uuid:0f6a1c2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b\tLivingSpecimen\tWIND\tHerb 1\tWIND 7\t4711\tDinter\t"
        "1934-05-12\t\tAcacia erioloba\t\tFabaceae\tAcacia\terioloba\t\tspecies\tRehoboth\t-22.5\t17.25\t"
        "WGS84\t1650\t1650\tE017S22\tQDGC\tnote\tNamibia\tNA\tHardap\tDry river bed\tDinter\t1934-06\t250\n");
    const std::string metaXml = FileInZip(zip, "meta.xml");
    // meta.xml indexes columns from 0, and occurrenceRemarks is the 25th column of the header, so
    // its index is 24.
    EXPECT_NE(metaXml.find("rowType=\"http://rs.tdwg.org/dwc/terms/Occurrence\""), std::string::npos);
    EXPECT_NE(metaXml.find("<field index=\"24\" term=\"http://rs.tdwg.org/dwc/terms/occurrenceRemarks\"/>"),
              std::string::npos);
    const std::string eml = FileInZip(zip, "eml.xml");
    // The pubDate passed to the export appears as given; the fixture's licence, which it never
    // sets, is written as the CC0 dedication.
    EXPECT_NE(eml.find("<pubDate>2026-03-01</pubDate>"), std::string::npos);
    EXPECT_NE(eml.find("publicdomain/zero/1.0"), std::string::npos);
}

TEST_F(DarwinCoreTest, ForbiddenValuesAreLeftOutAndListed) {
    db.Execute("DELETE FROM [Collections]");
    // The 30th of February is no such date.
    const int64_t badDate = Add(db, {"", "Acacia", "", "", "", "Acacia", "Acacia", "", "", "19990230", "", 12,
                                     20, "", -999, "", "H1"});
    // Latitude 95.5 lies beyond 90. Both bad records share HerbarID H1, and the third record is
    // sound.
    const int64_t badLatitude =
        Add(db, {"", "Acacia", "", "", "", "Acacia", "Acacia", "", "", "", "", 95.5, 20, "", -999, "", "H1"});
    Add(db,
        {"", "Acacia", "", "", "", "Acacia", "Acacia", "", "", "19990301", "", 10, 20, "", -999, "", "H3"});
    const std::string zip = PathOf("bad.zip");
    const CDarwinCoreExportResult r = Export(zip);
    ASSERT_EQ(r.outcome.kind, OutcomeKind::Done) << port.LastText();
    // Two records have one problem each. The list lies beside the archive, named after it with
    // "_problems.txt".
    EXPECT_EQ(r.recordsWithProblems, 2);
    EXPECT_EQ(r.problemList, PathOf("bad_problems.txt"));
    // All three records are written. Each bad value is left empty and counted per term, followed
    // by the list's path.
    EXPECT_EQ(r.summary, "Done. 3 records have been written to\n" + zip +
                             ".\n1 record: decimalLatitude left empty, see the list"
                             "\n1 record: eventDate left empty, see the list\n" +
                             r.problemList);
    std::ifstream list(r.problemList);
    std::stringstream text;
    text << list.rdbuf();
    const std::string b = std::to_string(badDate), l = std::to_string(badLatitude);
    // The list is tab-separated with a header line: ID, term, value and reason, one line per value
    // left out.
    EXPECT_EQ(text.str(), "ID\tterm\tvalue\treason\n" + b + "\teventDate\t19990230\tno such date\n" + l +
                              "\tdecimalLatitude\t95.5\toutside -90 to 90\n");
    const std::string occurrences = FileInZip(zip, "occurrence.txt");
    // The impossible date stays readable for people; the two records sharing H1 keep their own IDs.
    CStatement ids(db, "SELECT [OccurrenceID] FROM [Collections] WHERE [HerbarID]='H1'");
    while (ids.Step())
        EXPECT_NE(occurrences.find(ids.ColumnText(0) + "\tPreservedSpecimen\t"), std::string::npos);
    // eventDate is empty, verbatimEventDate is 19990230, then comes scientificName Acacia.
    EXPECT_NE(occurrences.find("\t\t19990230\tAcacia\t"), std::string::npos);
    // decimalLatitude is empty, decimalLongitude is 20, and geodeticDatum is empty.
    EXPECT_NE(occurrences.find("\t\t20\t\t"), std::string::npos); // longitude kept, no datum

    // An export without problems removes the list of an earlier one.
    ASSERT_EQ(Export(zip, "[ID]>" + l).outcome.kind, OutcomeKind::Done);
    EXPECT_FALSE(std::filesystem::exists(PathOf("bad_problems.txt")));
}

TEST_F(DarwinCoreTest, RefusalsAndStopLeaveNothingBehind) {
    AddSpecimen(db, "Acacia");
    const std::string zip = PathOf("out.zip");
    CDialogDarwinCoreNC bare = meta;
    // Without a publisher the export is refused, and the message names only what is missing.
    bare.publisher.clear();
    EXPECT_EQ(ExportDarwinCoreArchive(port, db, bare, {}, zip).outcome.kind, OutcomeKind::Refused);
    EXPECT_EQ(port.LastText(),
              "Error 861300: A Darwin Core Archive needs an institution code, a collection code, "
              "a title and a publisher.\nMissing: publisher.");
    // The port stops at the first progress step.
    port.stopAtStep = 1;
    EXPECT_EQ(Export(zip).outcome.kind, OutcomeKind::Stopped);
    EXPECT_EQ(port.LastText(), "Stopped: nothing was changed.");
    // An archive in a folder that does not exist is refused too.
    EXPECT_EQ(Export(PathOf("no/such/folder/out.zip")).outcome.kind, OutcomeKind::Refused);
    // Only database files remain in the folder: no archive, partial file or problem list from the
    // three failed exports.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().extension(), ".mdb") << entry.path();
}

TEST_F(DarwinCoreTest, AnAggregatorsDownloadImportsItsSpecimens) {
    const int64_t before = CountRecords(db);
    // afterId marks where the imported records start, so the checks below read only those.
    CStatement lastId(db, "SELECT coalesce(max([ID]),0) FROM [Collections]");
    ASSERT_TRUE(lastId.Step());
    const int64_t afterId = lastId.ColumnInt(0);
    lastId = {};
    // A plain occurrence file from the fixtures, imported without an archive around it.
    const std::string file = std::string(NC_DWC_FIXTURES) + "/aggregator_download.txt";
    port.answers = {Answer::Yes}; // keep what has no field in Notes
    const COutcomeNC r = ImportDarwinCoreFile(port, db, file);
    ASSERT_EQ(r.kind, OutcomeKind::Done) << port.LastText();
    // Nine records come in, and the table grows by exactly that.
    EXPECT_EQ(r.changed, 9);
    // The preview names the mapping and shows the first rows before anything is written.
    const std::string& preview = port.shown.at(0).text;
    EXPECT_NE(preview.find("recordedBy  \xE2\x86\x92  Collector"), std::string::npos) << preview;
    EXPECT_NE(preview.find("further columns hold no values and are not read"), std::string::npos);
    EXPECT_NE(preview.find("Line 2: Species name = Bertholletia excelsa;"), std::string::npos) << preview;
    EXPECT_EQ(CountRecords(db), before + 9);
    // Only the first three imported records are compared; columns 4 and 5 are the coordinates,
    // formatted by DoubleText as in Rows.
    CStatement s(db,
                 "SELECT [SpeciesName],[SpNameOriginal],[Collector_Observer],[Date],[Latitude],[Longitude],"
                 "[Altitude],[Locality],[HerbarID],[Subspecies],[Notes] FROM [Collections] WHERE [ID]>" +
                     std::to_string(afterId) + " ORDER BY [ID] LIMIT 3");
    std::vector<std::string> rows;
    while (s.Step()) {
        std::string row;
        for (int c = 0; c < s.ColumnCount(); ++c)
            row += (c == 4 || c == 5 ? DoubleText(s.ColumnDouble(c)) : s.ColumnText(c)) + "|";
        rows.push_back(row);
    }
    // Notes: the file's remarks, then the values the fields cannot say, one line each.
    const std::vector<std::string> expected = {
        "Bertholletia excelsa|Bertholletia excelsa Bonpl.|Cavalcante, P.B.|19740821|-6.0612|-50.1534|650|"
        "Serra dos Carajás, near \"N-1\" clearing|MG104233||Tree 30 m; fruit \"ouriço\" collected\n"
        "eventDate: 1974-08-21T00:00:00\nverbatimEventDate: 21/8/1974\ngbifID: 1928374655\nkingdom: Plantae\n"
        "issue: COORDINATE_ROUNDED;GEODETIC_DATUM_ASSUMED_WGS84\nhasCoordinate: true\n"
        "species: Bertholletia excelsa|",
        "Uria lomvia|Uria lomvia (Brünnich, 1764)|Brünnich, M.T.|17630600|69.2451|-53.5379|26|Qeqertarsuaq's "
        "cliffs|"
        "ZMUC-AVES-7781||gbifID: 2233445566|",
        "Hevea brasiliensis subsp. brasiliensis|Hevea brasiliensis subsp. brasiliensis (Willd. ex A.Juss.) "
        "Müll.Arg.|Spruce, R.|18500000|0|0|-999|Santarém, Pará|K000123987|brasiliensis|gbifID: 3344556677|",
    };
    // The first record's eventDate with a time becomes 19740821, while that text,
    // verbatimEventDate and the unmapped terms go to Notes. A month date becomes 17630600. A
    // record without coordinates gets 0, 0 and altitude -999, and its subspecies epithet fills
    // Subspecies.
    EXPECT_EQ(rows, expected);
    // Work names are made for the imported species.
    CStatement names(
        db, "SELECT count(*) FROM [WorkNames] WHERE [Name] IN ('Bertholletia excelsa','Uria lomvia')");
    ASSERT_TRUE(names.Step());
    EXPECT_EQ(names.ColumnInt(0), 2);
}

TEST_F(DarwinCoreTest, ImportRefusalsChangeNothing) {
    const int64_t before = CountRecords(db);
    // Each case gives a file name, its content, whether the first message shown is a question
    // (that is, whether the preview was reached), and the expected text, or nullptr where the text
    // is not compared.
    struct Case {
        const char* name;
        const char* content;
        bool answered; // the preview is shown
        const char* message;
    } cases[] = {
        {"names.txt", "gbifID\tfamily\n1\tPoaceae\n", false,
         "Error 861317: The file has no scientificName column; it holds no Darwin Core occurrences."},
        {"latitude.txt", "scientificName\tdecimalLatitude\nAcacia\t12\nAcacia\t91\n", true,
         "Error 239389: A value of Latitude must lie between -90 and 90.\nLatitude: 91\nPlease check your "
         "input "
         "file.\n\nLine 3 of the file. Nothing of the file was imported."},
        {"herbar.txt",
         "scientificName\tcatalogNumber\nAcacia\t"
         "123456789012345678901234567890123456789012345678901\n",
         true, nullptr},
        {"cancel.txt", "scientificName\nAcacia\n", true, nullptr},
    };
    for (const Case& c : cases) {
        const std::string file = PathOf(c.name);
        // Binary mode writes "\n" unchanged on every platform.
        std::ofstream(file, std::ios::binary) << c.content;
        // Clearing shown makes at(0) this case's first message.
        port.shown.clear();
        // Only cancel.txt answers Cancel; every other preview gets Ok.
        port.answers = {std::string(c.name) == "cancel.txt" ? Answer::Cancel : Answer::Ok};
        const COutcomeNC r = ImportDarwinCoreFile(port, db, file);
        EXPECT_EQ(r.kind, OutcomeKind::Refused) << c.name;
        EXPECT_EQ(port.shown.at(0).question, c.answered) << c.name;
        if (c.message) {
            EXPECT_EQ(port.LastText(), c.message) << c.name;
        }
        // The table keeps its count in every refused case.
        EXPECT_EQ(CountRecords(db), before) << c.name;
        port.answers.clear();
    }
    // A file that does not exist is refused with its path named.
    EXPECT_EQ(ImportDarwinCoreFile(port, db, PathOf("missing.txt")).kind, OutcomeKind::Refused);
    EXPECT_EQ(port.LastText(), "Error 861310: File " + PathOf("missing.txt") + " does not exist!");
}

TEST_F(DarwinCoreTest, AStoppedImportChangesNothing) {
    const int64_t before = CountRecords(db);
    // Fifty rows, so the stop at step 2 falls inside the preview's byte pass.
    std::string content = "scientificName\tlocality\n";
    for (int i = 0; i < 50; ++i)
        content += "Acacia mellifera\tPlace " + std::to_string(i) + "\n";
    std::ofstream(PathOf("many.txt"), std::ios::binary) << content;
    port.answers = {Answer::Ok};
    port.stopAtStep = 2;
    EXPECT_EQ(ImportDarwinCoreFile(port, db, PathOf("many.txt")).kind, OutcomeKind::Stopped);
    EXPECT_EQ(port.LastText(), "Stopped: nothing was changed.");
    // Stopped during the preview: no record is written, and only one progress pass began, counting
    // the file's bytes.
    EXPECT_EQ(CountRecords(db), before);
    ASSERT_EQ(port.progressStarts.size(), 1u); // stopped in the preview's pass
    EXPECT_EQ(port.progressStarts[0].unit, ProgressUnit::Bytes);
    EXPECT_EQ(port.progressStarts[0].total, static_cast<int64_t>(content.size()));
}

} // namespace
} // namespace nc::test

namespace nc::test {

// The metadata dialog is asked again, inputs kept, until what an archive needs is given: the
// file is chosen only then.
TEST_F(DarwinCoreTest, MissingMetadataIsAskedForBeforeTheFileIsChosen) {
    AddSpecimen(db, "Acacia");
    CNerivoCollectionsDoc doc;
    // The command works on the document's set for the same database file the fixture opened.
    CCollectionsSet& set = doc.CollectionsSet(path);
    CMemorySettingsStoreNC settings;
    std::vector<std::string> seenTitles;
    // The value stays 99 if the second dialog never runs, which fails the check below.
    size_t filesAskedBeforeSecondDialog = 99;
    // The first answer drops the title and collection code. The second records the number of file
    // requests so far and the institution code it was shown, then fills in the missing fields.
    port.dialogs = {[&](CDialogModel& m) {
                        auto& d = dynamic_cast<CDialogDarwinCoreNC&>(m);
                        d = meta;
                        d.title.clear();
                        d.collectionCode.clear();
                        return true;
                    },
                    [&](CDialogModel& m) {
                        auto& d = dynamic_cast<CDialogDarwinCoreNC&>(m);
                        filesAskedBeforeSecondDialog = port.fileRequests.size();
                        seenTitles.push_back(d.institutionCode);
                        d.title = meta.title;
                        d.collectionCode = meta.collectionCode;
                        return true;
                    }};
    // The file choice is cancelled, so the command returns false.
    port.files = {std::nullopt};
    EXPECT_FALSE(ExportDarwinCoreCommand({port, settings, &doc, nullptr}, set));
    // No file was asked for before the metadata was complete, and the institution code from the
    // first dialog was still there in the second.
    EXPECT_EQ(filesAskedBeforeSecondDialog, 0u);
    EXPECT_EQ(seenTitles, std::vector<std::string>{"WIND"}); // the inputs were kept
    // The one message shown is the refusal between the two dialogs, naming both missing fields.
    EXPECT_EQ(port.Texts(),
              std::vector<std::string>{"Error 861300: A Darwin Core Archive needs an institution code, a "
                                       "collection code, a title and a publisher.\nMissing: collection "
                                       "code, title."});
    // The file was asked for once, after the second dialog.
    EXPECT_EQ(port.fileRequests.size(), 1u);
}

} // namespace nc::test
