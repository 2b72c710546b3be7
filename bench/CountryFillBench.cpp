// Fill country from co-ordinates over the whole table, against a plain point-in-polygon pass over
// the same co-ordinates with the same outlines: each country whose box holds the point, then
// even-odd over every edge of its rings.
#include "BenchSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/batch/CountryFillNC.h"
#include "core/db/CRecordSet.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/geo/CountryOutlinesNC.h"
#include "core/port/CScriptedInteractionNC.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace nc::bench {

namespace {

void FillCountry(Context& c) {
    CDatabase db;
    db.Open(c.data.path);
    std::vector<std::pair<double, double>> points;
    double south = 90, north = -90, west = 180, east = -180;
    {
        CStatement st(db, "SELECT [Latitude],[Longitude] FROM [Collections]");
        while (st.Step()) {
            points.emplace_back(st.ColumnDouble(0), st.ColumnDouble(1));
            south = std::min(south, points.back().first);
            north = std::max(north, points.back().first);
            west = std::min(west, points.back().second);
            east = std::max(east, points.back().second);
        }
    }
    // The outlines are read once per process, before either side is timed.
    const CCountryOutlinesNC& outlines = CCountryOutlinesNC::Shipped();
    CCountryFillCountsNC counts;
    int64_t plainLand = 0;
    double ours = std::numeric_limits<double>::max(), plain = ours, lookups = ours;
    for (int run = 0; run < 2; ++run) {
        // Every run finds the fields empty, as on a table that never had them filled.
        db.Execute("UPDATE [Collections] SET [CountryCode]=NULL,[Country]=NULL");
        ours = std::min(
            ours, Seconds([&] {
                CScriptedInteractionNC port;
                CMemorySettingsStoreNC settings;
                CRecordSet set;
                set.Open(db, "Collections");
                if (!FillCountryFromCoordinates({port, settings, nullptr, nullptr}, set, counts).IsDone())
                    throw std::runtime_error("the command did not run to its end");
            }));
        plain = std::min(plain, Seconds([&] {
                             plainLand = 0;
                             for (const auto& [lat, lon] : points)
                                 plainLand += outlines.CountryAtPlain(lat, lon) >= 0;
                         }));
        lookups = std::min(lookups, Seconds([&] {
                               int64_t land = 0;
                               for (const auto& [lat, lon] : points)
                                   land += outlines.CountryAt(lat, lon) >= 0;
                               if (land != plainLand) throw std::runtime_error("the two passes disagree");
                           }));
    }
    char region[160];
    std::snprintf(region, sizeof region, "latitude %.1f to %.1f, longitude %.1f to %.1f", south, north, west,
                  east);
    Report("fill_country", ours, plain,
           "Fill country from co-ordinates over the whole table (" + std::to_string(counts.filled) +
               " filled, " + std::to_string(counts.sea) + " in the sea, " +
               std::to_string(counts.noCoordinates) + " without co-ordinates; generated points in " + region +
               "), against a plain point-in-polygon pass over the same points");
    std::printf(
        "fill_country_lookups: %.4f s for the command's own look-ups of the same points (%.0f ns each)\n",
        lookups, lookups * 1e9 / static_cast<double>(std::max<size_t>(points.size(), 1)));
    std::fflush(stdout);
}

} // namespace

void AddCountryFillBenchmarks(BenchmarkTable& table) {
    table.insert({"fill_country", FillCountry});
}

} // namespace nc::bench
