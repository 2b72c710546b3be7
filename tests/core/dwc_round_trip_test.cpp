// Export then import: every field an archive carries comes back byte for byte, over a large
// generated collection and over a table of hard names and values.
#include "TestSupport.h"

#include "core/darwincore/DarwinCoreNC.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace nc::test {
namespace {

// The fields the archive carries.
constexpr const char* kCarried[] = {
    "Family",           "Genus",       "Epithet",           "Subspecies",
    "Variety",          "SpeciesName", "SpNameOriginal",    "Collector_Observer",
    "CollectionNumber", "Date",        "GridRef",           "Latitude",
    "Longitude",        "Locality",    "Altitude",          "Notes",
    "HerbarID",         "Country",     "CountryCode",       "StateProvince",
    "Habitat",          "Determiner",  "DeterminationDate", "CoordinateUncertainty",
    "BasisOfRecord",    "OccurrenceID"};

// Fixture shared by both round-trip tests. SetUp opens a fresh temp database as db. Insert fills
// it row by row through two lazily prepared statements kept in insert and name. RoundTrip releases
// those statements, exports db to a zip, imports the zip into a second database, and returns both
// sides through Rows. Before and after rows pair up by position in [ID] order, so the import must
// keep the export's row order for the comparison to pass.
class DwcRoundTripTest : public TempDirTest {
protected:
    // The new database may already hold records, so Collections is emptied and only the test's own
    // rows get exported and compared. The meta fields are passed as-is to ExportDarwinCoreArchive
    // in RoundTrip.
    void SetUp() override {
        TempDirTest::SetUp();
        source = NewDatabase("source.mdb");
        db.Open(source);
        db.Execute("DELETE FROM [Collections]");
        meta.institutionCode = "WIND";
        meta.collectionCode = "Herb";
        meta.title = "Round trip";
        meta.publisher = "Herbarium";
    }

    // Expects v in kCarried order, one string per carried field, and binds v[i] to parameter i+1.
    // On the first call it builds "[Family],[Genus],…" with a matching "?,?,…" and prepares both
    // statements, which every later call reuses. The species name v[5] goes into WorkNames ahead
    // of the Collections row that names it. INSERT OR IGNORE lets many rows share one name without
    // failing on the repeat.
    void Insert(const std::vector<std::string>& v) {
        if (!insert) {
            std::string fields, marks;
            for (const char* f : kCarried) {
                // A comma goes in only once the text is non-empty, giving "[Family],[Genus]" with
                // no leading separator.
                fields += std::string(fields.empty() ? "" : ",") + "[" + f + "]";
                marks += std::string(marks.empty() ? "" : ",") + "?";
            }
            insert = std::make_unique<CStatement>(db, "INSERT INTO [Collections](" + fields + ") VALUES (" +
                                                          marks + ")");
            name = std::make_unique<CStatement>(db, "INSERT OR IGNORE INTO [WorkNames]([Name]) VALUES (?)");
        }
        // Both statements still hold the previous row's execution, so each is reset before its new
        // bind and step.
        name->Reset();
        name->BindText(1, v[5]);
        name->Step();
        insert->Reset();
        // kCarried[i] is indexed without a bound check, so v must have no more entries than
        // kCarried has names.
        for (size_t i = 0; i < v.size(); ++i) {
            const std::string f = kCarried[i];
            // Latitude and Longitude are bound as doubles through std::stod, Altitude and
            // CoordinateUncertainty as integers through std::stoll, e.g. "-999" becomes the
            // integer -999. Both conversions throw on empty or non-numeric text, so every row
            // gives a number there, at least "0".
            if (f == "Latitude" || f == "Longitude")
                insert->BindDouble(static_cast<int>(i) + 1, std::stod(v[i]));
            else if (f == "Altitude" || f == "CoordinateUncertainty")
                insert->BindInt(static_cast<int>(i) + 1, std::stoll(v[i]));
            else
                insert->BindText(static_cast<int>(i) + 1, v[i]);
        }
        insert->Step();
    }

