// Check data: each flag against a clean twin, planted faults counted in a large generated table,
// the outline tests against the plain ones, and the command: report, question, marks and undo,
// with no record changed by the check itself.
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/batch/GenusFamilyTableNC.h"
#include "core/batch/GridReferencesNC.h"
#include "core/checks/DataChecksNC.h"
#include "core/db/CCollectionsSet.h"
#include "core/geo/CountryOutlinesNC.h"
#include "core/history/HistoryNC.h"
#include "core/views/CheckDataCommandNC.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <set>

namespace nc::test {

namespace {

// Fixed "today" passed to the checks through Options(), so date-future and the "today" border case
// do not depend on the clock: "20250602" is one day after it and is flagged as future, while
// kToday itself is accepted.
constexpr const char* kToday = "20250601";

// One Collections record as the checks read it.
struct Row {
    double latitude = 50.42, longitude = 10.37; // in Germany (Thuringia)
    // The collection date lies before the determination date, so the defaults do not raise
    // determined-before-collected; cases that clear determinationDate do so to test a collection
    // date on its own.
    std::string gridRef, locality = "Meiningen", countryCode = "DE", date = "19990615",
                         determinationDate = "20000110";
    // A plain altitude that neither altitude border case nor altitude-implausible reaches.
    int altitude = 300;
    // Basis, collector and number are filled so that the unknown-basis and missing-collector or
    // missing-number flags stay silent unless a case changes them; speciesName, genus, family and
    // the IDs are filled by CleanRow.
    std::string speciesName, genus, family, subspecies, variety, herbarId, occurrenceId,
        basis = "PreservedSpecimen", collector = "A. Smith", number = "12";
};

// A genus the genus table knows, and its family.
const CGenusFamilyNC& KnownGenus() {
    // CleanRow takes both genus and family from this entry, so the name's genus and the family
    // field agree with the genus table and genus-differs and family-differs stay silent.
    return GenusFamilyTable()[0];
}

// Builds a record that raises no flag. Its grid reference is derived from its own coordinates, and
// its HerbarID and OccurrenceID come from n, so records with different n share no value. Callers
// that run the shared-value checks pass a distinct n for each record; a case that moves the point
// clears or replaces the grid reference.
Row CleanRow(int64_t n) {
    Row r;
    // The grid-disagrees case calls GridReferenceOf the same way with other coordinates, so only
    // the cell differs, not the notation.
    r.gridRef = GridReferenceOf(r.latitude, r.longitude, 2, GridNotation::Qdgc).text;
    r.genus = KnownGenus().genus;
    r.family = KnownGenus().family;
    r.speciesName = r.genus + " alba";
    r.herbarId = "H" + std::to_string(n);
    r.occurrenceId = "urn:test:" + std::to_string(n);
    return r;
}

// Writes the rows in one transaction; the work names the species names need come first.
class RowWriter {
public:
    // Prepares both statements once for reuse. ?1 is bound once and fills both SpeciesName and
    // SpNameOriginal, so the remaining columns use ?2 to ?18 in the order Add binds them.
    // RowWriter opens no transaction itself; the tests that write many rows wrap it in a
    // CTransaction.
    explicit RowWriter(CDatabase& db)
        : m_db(db), m_name(db, "INSERT OR IGNORE INTO [WorkNames]([Name]) VALUES (?1)"),
          m_row(db,
                "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Latitude],[Longitude],[GridRef],"
                "[Locality],[CountryCode],[Date],[DeterminationDate],[Altitude],[Genus],[Family],"
                "[Subspecies],[Variety],[HerbarID],[OccurrenceID],[BasisOfRecord],[Collector_Observer],"
                "[CollectionNumber]) VALUES "
                "(?1,?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)") {}
    // Returns the new record's rowid, which is the ID the findings are keyed by. A species name is
    // written to WorkNames only the first time this writer meets it; INSERT OR IGNORE covers a
    // name that an earlier writer on the same database already stored.
    int64_t Add(const Row& r) {
        if (m_names.insert(r.speciesName).second) {
            m_name.Reset();
            m_name.BindText(1, r.speciesName);
            m_name.Step();
        }
        // The statement is reused for every row, so it is reset before its parameters are bound
        // again.
        m_row.Reset();
        // i walks the parameter positions: 1 for the name, 2 and 3 for the coordinates, 4 to 8 for
        // the five texts, 9 for the altitude and 10 to 18 for the last nine texts. Changing the
        // order here or in the VALUES list shifts every later column.
        int i = 1;
        m_row.BindText(i++, r.speciesName);
        m_row.BindDouble(i++, r.latitude);
        m_row.BindDouble(i++, r.longitude);
        // GridRef, Locality, CountryCode, Date and DeterminationDate, in the column order of the
        // INSERT.
        for (const std::string* t : {&r.gridRef, &r.locality, &r.countryCode, &r.date, &r.determinationDate})
            m_row.BindText(i++, *t);
        m_row.BindInt(i++, r.altitude);
        // Genus to CollectionNumber: these nine pointers must keep the order of the last nine
        // columns of the INSERT.
        for (const std::string* t : {&r.genus, &r.family, &r.subspecies, &r.variety, &r.herbarId,
                                     &r.occurrenceId, &r.basis, &r.collector, &r.number})
            m_row.BindText(i++, *t);
        m_row.Step();
        return m_db.LastInsertRowid();
    }

private:
    CDatabase& m_db;
    CStatement m_name, m_row;
    // Names this writer has already put into WorkNames. A new writer starts empty, which is why
    // RowWriter(db).Add per row still works.
    std::set<std::string> m_names;
};

// A database from another tool may hold an occurrence ID twice: the program's own unique index
// goes, so that the shared-value check has something to find.
void DropOccurrenceIdIndex(CDatabase& db) {
    // The names are collected first, and the inner block ends the reading statement before any
    // index is dropped.
    std::vector<std::string> names;
    {
        // Matches every index on Collections whose SQL text contains OccurrenceID, whatever its
        // name.
        CStatement st(db, "SELECT name FROM sqlite_schema WHERE type='index' AND tbl_name='Collections' AND "
                          "instr(sql,'OccurrenceID')>0");
        while (st.Step())
            names.push_back(st.ColumnText(0));
    }
    // Fails the test when no index was found, so a schema without that index cannot pass unnoticed
    // while the duplicates are inserted.
    ASSERT_FALSE(names.empty());
    for (const auto& n : names)
        db.Execute("DROP INDEX [" + n + "]");
}

// Default options with the fixed date, so every run of the checks in these tests sees the same
// today.
CDataCheckOptionsNC Options() {
    CDataCheckOptionsNC o;
    o.today = kToday;
    return o;
}

// The flags the checks gave each record.
std::map<int64_t, std::set<std::string>> FlagsById(const CDataCheckResultNC& result) {
    // A record with no finding is absent from the map; callers treat absence as no flags. Two
    // findings of the same flag on one record collapse into one name.
    std::map<int64_t, std::set<std::string>> out;
    for (const auto& f : result.findings)
        out[f.id].insert(FlagInfo(f.flag).name);
    return out;
}

// One flag: the faulty record(s) and a clean twin that differs only in the flagged value.
struct FlagCase {
    const char* flag;
    std::function<void(Row&)> fault;
    // The default twin is the CleanRow record unchanged.
    std::function<void(Row&)> twin = [](Row&) {};
    int faulty = 1; // records made with the fault (shared values need two)
};

// Several entries share one flag name to cover different ways of raising it;
// GeneratedTableReportsExactlyThePlantedFaults uses only the first case of each name. The twin
// gets the helper change but not the fault, so it differs from the faulty record only in the value
// that the flag judges.
std::vector<FlagCase> FlagCases() {
    // A moved point would also disagree with its grid cell, so removing the grid reference keeps
    // the case on its one flag.
    auto noGrid = [](Row& r) { r.gridRef.clear(); };
    // The in-sea case also clears the country code, and its faulty record is expected to carry
    // in-sea alone, without outside-country.
    auto noCountry = [](Row& r) {
        r.gridRef.clear();
        r.countryCode.clear();
    };
    // With a determination date of 20000110, a collection date in 2030 would also raise
    // determined-before-collected, so the date cases that need one flag clear it.
    auto noDetermination = [](Row& r) { r.determinationDate.clear(); };
    // Each entry is flag name, fault, twin and number of faulty records. The date-impossible
    // variants cover 30 February, month 13, a seven-digit date and month 00 with a day given, the
    // last in the determination date.
    return {
        {"coordinates-missing", [](Row& r) { r.latitude = r.longitude = 0; }},
        {"coordinates-out-of-range", [](Row& r) { r.latitude = 95; }},
        {"in-sea",
         [&](Row& r) {
             noCountry(r);
             r.latitude = 30, r.longitude = -40;
         },
         noCountry},
        {"outside-country",
         [&](Row& r) {
             noGrid(r);
             r.latitude = 47.0, r.longitude = 2.0; // in France
         },
         noGrid},
        {"grid-disagrees",
         [](Row& r) { r.gridRef = GridReferenceOf(52.5, 13.4, 2, GridNotation::Qdgc).text; }},
        {"date-impossible", [](Row& r) { r.date = "19990230"; }},
        {"date-impossible", [](Row& r) { r.date = "19991301"; }},
        {"date-impossible", [](Row& r) { r.date = "1999061"; }},
        {"date-impossible", [](Row& r) { r.determinationDate = "20000010"; }},
        {"date-future",
         [&](Row& r) {
             noDetermination(r);
             r.date = "20300101";
         },
         noDetermination},
        {"date-future", [](Row& r) { r.determinationDate = "20250602"; }},
        {"date-too-early",
         [&](Row& r) {
             noDetermination(r);
             // Month and day 00 are accepted as open, as the border test shows, so only the year
             // 1749 can raise the flag: the dialog test shows 1750 as the default earliest year.
             r.date = "17490000";
         },
         noDetermination},
        {"determined-before-collected", [](Row& r) { r.determinationDate = "19990614"; }},
        {"altitude-implausible", [](Row& r) { r.altitude = 8851; }},
        {"altitude-implausible", [](Row& r) { r.altitude = -431; }},
        {"genus-differs", [](Row& r) { r.speciesName = "Picea alba"; }},
        {"family-differs", [](Row& r) { r.family = "Wrongaceae"; }},
        {"infraspecific-mismatch", [](Row& r) { r.subspecies = "minor"; }},
        {"infraspecific-mismatch", [](Row& r) { r.speciesName += " var. minor"; }},
        {"infraspecific-mismatch",
         [](Row& r) {
             // The name says subsp. minor while the field says major; the twin has both say minor,
             // so only the disagreement is judged.
             r.speciesName += " subsp. minor";
             r.subspecies = "major";
         },
         [](Row& r) {
             r.speciesName += " subsp. minor";
             r.subspecies = "minor";
         }},
        {"herbarid-shared", [](Row& r) { r.herbarId = "B 100"; }, [](Row&) {}, 2},
        {"occurrenceid-missing", [](Row& r) { r.occurrenceId = " "; }},
        {"occurrenceid-shared", [](Row& r) { r.occurrenceId = "urn:twice"; }, [](Row&) {}, 2},
        {"countrycode-unknown", [](Row& r) { r.countryCode = "QQ"; }},
        {"basisofrecord-unknown", [](Row& r) { r.basis = "Herbarium sheet"; }},
        {"collector-missing", [](Row& r) { r.collector = " "; }},
        {"number-missing", [](Row& r) { r.number.clear(); }},
    };
}

// Each test gets a new database from NewDatabase, so record IDs start afresh and FlagsById keys
// match the rowids RowWriter returns.
class DataChecksTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
        // Without this, the second record with the same OccurrenceID would fail to insert, and
        // occurrenceid-shared could not be tested.
        DropOccurrenceIdIndex(db);
    }
    // EXPECT rather than ASSERT, so a failed run still returns its partial result for the calling
    // test to inspect.
    CDataCheckResultNC Check(const std::string& filter = {}, CDataCheckOptionsNC options = Options()) {
        CDataCheckResultNC result;
        const COutcomeNC end = RunDataChecks(port, db, filter, options, result);
        EXPECT_TRUE(end.IsDone()) << end.message;
        return result;
    }
    std::string path;
    CDatabase db;
};

