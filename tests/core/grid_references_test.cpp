// Grid references in both notations, both ways.
#include "core/batch/GridReferencesNC.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace nc::test {

TEST(GridReferences, ThePointGivesItsCellAtEveryResolution) {
    struct RefCase {
        double latitude, longitude;
        int letters;
        const char* qdgc;
        const char* treeAtlas; // "" where the notation refuses the point
    };
    // Each case traces one point down the letters: -22.6/17.2 is the degree cell S22 E017 with
    // fractions 0.6 and 0.2. The first halving at 0.5 puts it away from the equator and near the
    // meridian, giving C. The remainders 0.1 and 0.2 fall below 0.25, giving A, so two letters
    // read CA.
    const RefCase cases[] = {
        {-22.6, 17.2, 0, "E017S22", "2217"},
        {-22.6, 17.2, 1, "E017S22C", "2217C"},
        {-22.6, 17.2, 2, "E017S22CA", "2217CA"},
        {-22.6, 17.2, 3, "E017S22CAB", "2217CAB"},
        {-22.6, 17.2, 4, "E017S22CABD", "2217CABD"},
        {-22.6, 17.2, 5, "E017S22CABDC", "2217CABDC"},
        // On the half-way line: the half nearer the equator and the meridian.
        {-22.5, 17.5, 1, "E017S22A", "2217A"},
        {-22.5, 17.75, 2, "E017S22BC", "2217BC"},
        // Two digits for each degree, so that the reading can tell them apart.
        {-5.2, 17.2, 2, "E017S05AA", "0517AA"},
        {-5.7, 17.2, 2, "E017S05CA", "0517CA"},
        {-22.6, 5.2, 2, "E005S22CA", "2205CA"},
        {0, 0, 1, "E000N00A", "0000A"},
        // The letters read the absolute fractions in every hemisphere.
        {22.6, -17.2, 2, "W017N22CA", ""},
        {22.6, 17.2, 2, "E017N22CA", ""},
        {-22.6, -17.2, 2, "W017S22CA", ""},
        {-0.3, -0.8, 1, "W000S00B", ""},
        {-33.9, 100.0, 1, "E100S33C", ""},
        {-33.9, 99.99, 1, "E099S33D", "3399D"},
        {-89.99, -179.99, 0, "W179S89", ""},
    };
    // Each point is checked in both notations. The tree-atlas result must carry no fault exactly
    // when the case gives it an expected text.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.latitude) + "/" + std::to_string(c.longitude) + " at " +
                     std::to_string(c.letters));
        EXPECT_EQ(GridReferenceOf(c.latitude, c.longitude, c.letters, GridNotation::Qdgc).text, c.qdgc);
        const CGridRefResult atlas =
            GridReferenceOf(c.latitude, c.longitude, c.letters, GridNotation::TreeAtlas);
        EXPECT_EQ(atlas.text, c.treeAtlas);
        EXPECT_EQ(atlas.fault == GridRefFault::None, *c.treeAtlas != '\0');
    }
    // The tree-atlas notation only takes southern points with longitudes from 0 up to below 100.
    // The longitude keeps two digits, so 99.99 gives 3399D while 100 is refused.
    EXPECT_EQ(GridReferenceOf(0.1, 17, 1, GridNotation::TreeAtlas).fault, GridRefFault::NorthOfEquator);
    EXPECT_EQ(GridReferenceOf(-1, -0.1, 1, GridNotation::TreeAtlas).fault, GridRefFault::LongitudeOutOfRange);
    EXPECT_EQ(GridReferenceOf(-1, 100, 1, GridNotation::TreeAtlas).fault, GridRefFault::LongitudeOutOfRange);
    // A NaN latitude is refused even in the notation that accepts every hemisphere.
    EXPECT_EQ(GridReferenceOf(NAN, 1, 1, GridNotation::Qdgc).fault, GridRefFault::NotANumber);
}

