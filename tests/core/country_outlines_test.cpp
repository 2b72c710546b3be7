// The shipped country outlines and the look-up of a point's country: known places, random points
// of the polygons themselves checked by a containment test of the test's own, the sea, and
// outlines text that must be refused.
#include "core/db/FieldRulesNC.h"
#include "core/geo/CountryOutlinesNC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace nc {
namespace {

using Ring = std::vector<std::pair<double, double>>; // longitude, latitude

// Winding number of a closed ring around the point: not zero inside, whatever the ring's direction.
// Another rule than the look-up's crossing parity, so that the two check each other.
int Winding(const Ring& ring, double lon, double lat) {
    int winding = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto& [x1, y1] = ring[i];
        const auto& [x2, y2] = ring[(i + 1) % ring.size()];
        const double side = (x2 - x1) * (lat - y1) - (lon - x1) * (y2 - y1);
        if (y1 <= lat && y2 > lat && side > 0) ++winding;
        if (y1 > lat && y2 <= lat && side < 0) --winding;
    }
    return winding;
}

// A country holds the point where an odd number of its rings do (a hole is a ring in a ring).
bool Holds(const std::vector<Ring>& rings, double lon, double lat) {
    int holding = 0;
    for (const Ring& r : rings)
        holding += Winding(r, lon, lat) != 0;
    return holding % 2 == 1;
}

std::string CodeAt(const CCountryOutlinesNC& o, int index) {
    return index < 0 ? std::string("none") : o.Countries()[static_cast<size_t>(index)].code;
}

TEST(CountryOutlines, EveryCountryHasAListedCodeANameAndItsRings) {
    const CCountryOutlinesNC& o = CCountryOutlinesNC::Shipped();
    EXPECT_GT(o.Countries().size(), 230u);
    std::set<std::string> codes;
    for (size_t i = 0; i < o.Countries().size(); ++i) {
        const CCountryNC& c = o.Countries()[i];
        EXPECT_TRUE(IsCountryCode(c.code)) << c.code;
        EXPECT_TRUE(codes.insert(c.code).second) << c.code << " twice";
        EXPECT_FALSE(c.name.empty()) << c.code;
        EXPECT_LE(c.name.size(), 100u) << c.code << ": longer than the Country field";
        EXPECT_FALSE(o.Rings(static_cast<int>(i)).empty()) << c.code;
        EXPECT_TRUE(c.west <= c.east && c.south <= c.north) << c.code;
    }
    // The countries whose source code is missing or "-99" in parts of the source.
    for (const char* code : {"FR", "NO", "XK", "SO", "CY", "CX", "DE", "PE"})
        EXPECT_TRUE(codes.count(code)) << code;
}

TEST(CountryOutlines, KnownPlaces) {
    struct Case {
        const char* place;
        double latitude, longitude;
        const char* code;
    };
    const Case cases[] = {
        {"Berlin", 52.52, 13.405, "DE"},
        {"Lima", -12.046, -77.043, "PE"},
        {"Windhoek", -22.56, 17.08, "NA"},
        {"Paris", 48.85, 2.35, "FR"},
        {"Oslo", 59.91, 10.75, "NO"},
        {"Pristina", 42.66, 21.16, "XK"},
        {"Tokyo", 35.68, 139.69, "JP"},
        {"Quito", -0.18, -78.47, "EC"},
        {"Anchorage", 61.2, -149.9, "US"},
        {"Christmas Island", -10.49, 105.62, "CX"},
        // Lesotho is a hole in South Africa's outline: the hole counts.
        {"Maseru", -29.31, 27.48, "LS"},
        {"Bloemfontein", -29.1, 26.2, "ZA"},
        // Islands whose outlines cross the antimeridian, on either side of it.
        {"Wrangel Island, west", 71.25, -179.5, "RU"},
        {"Wrangel Island, east", 71.3, 179.5, "RU"},
        {"Taveuni", -16.85, -179.95, "FJ"},
        {"mid-Atlantic", 30.0, -40.0, "none"},
        {"South Pacific", -40.0, -120.0, "none"},
        {"Indian Ocean", -20.0, 80.0, "none"},
        {"Atlantic off Namibia", -22.0, 12.0, "none"},
        // The latitude band of Wrangel Island elsewhere: no sliver round the world.
        {"Beaufort Sea", 71.3, -140.0, "none"},
        {"Kara Sea", 71.3, 62.0, "none"},
        // Outside the globe, and not a number.
        {"north of the pole", 90.5, 0.0, "none"},
        {"beyond the antimeridian", 10.0, 180.5, "none"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 10.0, "none"},
    };
    const CCountryOutlinesNC& o = CCountryOutlinesNC::Shipped();
    for (const Case& c : cases) {
        EXPECT_EQ(CodeAt(o, o.CountryAt(c.latitude, c.longitude)), c.code) << c.place;
        EXPECT_EQ(CodeAt(o, o.CountryAtPlain(c.latitude, c.longitude)), c.code) << c.place << " (plain)";
    }
}