TEST_F(DataChecksTest, EachFlagFindsItsFaultAndNotItsCleanTwin) {
    int64_t n = 0;
    // c points into cases, which stays alive and unresized until the test ends.
    struct Made {
        const FlagCase* c;
        std::vector<int64_t> faulty;
        int64_t twin;
    };
    const auto cases = FlagCases();
    std::vector<Made> made;
    {
        // One transaction for every row of every case; the rows become visible together at Commit.
        CTransaction tx(db);
        RowWriter w(db);
        for (const FlagCase& c : cases) {
            Made m{&c, {}, 0};
            for (int k = 0; k < c.faulty; ++k) {
                // ++n gives each record its own IDs, so the only values shared between records are
                // the ones a shared-value case plants.
                Row r = CleanRow(++n);
                c.fault(r);
                m.faulty.push_back(w.Add(r));
            }
            Row twin = CleanRow(++n);
            c.twin(twin);
            m.twin = w.Add(twin);
            made.push_back(m);
        }
        tx.Commit();
    }
    // Every flag of the table has its case.
    std::set<std::string> covered;
    for (const auto& c : cases)
        covered.insert(c.flag);
    // A flag added to the table without a case here makes this count differ from kCheckFlags.
    EXPECT_EQ(covered.size(), kCheckFlags);

    const auto flags = FlagsById(Check());
    for (const Made& m : made) {
        for (const int64_t id : m.faulty) {
            const auto it = flags.find(id);
            // Each faulty record must carry exactly its case's flag, so a fault that also raises
            // some other flag fails here. Example: both "B 100" records must have just
            // {"herbarid-shared"}.
            EXPECT_EQ(it == flags.end() ? std::set<std::string>{} : it->second,
                      std::set<std::string>{m.c->flag})
                << "faulty record " << id << " of " << m.c->flag;
        }
        // The flags.at call in the message is evaluated only when the expectation fails, and the
        // ternary guards the missing-key case.
        EXPECT_EQ(flags.count(m.twin), 0u) << "clean twin of " << m.c->flag << ": "
                                           << (flags.count(m.twin) ? *flags.at(m.twin).begin() : "");
    }
}