    // Renders every Collections row as text in [ID] order, each value followed by "|", e.g.
    // "Musaceae|Musa|…|urn:uuid:1|". Latitude and Longitude go through DoubleText rather than
    // ColumnText, so equal stored doubles give equal strings on both sides.
    static std::vector<std::string> Rows(CDatabase& d) {
        std::string fields;
        for (const char* f : kCarried)
            fields += std::string(fields.empty() ? "" : ",") + "[" + f + "]";
        std::vector<std::string> rows;
        CStatement s(d, "SELECT " + fields + " FROM [Collections] ORDER BY [ID]");
        while (s.Step()) {
            std::string row;
            // The SELECT lists its columns in kCarried order, so column c is named kCarried[c].
            for (int c = 0; c < s.ColumnCount(); ++c) {
                const std::string f = kCarried[c];
                row +=
                    (f == "Latitude" || f == "Longitude" ? DoubleText(s.ColumnDouble(c)) : s.ColumnText(c)) +
                    "|";
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Exports the source, imports the archive into a new, emptied database, and answers both
    // sides' rows.
    void RoundTrip(std::vector<std::string>& before, std::vector<std::string>& after) {
        // Drops the prepared statements so none stays open on db during export and import. A later
        // Insert would prepare them again, since it checks insert for null.
        insert.reset();
        name.reset();
        const std::string zip = PathOf("dwca.zip");
        // The empty filter is passed for every record. The fixed pubDate keeps the archive
        // independent of the day the test runs.
        const CDarwinCoreExportResult r =
            ExportDarwinCoreArchive(port, db, meta, {.filter = {}, .pubDate = "2026-12-14"}, zip);
        // ASSERT ends the test here, because comparing rows after a failed export would only add
        // noise. The port's last text shows why it failed.
        ASSERT_EQ(r.outcome.kind, OutcomeKind::Done) << port.LastText();
        // A finished export may still list problems. Any listed problem fails the test, with the
        // summary printed.
        EXPECT_TRUE(r.problemList.empty()) << r.summary;
        // A separate, emptied database as the import target, so every row read from it came from
        // the archive.
        CDatabase target;
        target.Open(NewDatabase("target.mdb"));
        target.Execute("DELETE FROM [Collections]");
        CGoOnInteractionNC goOn;
        const COutcomeNC imported = ImportDarwinCoreFile(goOn, target, zip);
        ASSERT_EQ(imported.kind, OutcomeKind::Done) << goOn.LastText();
        // Both sides are read only after the import has finished, each through its own connection.
        before = Rows(db);
        after = Rows(target);
    }

    // Path of the source database, made in SetUp.
    std::string source;
    CDatabase db;
    // Archive metadata, filled in SetUp and handed to the export.
    CDialogDarwinCoreNC meta;
    // Lazily prepared INSERT statements for Collections and WorkNames, reset in RoundTrip before
    // exporting.
    std::unique_ptr<CStatement> insert, name;
};

// Names and values that have been mangled before: hybrids, open names, rank words, authorship
// in the original only, quotes, separators and line breaks inside values.
TEST_F(DwcRoundTripTest, HardNamesAndValuesComeBackUnchanged) {
    // Each inner vector holds 26 values in kCarried order. Dates come in several shapes
    // ("19990307", "199903", "1999", "7.3.99"). Notes hold "\n" and "\r\n" breaks, and values hold
    // quotes, tabs, semicolons and non-ASCII letters.
    const std::vector<std::vector<std::string>> table = {
        {"Musaceae",
         "Musa",
         "×paradisiaca",
         "",
         "",
         "Musa ×paradisiaca",
         "Musa ×paradisiaca L.",
         "J. Smith",
         "1234",
         "19990307",
         "",
         "-1.5",
         "30.25",
         "Kampala, \"the hill\"",
         "1200",
         "",
         "K-1",
         "Uganda",
         "UG",
         "Central",
         "Swamp; edge",
         "A. Wolde",
         "20010101",
         "50",
         "PreservedSpecimen",
         "urn:uuid:1"},
        {"Rutaceae",
         "Citrus",
         "×aurantiifolia",
         "",
         "",
         "Citrus ×aurantiifolia",
         "Citrus ×aurantiifolia (Christm.) Swingle",
         "",
         "s.n.",
         "199903",
         "",
         "0",
         "0",
         "",
         "-999",
         "line one\nline two\r\nline three",
         "K-2",
         "",
         "",
         "",
         "",
         "",
         "",
         "0",
         "PreservedSpecimen",
         "urn:uuid:2"},
        {"Vitaceae",
         "Leea",
         "",
         "",
         "",
         "Leea",
         "Leea van Royen ex L.",
         "van Royen",
         "7",
         "1999",
         "",
         "0",
         "0",
         "tab\there",
         "0",
         "",
         "K-3",
         "",
         "",
         "",
         "",
         "",
         "",
         "0",
         "HumanObservation",
         "urn:uuid:3"},
        {"Cyperaceae",
         "Carex",
         "",
         "",
         "",
         "Carex sp. 2",
         "Carex sp. 2",
         "",
         "",
         "",
         "E017S22",
         "0",
         "0",
         "",
         "-999",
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
         "urn:uuid:4"},
        {"Rosaceae",
         "Rubus",
         "fruticosus",
         "",
         "",
         "Rubus fruticosus agg.",
         "Rubus fruticosus agg.",
         "",
         "",
         "",
         "",
         "0",
         "0",
         "",
         "-999",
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
         "urn:uuid:5"},
        {"Fagaceae",
         "Quercus",
         "robur",
         "",
         "",
         "Quercus robur × Q. petraea",
         "Quercus robur × Q. petraea",
         "",
         "",
         "",
         "",
         "0",
         "0",
         "",
         "-999",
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
         "urn:uuid:6"},
        {"Poaceae",
         "Aristida",
         "",
         "",
         "",
         "Aristida Sect. Arthratherum",
         "Aristida Sect. Arthratherum",
         "",
         "",
         "",
         "",
         "0",
         "0",
         "",
         "-999",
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
         "urn:uuid:7"},
        {"Poaceae",
         "Poa",
         "annua",
         "",
         "",
         "Poa annua subsp. exilis",
         "Poa annua subsp. exilis",
         "",
         "",
         "",
         "",
         "0",
         "0",
         "",
         "-999",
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
         "urn:uuid:8"},
        {"Rubiaceae",
         "Galium",
         "mollugo",
         "",
         "",
         "Galium mollugo f. pubescens",
         "Galium mollugo f. pubescens",
         "",
         "",
         "",
         "",
         "0",
         "0",
         "",
         "-999",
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
         "urn:uuid:9"},
        {"Asteraceae",
         "Helichrysum",
         "argyrosphaerum",
         "minor",
         "glabrum",
         "Helichrysum argyrosphaerum ssp. minor var. glabrum",
         "Helichrysum argyrosphaerum",
         "Müller-Dörr",
         "5\" girth;12\" long",
         "7.3.99",
         "",
         "45.5",
         "-120.25",
         "\"quoted\"",
         "-30",
         "genus: not a term line\ncountry: Namibia",
         "",
         "Namibia",
         "NA",
         "Khomas",
         "",
         "",
         "",
         "3",
         "PreservedSpecimen",
         "urn:uuid:10"},
        {"Salicaceae",
         "Salix",
         "×rubens",
         "",
         "",
         "Salix ×rubens",
         "Salix ×rubens Schrank",
         "",
         "",
         "",
         "",
         "0",
         "0",
         "",
         "-999",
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
         "urn:uuid:11"},
        {"Poaceae",
         "×Triticosecale",
         "rimpaui",
         "",
         "",
         "×Triticosecale rimpaui",
         "×Triticosecale rimpaui Wittm.",
         "",
         "",
         "",
         "",
         "0",
         "0",
         "",
         "-999",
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
         "urn:uuid:12"},
        {"Pinaceae",
         "Abies",
         "alba",
         "",
         "",
         "Abies cf. alba",
         "Abies cf. alba",
         "",
         "",
         "",
         "",
         "0",
         "0",
         "",
         "-999",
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
         "urn:uuid:13"},
    };
    // One transaction around all inserts, so the rows are committed together before the export
    // reads them.
    db.Execute("BEGIN");
    for (const auto& row : table)
        Insert(row);
    db.Execute("COMMIT");
    std::vector<std::string> before, after;
    RoundTrip(before, after);
    // Sizes are compared first, so the loop below never reads past the end of after.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "row " << i;
}

// A generated collection of the size a herbarium publishes, with every carried field filled in
// the ways curators fill them.
TEST_F(DwcRoundTripTest, AHundredThousandGeneratedRecordsComeBackUnchanged) {
    // A fixed seed makes every run generate the same collection, so a failing row can be
    // reproduced.
    std::mt19937 random(20270101);
    // Returns 0 … n−1 by modulo, e.g. pick(28) lies in 0…27.
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const std::vector<std::string> genera = {"Acacia",      "Poa",   "Carex",  "Quercus", "Salix",
                                             "Helichrysum", "Rubus", "Galium", "Abies",   "Stipagrostis"};
    const std::vector<std::string> epithets = {"alba",        "annua",         "erioloba", "robur",
                                               "uniplumis",   "fruticosus",    "mollugo",  "×rubens",
                                               "precatorius", "argyrosphaerum"};
    // Three of the ten entries are empty, so about three names in ten carry no infraspecific part.
    const std::vector<std::string> infra = {
        "",      "",       "",         " subsp. minor", " ssp. africanus", " var. glabrum", " f. pubescens",
        " agg.", " sp. 2", " cf. alba"};
    const std::vector<std::string> people = {"Dinter, K.", "Müller-Dörr",          "O'Brien", "J. Smith", "",
                                             "van Royen",  "Ngozi \"Ngo\" Amupolo"};
    const std::vector<std::string> texts = {"",
                                            "Farm Göllschau, Rehoboth's road",
                                            "Dune foot\tgrazed",
                                            "first line\nsecond line",
                                            "5\" girth;12\" long",
                                            "inner  blanks,  twice",
                                            "Namib; \"the sea of sand\""};
    const std::vector<std::string> countries = {"NA", "ZA", "DE", "", "BR"};
    const std::vector<std::string> basis = {"PreservedSpecimen", "HumanObservation", "MaterialSample"};
    db.Execute("BEGIN");
    for (int i = 0; i < 100000; ++i) {
        const std::string genus = genera[pick(genera.size())];
        const std::string epithet = epithets[pick(epithets.size())];
        const std::string rest = infra[pick(infra.size())];
        const std::string species = genus + " " + epithet + rest;
        // Only " subsp. minor" and " ssp. africanus" set subspecies, and only " var. glabrum" sets
        // variety. Below, with odds of one half, the field takes the last word after the final
        // blank, e.g. "minor".
        const bool subspecies = rest.starts_with(" subsp.") || rest.starts_with(" ssp.");
        const bool variety = rest.starts_with(" var.");
        // Day 1 to 28, padded to two digits below, so "5" becomes "05".
        const std::string day = std::to_string(1 + pick(28));
        // One date in five is empty. One in four of the rest is "19990300" or "19990000", with
        // zeros for an unknown month or day. The others are "19", a year 10 to 99, "06" and the
        // day, e.g. year 47 and day 5 give "19470605".
        const std::string date = pick(5) == 0   ? std::string()
                                 : pick(4) == 0 ? "1999" + std::string(pick(2) ? "0300" : "0000")
                                                : "19" + std::to_string(10 + pick(90)) + "06" +
                                                      (day.size() == 1 ? "0" + day : day);
        // One latitude in four is "0". Otherwise pick(1800000)/10000−90 lies in −90 … 89.9999 in
        // steps of 0.0001, e.g. 1234567 gives 33.4567. The longitude is "0" whenever the latitude
        // is, else it lies in −180 … 179.9999.
        const std::string lat =
            pick(4) == 0 ? "0" : DoubleText(static_cast<double>(pick(1800000)) / 10000 - 90);
        const std::string lon =
            lat == "0" ? "0" : DoubleText(static_cast<double>(pick(3600000)) / 10000 - 180);
        // The elements of a braced list are evaluated left to right, so the pick calls draw from
        // the generator in a fixed order. Altitude lies in −999 … 4000 and CoordinateUncertainty
        // is 0, 250 or 500. HerbarID and OccurrenceID are unique per i. StateProvince is cut to 20
        // bytes, e.g. "Farm Göllschau, Reh".
        Insert({"Family" + std::to_string(pick(30)),
                genus,
                epithet,
                subspecies && pick(2) ? rest.substr(rest.rfind(' ') + 1) : "",
                variety && pick(2) ? "glabrum" : "",
                species,
                species + (pick(2) ? " L." : " (Christm.) Swingle"),
                people[pick(people.size())],
                pick(3) ? std::to_string(pick(100000)) : "s.n.",
                date,
                pick(5) ? "" : "E017S22",
                lat,
                lon,
                texts[pick(texts.size())],
                std::to_string(static_cast<int64_t>(pick(5000)) - 999),
                texts[pick(texts.size())],
                "HB-" + std::to_string(i),
                "",
                countries[pick(countries.size())],
                texts[pick(texts.size())].substr(0, 20),
                texts[pick(texts.size())],
                people[pick(people.size())],
                pick(3) ? "" : "20050617",
                std::to_string(pick(3) * 250),
                basis[pick(basis.size())],
                "urn:uuid:gen-" + std::to_string(i)});
    }
    db.Execute("COMMIT");
    std::vector<std::string> before, after;
    RoundTrip(before, after);
    ASSERT_EQ(after.size(), before.size());
    // Every mismatch is counted, but only the first five are printed in full. The final EXPECT
    // still reports the total.
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (after[i] != before[i] && ++differing <= 5) ADD_FAILURE() << before[i] << "\nbecame\n" << after[i];
    EXPECT_EQ(differing, 0u);
}

} // namespace
} // namespace nc::test