TEST(CountryOutlines, RandomPointsOfThePolygonsGetTheirCountry) {
    const CCountryOutlinesNC& o = CCountryOutlinesNC::Shipped();
    struct CRingOf {
        int country;
        double west, south, east, north;
    };
    std::vector<std::vector<Ring>> rings;
    std::vector<CRingOf> all;
    for (size_t c = 0; c < o.Countries().size(); ++c) {
        rings.push_back(o.Rings(static_cast<int>(c)));
        for (const Ring& r : rings.back()) {
            CRingOf box{static_cast<int>(c), 180, 90, -180, -90};
            for (const auto& [lon, lat] : r) {
                box.west = std::min(box.west, lon);
                box.east = std::max(box.east, lon);
                box.south = std::min(box.south, lat);
                box.north = std::max(box.north, lat);
            }
            all.push_back(box);
        }
    }
    // A random ring, then random points in its box until one lies in the ring's country: small
    // islands count as much as continents.
    std::mt19937_64 rng(20270101);
    std::uniform_real_distribution<double> unit(0, 1);
    const int kPoints = 10000;
    int sampled = 0, right = 0, plainRight = 0;
    std::vector<std::string> wrong;
    while (sampled < kPoints) {
        const CRingOf& r = all[rng() % all.size()];
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const double lon = r.west + unit(rng) * (r.east - r.west);
            const double lat = r.south + unit(rng) * (r.north - r.south);
            if (!Holds(rings[static_cast<size_t>(r.country)], lon, lat)) continue;
            ++sampled;
            const int found = o.CountryAt(lat, lon);
            if (found == r.country)
                ++right;
            else if (wrong.size() < 10)
                wrong.push_back(o.Countries()[static_cast<size_t>(r.country)].code + " at " +
                                std::to_string(lat) + "/" + std::to_string(lon) + " gave " +
                                CodeAt(o, found));
            plainRight += o.CountryAtPlain(lat, lon) == r.country;
            break;
        }
    }
    EXPECT_GE(right, kPoints * 99 / 100);
    EXPECT_GE(plainRight, kPoints * 99 / 100);
    for (const auto& w : wrong)
        ADD_FAILURE() << "not the country of the polygon: " << w;
}

TEST(CountryOutlines, PointsInNoPolygonGetNoCountry) {
    const CCountryOutlinesNC& o = CCountryOutlinesNC::Shipped();
    std::vector<std::vector<Ring>> rings;
    for (size_t c = 0; c < o.Countries().size(); ++c)
        rings.push_back(o.Rings(static_cast<int>(c)));
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
    int sea = 0, none = 0;
    while (sea < 500) {
        const double y = lat(rng), x = lon(rng);
        bool land = false;
        for (size_t c = 0; c < rings.size() && !land; ++c) {
            const CCountryNC& box = o.Countries()[c];
            land =
                x >= box.west && x <= box.east && y >= box.south && y <= box.north && Holds(rings[c], x, y);
        }
        if (land) continue;
        ++sea;
        none += o.CountryAt(y, x) < 0;
    }
    EXPECT_GE(none, 495);
}

// Outlines text for the parse cases: a grid of whole degrees, ring points as encoded numbers.
std::string Encoded(const std::vector<std::pair<int, int>>& points) {
    std::string out;
    int px = 0, py = 0;
    auto number = [&](int v) {
        unsigned z = v < 0 ? static_cast<unsigned>(-v) * 2 - 1 : static_cast<unsigned>(v) * 2;
        while (z >= 0x20) {
            out += static_cast<char>((0x20 | (z & 0x1F)) + 63);
            z >>= 5;
        }
        out += static_cast<char>(z + 63);
    };
    for (const auto& [x, y] : points) {
        number(x - px);
        number(y - py);
        px = x;
        py = y;
    }
    return out;
}