// Every record here sits on the accepting side of a rule; a record that any check flags fails with
// its label and first flag.
TEST_F(DataChecksTest, BordersOfTheRulesAreNotFlagged) {
    // Each of these records is clean: the edges of what the checks accept.
    const std::vector<std::pair<const char*, std::function<void(Row&)>>> clean = {
        {"altitude not given", [](Row& r) { r.altitude = kNoAltitude; }},
        {"lowest altitude", [](Row& r) { r.altitude = kLowestAltitude; }},
        {"highest altitude", [](Row& r) { r.altitude = kHighestAltitude; }},
        {"open month and day", [](Row& r) { r.date = "19990000"; }},
        {"29 February of a leap year",
         [](Row& r) {
             r.date = "20000229";
             r.determinationDate = "20000301";
         }},
        {"today", [](Row& r) { r.determinationDate = kToday; }},
        {"the earliest year",
         [](Row& r) {
             r.date = "17500101";
             r.determinationDate.clear();
         }},
        {"determined in the month collected, no day given", [](Row& r) { r.determinationDate = "19990600"; }},
        {"the point on the edge of its grid cell",
         [](Row& r) {
             // Moves the point onto the corner of its own grid cell; the dereference takes for
             // granted that the cell of CleanRow's grid reference has one.
             const auto corner = PointOfGridReference(r.gridRef, GridPointKind::Corner);
             r.latitude = corner->latitude, r.longitude = corner->longitude;
             r.countryCode.clear();
         }},
        {"a hybrid sign before the genus", [](Row& r) { r.speciesName = "\xC3\x97" + r.genus + " alba"; }},
        {"a name not yet determined", [](Row& r) { r.speciesName = "unknown"; }},
        {"variety in name and field",
         [](Row& r) {
             r.speciesName += " var. minor";
             r.variety = "minor";
         }},
        {"ssp. for the subspecies",
         [](Row& r) {
             r.speciesName += " ssp. minor";
             r.subspecies = "minor";
         }},
        {"a lower-case country code", [](Row& r) { r.countryCode = "de"; }},
        {"a lower-case basis of record", [](Row& r) { r.basis = "preservedspecimen"; }},
    };
    std::vector<int64_t> ids;
    {
        // No transaction here; each Add is its own write.
        RowWriter w(db);
        int64_t n = 0;
        for (const auto& [what, change] : clean) {
            Row r = CleanRow(++n);
            change(r);
            ids.push_back(w.Add(r));
        }
    }
    const auto flags = FlagsById(Check());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(flags.count(ids[i]), 0u) << clean[i].first << ": " << *flags.at(ids[i]).begin();
}