// The corner is the one nearest the equator and the meridian. For CA the cell runs from -22.5 to
// -22.75 and from 17.0 to 17.25, so its corner is -22.5/17.0 and its centre is -22.625/17.125.
TEST(GridReferences, TheReferenceGivesCentreOrCorner) {
    struct PointCase {
        const char* text;
        double centreLat, centreLon, cornerLat, cornerLon;
    };
    // Reading takes either notation, ignores case and tolerates surrounding spaces.
    const PointCase cases[] = {
        {"E017S22CA", -22.625, 17.125, -22.5, 17.0},
        {"2217CA", -22.625, 17.125, -22.5, 17.0},
        {"e017s22ca", -22.625, 17.125, -22.5, 17.0},
        {"  2217ca  ", -22.625, 17.125, -22.5, 17.0},
        {"E017S22", -22.5, 17.5, -22, 17},
        {"2217", -22.5, 17.5, -22, 17},
        {"0517CA", -5.625, 17.125, -5.5, 17.0},
        {"E017S22CAx", -22.625, 17.125, -22.5, 17.0}, // the letters end at the first other character
        {"E000S00D", -0.75, 0.75, -0.5, 0.5},
        {"W000N00A", 0.25, -0.25, 0, 0},
        {"W017N22CA", 22.625, -17.125, 22.5, -17.0},
        {"E017S22CABDC", -22.609375, 17.203125, -22.59375, 17.1875},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto centre = PointOfGridReference(c.text, GridPointKind::Centre);
        const auto corner = PointOfGridReference(c.text, GridPointKind::Corner);
        ASSERT_TRUE(centre && corner);
        EXPECT_DOUBLE_EQ(centre->latitude, c.centreLat);
        EXPECT_DOUBLE_EQ(centre->longitude, c.centreLon);
        EXPECT_DOUBLE_EQ(corner->latitude, c.cornerLat);
        EXPECT_DOUBLE_EQ(corner->longitude, c.cornerLon);
    }
    // Refused texts include a longitude without three digits, a latitude without two, digits split
    // by a space, letters in the wrong order, a longitude past 180, a latitude past 90 and the
    // tree-atlas latitude 99.
    for (const char* bad : {"", "   ", "X", "E17S22CA", "E017X22CA", "E017S2", "517CA", "22 17CA", "N22E017",
                            "E181S22", "E017S91", "9917"})
        EXPECT_FALSE(PointOfGridReference(bad, GridPointKind::Centre)) << bad;
}

TEST(GridReferences, RoundTripInEveryHemisphereAndResolution) {
    // A fixed seed makes a failing point come back on every run.
    std::mt19937 random(20121031);
    // The ranges stay just short of the poles and of longitude 180.
    std::uniform_real_distribution<double> lat(-89.999, 89.999), lon(-179.999, 179.999);
    for (int i = 0; i < 4000; ++i) {
        const double phi = lat(random), lambda = lon(random);
        for (int letters = 0; letters <= kMaxGridLetters; ++letters) {
            for (const GridNotation notation : {GridNotation::Qdgc, GridNotation::TreeAtlas}) {
                const CGridRefResult ref = GridReferenceOf(phi, lambda, letters, notation);
                // Points the tree-atlas notation refuses must report a fault and are left out of
                // the round trip.
                if (notation == GridNotation::TreeAtlas && (phi > 0 || lambda < 0 || lambda >= 100)) {
                    EXPECT_NE(ref.fault, GridRefFault::None);
                    continue;
                }
                SCOPED_TRACE(std::to_string(phi) + "/" + std::to_string(lambda) + " " + ref.text);
                const auto centre = PointOfGridReference(ref.text, GridPointKind::Centre);
                ASSERT_TRUE(centre);
                // Half a cell side: 0.5 degree with no letters, 0.125 with two, halving with each
                // further letter.
                const double half = std::ldexp(1.0, -(letters + 1));
                // The point lies in the cell round the centre (its edge nearer the equator and
                // meridian included), and the centre gives the same reference again.
                EXPECT_LE(std::fabs(std::fabs(phi) - std::fabs(centre->latitude)), half);
                EXPECT_LE(std::fabs(std::fabs(lambda) - std::fabs(centre->longitude)), half);
                // The centre must stay in the point's hemisphere, which the absolute comparisons
                // cannot show.
                EXPECT_EQ(std::signbit(centre->latitude), phi < 0);
                EXPECT_EQ(GridReferenceOf(centre->latitude, centre->longitude, letters, notation).text,
                          ref.text);
                const auto corner = PointOfGridReference(ref.text, GridPointKind::Corner);
                ASSERT_TRUE(corner);
                // The corner lies half a side nearer the equator and the meridian than the centre,
                // along both axes.
                EXPECT_DOUBLE_EQ(std::fabs(centre->latitude) - std::fabs(corner->latitude), half);
                EXPECT_DOUBLE_EQ(std::fabs(centre->longitude) - std::fabs(corner->longitude), half);
            }
        }
    }
}

} // namespace nc::test