// Grid (0,0) is 180 W 90 S, one degree a step. A square country with a square lake, and a
// square island country in that lake.
std::string SquaresText() {
    return "# test outlines\n"
           "grid -180 -90 1 1\n"
           "country AA 10 10 20 20 Outer\n"
           "ring " +
           Encoded({{10, 10}, {20, 10}, {20, 20}, {10, 20}}) + "\n" + "ring " +
           Encoded({{12, 12}, {18, 12}, {18, 18}, {12, 18}}) + "\r\n" + "country BB 14 14 16 16 Island\n" +
           "ring " + Encoded({{14, 14}, {16, 14}, {16, 16}, {14, 16}}) + "\n";
}

TEST(CountryOutlines, HolesAndIslandsInThem) {
    const CCountryOutlinesNC o = CCountryOutlinesNC::Parse(SquaresText());
    ASSERT_EQ(o.Countries().size(), 2u);
    EXPECT_EQ(o.Countries()[1].name, "Island");
    EXPECT_DOUBLE_EQ(o.Countries()[0].west, -170);
    EXPECT_DOUBLE_EQ(o.Countries()[0].north, -70);
    struct Case {
        double latitude, longitude;
        const char* code;
    };
    const Case cases[] = {
        {-79, -169, "AA"},   // in the outer square
        {-75, -175, "none"}, // west of it
        {-77, -167, "none"}, // in the lake
        {-75, -165, "BB"},   // on the island in the lake
        {-71, -161, "AA"},   // between the lake and the outer edge, north-east
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeAt(o, o.CountryAt(c.latitude, c.longitude)), c.code)
            << c.latitude << "/" << c.longitude;
        EXPECT_EQ(CodeAt(o, o.CountryAtPlain(c.latitude, c.longitude)), c.code)
            << c.latitude << "/" << c.longitude;
    }
}

TEST(CountryOutlines, MalformedTextIsRefusedWithItsLine) {
    const std::string square = "ring " + Encoded({{10, 10}, {20, 10}, {20, 20}, {10, 20}}) + "\n";
    struct Case {
        const char* what;
        std::string text;
        const char* message; // a piece of the refusal
    };
    const Case cases[] = {
        {"no grid", "country AA 10 10 20 20 A\n" + square, "line 1: a country before the grid"},
        {"grid with a comma", "grid -180 -90 1,5 1\n", "line 1: a grid of four numbers"},
        {"grid step zero", "grid -180 -90 0 1\n", "grid steps must be positive"},
        {"lower-case code", "grid -180 -90 1 1\ncountry aa 10 10 20 20 A\n" + square,
         "line 2: a country code"},
        {"box out of range", "grid -180 -90 1 1\ncountry AA 10 10 20 99999999999 A\n" + square,
         "line 2: a box"},
        {"no name", "grid -180 -90 1 1\ncountry AA 10 10 20 20\n" + square, "without a name"},
        {"ring first", "grid -180 -90 1 1\n" + square, "line 2: a ring before its country"},
        {"two points",
         "grid -180 -90 1 1\ncountry AA 10 10 20 20 A\nring " + Encoded({{10, 10}, {20, 20}}) + "\n",
         "line 3: a ring of fewer than three points"},
        {"character outside the code", "grid -180 -90 1 1\ncountry AA 10 10 20 20 A\nring ?!?\n",
         "line 3: a ring that cannot be read"},
        {"number cut off", "grid -180 -90 1 1\ncountry AA 10 10 20 20 A\nring " + Encoded({{10, 10}}) + "_\n",
         "line 3: a ring that cannot be read"},
        {"wrong box", "grid -180 -90 1 1\ncountry AA 10 10 20 21 A\n" + square, "the box of AA"},
        {"country without ring", "grid -180 -90 1 1\ncountry AA 10 10 20 20 A\n", "AA has no ring"},
        {"country twice",
         "grid -180 -90 1 1\ncountry AA 10 10 20 20 A\n" + square + "country AA 10 10 20 20 A\n" + square,
         "line 4: the country AA twice"},
        {"unknown line", "grid -180 -90 1 1\npolygon\n", "line 2: an unknown line 'polygon'"},
        {"nothing", "# only a comment\n", "no country"},
    };
    for (const Case& c : cases) {
        try {
            CCountryOutlinesNC::Parse(c.text);
            ADD_FAILURE() << c.what << ": read without complaint";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

} // namespace
} // namespace nc