// Each record lies outside the country its code names, and the finding's fields must name the
// coordinate change that would put the point inside, or name none.
TEST_F(DataChecksTest, OutsideCountrySaysWhichSwapWouldPutThePointInside) {
    struct HintCase {
        double latitude, longitude;
        const char* code;
        const char* hint; // nullptr: no hint
    };
    // The first case is the default point with latitude and longitude exchanged; the Peru cases
    // flip the sign of one or both coordinates.
    const std::vector<HintCase> cases = {
        {10.37, 50.42, "DE", "swapping latitude and longitude would put it inside"},
        {12.046, -77.043, "PE", "negating latitude would put it inside"},
        {-12.046, 77.043, "PE", "negating longitude would put it inside"}, // in the Indian Ocean
        {12.046, 77.043, "PE", "negating latitude and longitude would put it inside"},
        {48.85, 2.35, "DE", nullptr},
    };
    for (const auto& c : cases) {
        // CleanRow(1) each time repeats the IDs, which does not matter because only
        // outside-country is enabled below.
        Row r = CleanRow(1);
        r.latitude = c.latitude, r.longitude = c.longitude, r.countryCode = c.code;
        r.gridRef.clear();
        RowWriter(db).Add(r);
    }
    // The immediately called lambda turns every flag off and then sets outside-country alone.
    const auto result = Check("", [] {
        auto o = Options();
        o.flags.reset().set(static_cast<size_t>(CheckFlag::OutsideCountry));
        return o;
    }());
    // Each record must give exactly one finding, and findings[i] is matched to cases[i], so the
    // findings must follow insertion order.
    ASSERT_EQ(result.findings.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string& fields = result.findings[i].fields;
        if (cases[i].hint)
            EXPECT_NE(fields.find(std::string("(") + cases[i].hint + ")"), std::string::npos) << fields;
        else
            EXPECT_EQ(fields.find("would put it inside"), std::string::npos) << fields;
    }
    // With no hint, the fields list just the three values judged, in this format.
    EXPECT_EQ(result.findings[4].fields, "Latitude=48.85; Longitude=2.35; CountryCode=DE");
}

