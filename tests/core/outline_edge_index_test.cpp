// The grid of outline edges answers "within so many km of an outline" exactly as the walk over
// every ring does, for points near coasts and borders, near the poles and the date line, whatever
// the size of its cells.
#include "core/checks/DataChecksNC.h"
#include "core/geo/CountryOutlinesNC.h"
#include "core/geo/OutlineEdgeIndexNC.h"

#include <gtest/gtest.h>

#include <random>

namespace nc::test {
namespace {

struct Probe {
    double latitude, longitude, km;
    int country;
};

// Points a few km about the vertices and edge middles of random rings (so that about half are
// within reach of an edge and half not), and some near the poles and the date line.
std::vector<Probe> ProbesNearOutlines(const CCountryOutlinesNC& outlines, int count) {
    std::mt19937 random(33);
    const int countries = static_cast<int>(outlines.Countries().size());
    std::uniform_int_distribution<int> anyCountry(0, countries - 1);
    std::uniform_real_distribution<double> offset(-0.06, 0.06), unit(0, 1);
    const double radii[] = {0.3, 1.0, kCoastToleranceKm, 5.0, 40.0};
    std::uniform_int_distribution<size_t> anyRadius(0, std::size(radii) - 1);
    std::vector<Probe> probes;
    while (static_cast<int>(probes.size()) < count) {
        const int country = anyCountry(random);
        const auto rings = outlines.Rings(country);
        const auto& ring = rings[static_cast<size_t>(random()) % rings.size()];
        const size_t i = static_cast<size_t>(random()) % ring.size();
        const auto [x1, y1] = ring[i];
        const auto [x2, y2] = ring[(i + 1) % ring.size()];
        const double t = unit(random) < 0.5 ? 0 : unit(random);
        const double latitude = std::clamp(y1 + t * (y2 - y1) + offset(random), -90.0, 90.0);
        const double longitude = std::clamp(x1 + t * (x2 - x1) + offset(random), -180.0, 180.0);
        // Near any outline, near its own, near another country's.
        const int asked[] = {-1, country, anyCountry(random)};
        probes.push_back({latitude, longitude, radii[anyRadius(random)], asked[probes.size() % 3]});
    }
    std::uniform_real_distribution<double> polar(84, 90), anyLongitude(-180, 180), edge(179.9, 180);
    for (int k = 0; k < 200; ++k) {
        probes.push_back(
            {(k % 2 ? 1 : -1) * polar(random), anyLongitude(random), radii[anyRadius(random)], -1});
        probes.push_back(
            {offset(random) * 1000, (k % 2 ? 1 : -1) * edge(random), radii[anyRadius(random)], -1});
    }
    return probes;
}

TEST(OutlineEdgeIndexTest, AgreesWithTheWalkOverEveryRingNearCoastsAndBorders) {
    const CCountryOutlinesNC& outlines = CCountryOutlinesNC::Shipped();
    const COutlineEdgeIndexNC& index = COutlineEdgeIndexNC::Shipped();
    ASSERT_EQ(index.EdgeCount(), outlines.PointCount()); // every ring closed on itself
    const auto probes = ProbesNearOutlines(outlines, 4000);
    int near = 0;
    for (const Probe& p : probes) {
        const bool plain = index.NearPlain(p.latitude, p.longitude, p.country, p.km);
        near += plain;
        ASSERT_EQ(index.Near(p.latitude, p.longitude, p.country, p.km), plain)
            << p.latitude << "," << p.longitude << " within " << p.km << " km of country " << p.country;
        ASSERT_EQ(NearOutline(p.latitude, p.longitude, p.country, p.km), plain);
    }
    // Both answers come up often enough for the comparison to mean something.
    EXPECT_GT(near, static_cast<int>(probes.size()) / 5);
    EXPECT_LT(near, static_cast<int>(probes.size()) * 4 / 5);
}

TEST(OutlineEdgeIndexTest, TheSizeOfTheCellsChangesNoAnswer) {
    const CCountryOutlinesNC& outlines = CCountryOutlinesNC::Shipped();
    const auto probes = ProbesNearOutlines(outlines, 600);
    for (const double cell : {0.1, 1.0, 7.0}) {
        const COutlineEdgeIndexNC index(outlines, cell);
        EXPECT_GE(index.CellEntryCount(), index.EdgeCount());
        for (const Probe& p : probes)
            ASSERT_EQ(index.Near(p.latitude, p.longitude, p.country, p.km),
                      index.NearPlain(p.latitude, p.longitude, p.country, p.km))
                << "cells of " << cell << " degrees: " << p.latitude << "," << p.longitude << " within "
                << p.km << " km of country " << p.country;
    }
}

} // namespace
} // namespace nc::test
