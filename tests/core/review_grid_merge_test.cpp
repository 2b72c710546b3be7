// Merge by ID against records of the same run, grid references at the edges of the globe and for
// co-ordinates that are not set, and numbers read from text.
#include "GermanLocale.h"
#include "TestSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/batch/GridReferenceCommandsNC.h"
#include "core/batch/GridReferencesNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/NumberConversions.h"
#include "core/edits/FieldEditsNC.h"
#include "core/engine/CStatement.h"
#include "core/engine/CVariant.h"
#include "core/service/MergeDatabasesNC.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>

namespace nc::test {
namespace {

// Opens the file read-only and non-exclusive, so it can be read while a test still holds its own
// handle. It returns the first column of the first row as text, or "<null>" when there is no row
// or the value is null; a count(*) over an empty table therefore gives "0", not "<null>".
std::string Scalar(const std::string& path, const std::string& sql) {
    CDatabase db;
    db.Open(path, {.exclusive = false, .readOnly = true});
    CStatement st(db, sql);
    return st.Step() && !st.ColumnIsNull(0) ? st.ColumnText(0) : std::string("<null>");
}

// ---------------------------------------------------------------------------------------------
// Merge by ID

TEST_F(TempDirTest, MergeByIdComparesOnlyWithGoalRecordsThatExistedBeforeTheRun) {
    // Goal IDs 1-3 with its counter at 10; source IDs 1-4 and 11. Source 4 becomes goal 11, and
    // source 11 must not then be taken for a changed copy of it.
    const std::string goal = NewDatabase("goal.mdb");
    const std::string source = PathOf("source.mdb");
    {
        CDatabase db;
        db.Open(goal);
        // Eleven records give both files an ID 4 and an ID 11. Their localities are then made
        // distinct so that the final check can tell where each appended row came from.
        for (int i = 1; i <= 11; ++i)
            AddSpecimen(db, "Acacia erioloba", "Place " + std::to_string(i));
        db.Execute("UPDATE [Collections] SET [Locality]='Four' WHERE [ID]=4");
        db.Execute("UPDATE [Collections] SET [Locality]='Eleven' WHERE [ID]=11");
    }
    std::filesystem::copy_file(goal, source);
    {
        CDatabase db;
        db.Open(source);
        db.Execute("DELETE FROM [Collections] WHERE [ID] BETWEEN 5 AND 10");
    }
    {
        CDatabase db;
        db.Open(goal);
        db.Execute("DELETE FROM [Collections] WHERE [ID]>3");
        // With the counter at 10, goal's next AUTOINCREMENT ID is 11. Source 4 is therefore
        // appended as 11, which is the same ID as source 11. Because goal ID 11 did not exist
        // before the run, source 11 must be appended as 12 and not compared with the new row.
        db.Execute("UPDATE sqlite_sequence SET seq=10 WHERE name='Collections'");
    }
    CMergeCountsNC counts;
    // With confirm and askAfterTable false, the run asks no questions; counts receives the
    // appended and conflict totals checked below.
    ASSERT_TRUE(MergeMainRun(port, {.source = source, .goal = goal, .confirm = false, .askAfterTable = false},
                             true, &counts));
    EXPECT_EQ(port.LastText(),
              "Merge [Collections] done: 2 records appended, 0 completed from the source, 0 left "
              "for the question database.");
    EXPECT_EQ(counts.appended, 2);
    EXPECT_EQ(counts.conflicts, 0);
    // IDs 1-3 match the source and stay as they were. Source 4 ('Four') becomes 11 and source 11
    // ('Eleven') becomes 12.
    EXPECT_EQ(Scalar(goal, "SELECT group_concat([ID]||':'||[Locality],'|') FROM [Collections]"),
              "1:Place 1|2:Place 2|3:Place 3|11:Four|12:Eleven");
    // With no conflicts, nothing is written to the question database beside goal.
    EXPECT_EQ(Scalar(QuestionDatabasePath(goal), "SELECT count(*) FROM [Collections]"), "0");
}

// ---------------------------------------------------------------------------------------------
// Grid references at the edges of the globe

TEST(GridReferenceEdges, PointsOnTheAntimeridianAndThePolesBelongToTheLastCellInside) {
    // letters is the number of quarter letters after the degree cell, and qdgc is the exact text
    // expected for the point.
    struct Case {
        double latitude, longitude;
        int letters;
        const char* qdgc;
    };
    // Points exactly on ±180 longitude or ±90 latitude fall into the last cell inside, 179 or 89,
    // never into a cell numbered 180 or 90. For example, -90/180 with two letters gives E179S89
    // followed by DD.
    const Case cases[] = {
        {-16.6, 180, 2, "E179S16DB"},   {-16.6, -180, 2, "W179S16DB"},      {90, 0, 1, "E000N89C"},
        {-90, 17.2, 2, "E017S89CC"},    {-90, 180, 2, "E179S89DD"},         {90, -180, 0, "W179N89"},
        {-90, -180, 5, "W179S89DDDDD"}, {89.9999, 179.9999, 1, "E179N89D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qdgc));
        const CGridRefResult ref = GridReferenceOf(c.latitude, c.longitude, c.letters, GridNotation::Qdgc);
        EXPECT_EQ(ref.fault, GridRefFault::None);
        EXPECT_EQ(ref.text, c.qdgc);
        // Read back, the cell lies inside the globe and holds the point.
        for (const GridPointKind kind : {GridPointKind::Centre, GridPointKind::Corner}) {
            const auto p = PointOfGridReference(ref.text, kind);
            ASSERT_TRUE(p);
            EXPECT_LE(std::fabs(p->latitude), 90.0);
            EXPECT_LE(std::fabs(p->longitude), 180.0);
            // Absolute values are compared, so a point at -180 read back from a W179 cell still
            // lies within one degree of it.
            EXPECT_LE(std::fabs(std::fabs(p->latitude) - std::fabs(c.latitude)), 1.0);
            EXPECT_LE(std::fabs(std::fabs(p->longitude) - std::fabs(c.longitude)), 1.0);
        }
    }
    // The tree-atlas notation reaches the south pole too.
    EXPECT_EQ(GridReferenceOf(-90, 17.2, 1, GridNotation::TreeAtlas).text, "8917C");
}

TEST(GridReferenceEdges, CoordinatesBeyondTheGlobeAreRefusedBeforeAnyConversion) {
    const double inf = std::numeric_limits<double>::infinity();
    // The points include huge magnitudes, infinities and values just 0.0001 past each limit. Each
    // must give OutsideTheGlobe and empty text in both notations.
    const std::pair<double, double> points[] = {
        {1e19, 1e19},   {-1e19, 0}, {0, -1e19}, {90.0001, 0}, {-90.0001, 0}, {0, 180.0001},
        {0, -180.0001}, {inf, 0},   {0, -inf},  {-95, 17}, // the last also south and east, as tree-atlas
                                                           // wants
    };
    for (const auto& [latitude, longitude] : points) {
        SCOPED_TRACE(std::to_string(latitude) + "/" + std::to_string(longitude));
        for (const GridNotation notation : {GridNotation::Qdgc, GridNotation::TreeAtlas}) {
            const CGridRefResult ref = GridReferenceOf(latitude, longitude, 2, notation);
            EXPECT_EQ(ref.fault, GridRefFault::OutsideTheGlobe);
            EXPECT_EQ(ref.text, "");
        }
    }
}

TEST(GridReferenceEdges, AReferenceBeyondTheGlobeCannotBeRead) {
    // Each text names longitude 180, latitude 90 or tree-atlas latitude 90, none of which is a
    // cell inside the globe.
    for (const char* text :
         {"E180S90DD", "E180S16CA", "E180N00", "W180S10", "E017S90", "W000N90A", "9017CA", "E179S90"})
        EXPECT_FALSE(PointOfGridReference(text, GridPointKind::Centre)) << text;
    // E179S89 spans 179-180 E and 89-90 S. DD halves it twice toward the south-east, leaving a
    // 0.25° cell whose centre lies 0.125 from the edges: -89.875 and 179.875.
    const auto last = PointOfGridReference("E179S89DD", GridPointKind::Centre);
    ASSERT_TRUE(last);
    EXPECT_DOUBLE_EQ(last->latitude, -89.875);
    EXPECT_DOUBLE_EQ(last->longitude, 179.875);
}

TEST(GridReferenceEdges, TheCornerAtTheOriginHasNoNegativeZero) {
    for (const char* text : {"W000S00", "W000N00A", "E000S00AA", "0000"}) {
        SCOPED_TRACE(text);
        const auto p = PointOfGridReference(text, GridPointKind::Corner);
        ASSERT_TRUE(p);
        // The expected "0;0" holds for the W and S references too, whose corner lies on the
        // origin; neither co-ordinate may read as a negative zero.
        EXPECT_EQ(DoubleText(p->latitude) + ";" + DoubleText(p->longitude), "0;0");
    }
}

// ---------------------------------------------------------------------------------------------
// The grid-reference commands on co-ordinates 0/0 (not set) and beyond the globe

class GridCommandsTest : public TempDirTest {
protected:
    // Each test gets a fresh database, opened on db and shared by every helper below.
    void SetUp() override {
        TempDirTest::SetUp();
        path = NewDatabase();
        db.Open(path);
    }
    // A record with its co-ordinates and grid reference; returns its ID.
    int64_t Add(double latitude, double longitude, const std::string& grid) {
        const int64_t id = AddSpecimen(db, "Acacia erioloba");
        // The record's co-ordinates and grid reference are set after it is added, matched by the
        // ID that AddSpecimen returns.
        CStatement st(db, "UPDATE [Collections] SET [Latitude]=?1,[Longitude]=?2,[GridRef]=?3 WHERE [ID]=?4");
        st.BindDouble(1, latitude);
        st.BindDouble(2, longitude);
        st.BindText(3, grid);
        st.BindInt(4, id);
        st.Step();
        return id;
    }
    // Rows come in ID order; SQLite writes a REAL zero as "0.0", which the expected strings rely
    // on.
    std::string Rows() {
        CStatement st(db, "SELECT group_concat([Latitude]||':'||[Longitude]||':'||[GridRef],'|') FROM "
                          "(SELECT * FROM [Collections] ORDER BY [ID])");
        return st.Step() ? st.ColumnText(0) : std::string();
    }
    COutcomeNC GridRefs(CBatchCountsNC& counts, GridNotation notation = GridNotation::Qdgc) {
        CRecordSet set;
        set.Open(db, "Collections");
        // The run uses a resolution of two letters in the given notation, with no document or
        // view.
        return CalculateGridReferences({port, settings, nullptr, nullptr}, set, {2, notation}, counts);
    }
    COutcomeNC Coordinates(CBatchCountsNC& counts, GridPointKind kind) {
        CRecordSet set;
        set.Open(db, "Collections");
        return CalculateCoordinates({port, settings, nullptr, nullptr}, set, kind, counts);
    }

    std::string path;
    CDatabase db;
    CMemorySettingsStoreNC settings;
};

TEST_F(GridCommandsTest, GridReferencesLeaveRecordsWithoutCoordinatesAlone) {
    Add(0, 0, "2217CA");          // a hand-entered reference, co-ordinates not set
    Add(0, 0, "");                // nothing known
    Add(-22.6, 17.2, "");         // a reference to write
    Add(-90.875, 180.875, "old"); // beyond the globe: reported and kept
    // This Yes answers the single message about the record outside the globe.
    port.answers = {Answer::Yes};
    CBatchCountsNC counts;
    ASSERT_TRUE(GridRefs(counts).IsDone());
    // Only the third row changes. The 0/0 rows keep their references, and the row outside the
    // globe keeps "old".
    EXPECT_EQ(Rows(), "0.0:0.0:2217CA|0.0:0.0:|-22.6:17.2:E017S22CA|-90.875:180.875:old");
    EXPECT_EQ(counts.changed, 1);
    EXPECT_EQ(counts.unchanged, 3);
    ASSERT_EQ(port.shown.size(), 1u);
    // rfind at position 0 equal to 0 checks that the message starts with this text.
    EXPECT_EQ(port.shown[0].text.rfind("A record with co-ordinates outside the globe exists:\n"
                                       "Lat.\t-90.875\nLong\t180.875\n\nPress",
                                       0),
              0u)
        << port.shown[0].text;
    EXPECT_EQ(BatchDoneMessage(counts, kGridReferencesUnchanged),
              "Done,\n1 record has been changed.\n3 records were left unchanged: no latitude or longitude "
              "(0/0 is taken as not set), or outside the globe or the range of the tree-atlas notation.");
}

TEST_F(GridCommandsTest, CoordinatesAreNotTakenFromTheCellOfUnsetCoordinates) {
    struct Case {
        const char* grid;
        GridPointKind kind;
        const char* after; // latitude:longitude afterwards
    };
    // The expected values follow from the cell sizes. E000S00D is the south-east half-degree
    // quarter of the first cell, with its centre at -0.75/0.75, and E000N00AB has its corner 0.25
    // east of the origin.
    const Case cases[] = {
        // The references grid-refs made from 0/0, at any resolution, stand for "not set".
        {"E000N00AA", GridPointKind::Centre, "-22.6:17.2"},
        {"E000N00", GridPointKind::Centre, "-22.6:17.2"},
        {"0000A", GridPointKind::Corner, "-22.6:17.2"},
        {"W000S00", GridPointKind::Corner, "-22.6:17.2"},
        // A cell beyond the globe cannot be read.
        {"E180S90DD", GridPointKind::Centre, "-22.6:17.2"},
        // Cells beside the origin are places like any other.
        {"E000N00AB", GridPointKind::Corner, "0.0:0.25"},
        {"E000S00D", GridPointKind::Centre, "-0.75:0.75"},
        {"2217CA", GridPointKind::Centre, "-22.625:17.125"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        db.Execute("DELETE FROM [Collections]");
        Add(-22.6, 17.2, c.grid);
        CBatchCountsNC counts;
        ASSERT_TRUE(Coordinates(counts, c.kind).IsDone());
        // A case counts as kept when its expected co-ordinates equal the ones Add wrote.
        const bool kept = std::string(c.after) == "-22.6:17.2";
        EXPECT_EQ(Rows(), std::string(c.after) + ":" + c.grid);
        EXPECT_EQ(counts.changed, kept ? 0 : 1);
        EXPECT_EQ(counts.unchanged, kept ? 1 : 0);
    }
    // With 0 changed and 1 unchanged, the message must read "0 records have" and "1 record was".
    EXPECT_EQ(BatchDoneMessage({0, 1}, kCoordinatesUnchanged),
              "Done,\n0 records have been changed.\n1 record was left unchanged: their grid references are "
              "empty, cannot be read or name the cell of co-ordinates not set (0/0).");
}

// ---------------------------------------------------------------------------------------------
// Numbers read from text

// Only decimal digits make a number, whatever the locale.
void ExpectOnlyDecimalDigitsMakeANumber() {
    // leading is what is read from the front of the text; whole tells whether the entire text is a
    // number.
    struct Case {
        const char* text;
        double leading; // LeadingDouble
        bool whole;     // ReadDouble reads it
    };
    // Words starting with inf or nan, and hexadecimal forms that std::strtod would accept, must
    // give 0. A comma is not a decimal sign here, even under a German locale, so "1,5" reads as 1.
    const Case cases[] = {
        {"Information", 0, false}, {"inf", 0, false},   {"-inf", 0, false},    {"+INF", 0, false},
        {"infinity", 0, false},    {"Nancy", 0, false}, {"nan", 0, false},     {"-nan(1)", 0, false},
        {"0x1p3", 0, false},       {"0x10", 0, false},  {" .5e1 m", 5, false}, {"-22.5", -22.5, true},
        {"+3", 3, true},           {"1e3", 1000, true}, {"2.5 m", 2.5, false}, {"-.5", -0.5, true},
        {".", 0, false},           {"-", 0, false},     {"e5", 0, false},      {"1,5", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double leading = LeadingDouble(c.text);
        // No text may yield infinity or NaN.
        EXPECT_TRUE(std::isfinite(leading));
        EXPECT_EQ(leading, c.leading);
        // Conversion through CVariant must give the same value as LeadingDouble.
        EXPECT_EQ(CVariant::FromText(c.text).AsDouble(), c.leading);
        // whole is only compared when the read succeeds, so its starting 42 is never checked.
        double whole = 42;
        EXPECT_EQ(ReadDouble(c.text, whole) == NumberRead::Ok, c.whole);
        if (c.whole) {
            EXPECT_EQ(whole, c.leading);
        }
    }
}

TEST(TextNumbers, OnlyDecimalDigitsMakeANumber) {
    ExpectOnlyDecimalDigitsMakeANumber();
}

TEST(NumbersUnderAGermanLocale, OnlyDecimalDigitsMakeANumber) {
    GermanLocale german;
    // Without the locale the test is skipped, unless NC_REQUIRE_DE_LOCALE is set, which turns the
    // skip into a failure.
    if (!german.ok) {
        if (std::getenv("NC_REQUIRE_DE_LOCALE")) FAIL() << "the locale de_DE.UTF-8 cannot be set";
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    }
    ExpectOnlyDecimalDigitsMakeANumber();
}

TEST_F(TempDirTest, CopyingAWordThatStartsLikeInfinityIntoLatitudeWritesZero) {
    const std::string path = NewDatabase();
    CDatabase db;
    db.Open(path);
    for (const char* locality : {"Information", "Nancy", "12.5 km N of Windhoek"})
        AddSpecimen(db, "Acacia erioloba", locality);
    // Every latitude starts at 1, so a written 0 shows as a change.
    db.Execute("UPDATE [Collections] SET [Latitude]=1");
    const COutcomeNC r =
        CopyContents(port, {db, DataSet::Collections, ""}, {.fromField = "Locality", .toField = "Latitude"});
    EXPECT_TRUE(r.IsDone()) << port.LastText();
    CStatement st(db, "SELECT group_concat([Latitude],'|') FROM (SELECT * FROM [Collections] ORDER BY [ID])");
    ASSERT_TRUE(st.Step());
    // "Information" and "Nancy" start like inf and nan yet give 0.0; the leading 12.5 of the third
    // locality is kept.
    EXPECT_EQ(st.ColumnText(0), "0.0|0.0|12.5");
}

} // namespace
} // namespace nc::test