// The distance to the nearest edge of any outline, the plain way: every edge of every ring.
double PlainDistanceKm(double lat, double lon) {
    // Built once per process: each ring of each country, as (longitude, latitude) pairs, as the
    // destructuring below reads them.
    static const std::vector<std::vector<std::pair<double, double>>> rings = [] {
        std::vector<std::vector<std::pair<double, double>>> all;
        const CCountryOutlinesNC& o = CCountryOutlinesNC::Shipped();
        for (int c = 0; c < static_cast<int>(o.Countries().size()); ++c)
            for (auto& ring : o.Rings(c))
                all.push_back(std::move(ring));
        return all;
    }();
    // Flat projection around the point: kx km per degree of longitude, shrunk by cos(lat), and ky
    // km per degree of latitude. At latitude 60, cos is 0.5, so kx is about 55.66 km.
    const double kx = 111.320 * std::cos(lat * std::numbers::pi / 180), ky = 110.574;
    // Stays 1e9 when no edge lies within a degree, so a point far from every outline counts as far
    // from land.
    double best = 1e9;
    for (const auto& ring : rings)
        for (size_t i = 0; i < ring.size(); ++i) {
            const auto [x1, y1] = ring[i];
            // The modulo joins the last vertex back to the first, closing the ring.
            const auto [x2, y2] = ring[(i + 1) % ring.size()];
            // An edge whose box lies a degree away is more than 2 km away.
            if (std::max(y1, y2) < lat - 1 || std::min(y1, y2) > lat + 1 || std::max(x1, x2) < lon - 1 ||
                std::min(x1, x2) > lon + 1)
                continue;
            const double ax = (x1 - lon) * kx, ay = (y1 - lat) * ky, bx = (x2 - lon) * kx,
                         by = (y2 - lat) * ky;
            const double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
            // t is the projection of the point (the origin) onto the edge, clamped to the edge.
            // Example: a=(-3,4), b=(3,4) gives e=(6,0), len2=36 and t=18/36=0.5, so the nearest
            // point is (0,4), 4 km away. A zero-length edge uses a itself.
            const double t = len2 > 0 ? std::clamp(-(ax * ex + ay * ey) / len2, 0.0, 1.0) : 0;
            best = std::min(best, std::hypot(ax + t * ex, ay + t * ey));
        }
    return best;
}

TEST_F(DataChecksTest, CountryChecksAgreeWithThePlainPointInPolygonTest) {
    // Europe with its seas and coasts: land, sea and borders in every mix.
    const CCountryOutlinesNC& outlines = CCountryOutlinesNC::Shipped();
    // A fixed seed keeps the 10000 points the same on every run.
    std::mt19937 random(20250601);
    std::uniform_real_distribution<double> lat(35, 60), lon(-12, 30);
    std::vector<std::pair<double, double>> points;
    std::vector<std::string> codes;
    {
        CTransaction tx(db);
        RowWriter w(db);
        // Points in no outline get FR, so a far-from-land sea point must also raise
        // outside-country, as checked below.
        const int fr = outlines.CountryIndex("FR");
        for (int i = 0; i < 10000; ++i) {
            Row r = CleanRow(i + 1);
            r.latitude = lat(random), r.longitude = lon(random);
            r.gridRef.clear();
            // The country the plain test finds, or France for a point in the sea.
            const int plain =
                outlines.CountryAtPlain(r.latitude, r.longitude, CCountryOutlinesNC::Plain::EveryEdge);
            // A land point gets the very country the plain test puts it in, so neither country
            // flag may fire for it.
            r.countryCode = outlines.Countries()[static_cast<size_t>(plain >= 0 ? plain : fr)].code;
            points.emplace_back(r.latitude, r.longitude);
            codes.push_back(r.countryCode);
            w.Add(r);
        }
        tx.Commit();
    }
    auto o = Options();
    o.flags.reset()
        .set(static_cast<size_t>(CheckFlag::InSea))
        .set(static_cast<size_t>(CheckFlag::OutsideCountry));
    // Only the two country flags run, so other flags cannot mix into the sets compared below.
    const auto flags = FlagsById(Check("", o));
    int sea = 0, land = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [la, lo] = points[i];
        const bool inCountry = outlines.CountryAtPlain(la, lo, CCountryOutlinesNC::Plain::EveryEdge) >= 0;
        // Rows were written into a fresh table in order, so point i has record ID i+1.
        const auto it = flags.find(static_cast<int64_t>(i + 1));
        const std::set<std::string> got = it == flags.end() ? std::set<std::string>{} : it->second;
        if (inCountry) {
            ++land;
            // *got.begin() is evaluated only when got is not empty, that is, when the expectation
            // fails.
            EXPECT_TRUE(got.empty()) << la << "," << lo << " " << codes[i] << ": " << *got.begin();
            continue;
        }
        ++sea;
        // In no outline: in the sea exactly where no coast lies within the tolerance.
        const bool farFromLand = PlainDistanceKm(la, lo) > kCoastToleranceKm;
        // A sea point within the coast tolerance must not be in the sea, and beyond it must be;
        // outside-country is not judged for points near the coast.
        EXPECT_EQ(got.count("in-sea") == 1, farFromLand) << la << "," << lo;
        if (farFromLand) {
            EXPECT_EQ(got.count("outside-country"), 1u) << la << "," << lo;
        }
    }
    // Both kinds must be well represented for the agreement to mean anything.
    EXPECT_GT(land, 2000);
    EXPECT_GT(sea, 2000);
}

TEST_F(DataChecksTest, PointsJustOffACoastAreNotInTheSea) {
    // A few hundred metres off the outlines' coast, measured from a coast vertex straight out to sea.
    const CCountryOutlinesNC& outlines = CCountryOutlinesNC::Shipped();
    struct Off {
        double latitude, longitude;
    };
    std::vector<Off> off;
    for (const char* code : {"PT", "NO", "AU", "CL"}) {
        // The ring with the most vertices is taken as the country's main coast.
        const auto rings = outlines.Rings(outlines.CountryIndex(code));
        const auto& ring = *std::max_element(
            rings.begin(), rings.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
        int found = 0;
        // The step samples about 40 vertices spread round the ring and stops after five usable
        // ones per country.
        for (size_t i = 0; i < ring.size() && found < 5; i += ring.size() / 40 + 1) {
            const auto [x, y] = ring[i];
            // 300 m in each of four directions: the first that is in the sea.
            const double dy = 0.3 / 110.574, dx = 0.3 / (111.32 * std::cos(y * std::numbers::pi / 180));
            // The four offsets are east, west, north and south, since ox shifts the longitude; the
            // first one that lies in no country is kept.
            for (const auto& [ox, oy] : {std::pair{dx, 0.0}, {-dx, 0.0}, {0.0, dy}, {0.0, -dy}})
                if (outlines.CountryAt(y + oy, x + ox) < 0) {
                    off.push_back({y + oy, x + ox});
                    ++found;
                    break;
                }
        }
    }
    // At most 20 points (four countries, five each); at least 12 must have been found for the test
    // to cover enough coasts.
    ASSERT_GE(off.size(), 12u);
    for (const Off& p : off) {
        // Country code and grid reference are cleared, so only the sea check judges the point.
        Row r = CleanRow(1);
        r.latitude = p.latitude, r.longitude = p.longitude;
        r.gridRef.clear();
        r.countryCode.clear();
        RowWriter(db).Add(r);
    }
    const auto result = Check();
    EXPECT_EQ(result.Count(CheckFlag::InSea), 0);
    // And 5 km out they are.
    EXPECT_TRUE(NearOutline(off[0].latitude, off[0].longitude, -1, 1.0));
}

TEST_F(DataChecksTest, GeneratedTableReportsExactlyThePlantedFaults) {
    constexpr int64_t kRecords = 100000;
    // Flag by flag, how many records carry its fault: shared values come in pairs.
    const auto cases = FlagCases();
    // emplace keeps the first case of each flag name and ignores later ones.
    std::map<std::string, const FlagCase*> firstCase;
    for (const auto& c : cases)
        firstCase.emplace(c.flag, &c);
    std::vector<std::pair<const FlagCase*, int64_t>> plan; // case and its records
    int64_t planted = 0, k = 0;
    for (const auto& f : CheckFlagTable()) {
        // at() throws when a flag of the table has no case.
        const FlagCase* c = firstCase.at(f.name);
        // The k-th flag gets its own count: 7+3k single records, or 2*(5+k) records for a shared
        // flag. The first flag gets 7, so a count credited to the wrong flag shows up.
        const int64_t n = c->faulty == 2 ? 2 * (5 + k) : 7 + 3 * k;
        plan.emplace_back(c, n);
        planted += n;
        ++k;
    }
    std::vector<int64_t> order(kRecords);
    for (int64_t i = 0; i < kRecords; ++i)
        order[static_cast<size_t>(i)] = i + 1;
    // Seeded shuffle: the faulty records are spread over all IDs in the same way on every run.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::map<int64_t, std::pair<const FlagCase*, int64_t>> faultOf; // record number: case, pair group
    size_t next = 0;
    for (const auto& [c, n] : plan)
        for (int64_t j = 0; j < n; ++j)
            faultOf[order[next++]] = {c, j / 2};
    {
        CTransaction tx(db);
        RowWriter w(db);
        for (int64_t i = 1; i <= kRecords; ++i) {
            Row r = CleanRow(i);
            // Points move within 0.4 degrees of the default; the moduli 400 and 397 give many
            // distinct points. The grid reference is cleared before any fault is applied, so a
            // grid-disagrees fault still sets its own.
            r.latitude = 50.3 + static_cast<double>(i % 400) / 1000,
            r.longitude = 10.3 + static_cast<double>(i % 397) / 1000;
            r.gridRef.clear();
            const auto it = faultOf.find(i);
            if (it != faultOf.end()) {
                const auto [c, group] = it->second;
                c->fault(r);
                // Each pair shares a value of its own.
                if (c->faulty == 2) {
                    // Each pair gets its own value, for example "B 100-0" and "B 100-1", so every
                    // pair is found as one shared value of two records.
                    if (r.herbarId == "B 100") r.herbarId += "-" + std::to_string(group);
                    if (r.occurrenceId == "urn:twice") r.occurrenceId += "-" + std::to_string(group);
                }
            }
            w.Add(r);
        }
        tx.Commit();
    }
    const auto result = Check();
    EXPECT_EQ(result.records, kRecords);
    // Each planted record raises exactly one flag, so the number of flagged records equals the
    // number of planted faults.
    EXPECT_EQ(result.flaggedRecords, planted);
    for (const auto& [c, n] : plan)
        EXPECT_EQ(result.Count(*CheckFlagNamed(c->flag)), n) << c->flag;
    // The filter narrows what is checked, shared values included.
    const auto some = Check("[ID]<=50000");
    EXPECT_EQ(some.records, 50000);
    int64_t expected = 0;
    for (const auto& [id, fault] : faultOf)
        if (id <= 50000 && fault.first->faulty == 1) ++expected;
    int64_t single = 0;
    for (const auto& f : some.findings)
        if (f.flag != CheckFlag::HerbarIdShared && f.flag != CheckFlag::OccurrenceIdShared) ++single;
    EXPECT_EQ(single, expected);
}

// Dates are eight digits, year, month and day; month and day 00 stand for an open value. 2000 is a
// leap year and 1900 is not, and year 0000 is rejected.
TEST(DataCheckDates, RealDatesOfTheCalendar) {
    const std::vector<std::pair<const char*, bool>> dates = {
        {"19990615", true},  {"19990600", true},  {"19990000", true},  {"20000229", true},
        {"19000229", false}, {"19990230", false}, {"19991301", false}, {"19990010", false},
        {"00000101", false}, {"1999061", false},  {"1999-06-", false}, {"199906155", false},
    };
    for (const auto& [text, real] : dates)
        EXPECT_EQ(IsRealDate(text), real) << text;
}

// By default every flag is on; each flag is stored as 0 or 1 under its name in
// kCheckSettingsSection, and the earliest year round-trips. The names are looked up
// case-sensitively, so "In-Sea" is not found.
TEST(DataCheckSettings, FlagsAndYearAreRemembered) {
    CMemorySettingsStoreNC settings;
    CDataCheckOptionsNC o = LoadCheckOptions(settings);
    EXPECT_TRUE(o.flags.all());
    EXPECT_EQ(o.earliestYear, kDefaultEarliestYear);
    o.flags.reset(static_cast<size_t>(CheckFlag::NumberMissing));
    o.earliestYear = 1800;
    SaveCheckOptions(settings, o);
    EXPECT_EQ(settings.GetInt(kCheckSettingsSection, "number-missing", 1), 0);
    EXPECT_EQ(settings.GetInt(kCheckSettingsSection, "in-sea", 0), 1);
    const auto back = LoadCheckOptions(settings);
    EXPECT_EQ(back.flags, o.flags);
    EXPECT_EQ(back.earliestYear, 1800);
    for (const auto& f : CheckFlagTable())
        EXPECT_EQ(CheckFlagNamed(f.name), f.flag);
    EXPECT_FALSE(CheckFlagNamed("In-Sea"));
}

class CheckDataCommandTest : public TempDirTest {
protected:
    // Record 2 gets an implausible altitude and record 4 lacks both collector and number: two
    // flagged records with three findings. Records 1 and 3 start marked, so marking must replace
    // them and undo must bring them back.
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        {
            // The database is closed at the end of this block, before the document opens the same
            // file.
            CDatabase db;
            db.Open(path);
            RowWriter w(db);
            for (int64_t i = 1; i <= 6; ++i) {
                Row r = CleanRow(i);
                if (i == 2) r.altitude = 9000;
                if (i == 4) {
                    r.collector.clear();
                    r.number.clear();
                }
                w.Add(r);
            }
            db.Execute("UPDATE [Collections] SET [Selection]=TRUE WHERE [ID] IN (1,3)");
        }
        set = &doc.CollectionsSet(path);
        settings.WriteInt(kCheckSettingsSection, "date-future", 0); // today moves; the rest is fixed
    }
    CCommandContextNC Ctx() { return {port, settings, &doc, nullptr}; }
    // IDs of the marked records in ascending order, each followed by a space.
    std::string Marks() {
        std::string out;
        CStatement st(doc.Database(), "SELECT [ID] FROM [Collections] WHERE [Selection] ORDER BY [ID]");
        while (st.Step())
            out += std::to_string(st.ColumnInt(0)) + " ";
        return out;
    }
    std::string path;
    CNerivoCollectionsDoc doc;
    CCollectionsSet* set = nullptr;
    CMemorySettingsStoreNC settings;
};

TEST_F(CheckDataCommandTest, ReportsMarksAfterAskingAndUndoes) {
    const std::string before = Dump(doc.Database());
    std::vector<bool> offered;
    // The callback records which flags the dialog offers and changes the earliest year to 1800
    // before accepting.
    port.dialogs = {[&](CDialogModel& m) {
        auto& d = dynamic_cast<CCheckDataDialogModel&>(m);
        offered = d.checked;
        EXPECT_EQ(d.names.size(), kCheckFlags);
        EXPECT_EQ(d.earliestYear, "1750");
        d.earliestYear = "1800";
        return true;
    }};
    // No to the question whether to mark, so this run may only report.
    port.answers = {Answer::No};
    ASSERT_TRUE(CheckDataCommand(Ctx(), *set));
    // Off because SetUp stored date-future as 0 in the settings.
    EXPECT_FALSE(offered[static_cast<size_t>(CheckFlag::DateFuture)]);
    EXPECT_EQ(settings.GetInt(kCheckSettingsSection, "EarliestYear", 0), 1800);
    // Declined: the check changed nothing.
    EXPECT_EQ(Dump(doc.Database()), before);
    // Only the first line of the question is compared.
    EXPECT_EQ(port.LastText().substr(0, port.LastText().find('\n')), "Mark the 2 flagged records?");

    ASSERT_EQ(port.previews.size(), 1u);
    const auto& p = port.previews[0];
    std::vector<std::string> lines;
    for (int row = 0; row < p.rows; ++row)
        lines.push_back(p.table.GetText(row, 0) + "|" + p.table.GetText(row, 1) + "|" +
                        p.table.GetText(row, 2));
    // The first row is the header, with the summary of the run.
    EXPECT_EQ(lines[0], "Count|Flag|Check data: 6 records checked, 2 flagged");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "1|altitude-implausible|" + std::string(FlagInfo(CheckFlag::AltitudeImplausible).sentence)),
        lines.end());
    // A flag with no findings still has its row, count 0, and its sentence shows the year chosen
    // in the dialog.
    EXPECT_NE(
        std::find(
            lines.begin(), lines.end(),
            "0|date-too-early|The collection date lies before the earliest year set for the check (1800)."),
        lines.end());
    // The last rows list each finding by record ID with the fields judged; collector and number of
    // record 4 come as two rows.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "ID|Flag|Fields", "2|altitude-implausible|Altitude=9000",
                        "4|collector-missing|Collector_Observer=", "4|number-missing|CollectionNumber="}));

    // Yes: exactly the flagged records are marked, in one undoable step.
    port.dialogs = {[](CDialogModel&) { return true; }};
    port.answers = {Answer::Yes};
    ASSERT_TRUE(CheckDataCommand(Ctx(), *set));
    // Only 2 and 4 stay marked; the earlier marks on 1 and 3 are gone.
    EXPECT_EQ(Marks(), "2 4 ");
    const auto history = ReadHistory(doc.Database());
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history[0].caption, "Mark flagged records");
    // The latest command in the history is undone, restoring the earlier marks and the whole dump.
    EXPECT_EQ(UndoLatestCommand(port, doc.Database()).outcome.kind, OutcomeKind::Done) << port.LastText();
    EXPECT_EQ(Marks(), "1 3 ");
    EXPECT_EQ(Dump(doc.Database()), before);
}

TEST_F(CheckDataCommandTest, AWrongYearIsAskedAgainAndStopChangesNothing) {
    const std::string before = Dump(doc.Database());
    int shown = 0;
    // Builds a dialog callback that types the given year and counts each display in shown.
    auto dialog = [&](const char* year) {
        return [&shown, year](CDialogModel& m) {
            ++shown;
            dynamic_cast<CCheckDataDialogModel&>(m).earliestYear = year;
            return true;
        };
    };
    // A non-number, a number too large and zero are each refused and the dialog is shown again;
    // "1750" is accepted on the fourth display.
    port.dialogs = {dialog("17a0"), dialog("99999999999"), dialog("0"), dialog("1750")};
    port.answers = {Answer::No};
    ASSERT_TRUE(CheckDataCommand(Ctx(), *set));
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(port.Texts()[0], "The earliest year must be a whole number from 1 to 9999.");

    port.dialogs = {[](CDialogModel&) { return true; }};
    // The port stops the run at its first step; the command then returns false, shows only the
    // stop message, no report, and writes no history.
    port.stopAtStep = 1;
    port.shown.clear();
    port.previews.clear();
    EXPECT_FALSE(CheckDataCommand(Ctx(), *set));
    EXPECT_EQ(port.Texts(), std::vector<std::string>{"Stopped: nothing was changed."});
    EXPECT_TRUE(port.previews.empty());
    EXPECT_EQ(Dump(doc.Database()), before);
    EXPECT_TRUE(ReadHistory(doc.Database()).empty());
}

} // namespace

} // namespace nc::test
