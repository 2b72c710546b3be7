// Fill country from co-ordinates over the whole table, against three passes over the same
// co-ordinates with the same outlines in the same process: the plain point-in-polygon pass (even-odd
// over every edge of every country), the same with each country's bounding box looked at first, and
// the plain SQLite work of reading the co-ordinates and writing both fields without history.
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
#include <functional>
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
    using Plain = CCountryOutlinesNC::Plain;
    // Wall-clock time as every benchmark reports it, and the processor time of the same run,
    // which a machine busy with other work does not inflate; the best of the runs of each.
    struct CTime {
        double wall = std::numeric_limits<double>::max(), cpu = wall;
    };
    auto timed = [](CTime& best, const std::function<void()>& f) {
        const double cpu = CpuSeconds();
        best.wall = std::min(best.wall, Seconds(f));
        best.cpu = std::min(best.cpu, CpuSeconds() - cpu);
    };
    auto land = [&](const std::function<int(double, double)>& countryAt) {
        int64_t n = 0;
        for (const auto& [lat, lon] : points)
            n += countryAt(lat, lon) >= 0;
        return n;
    };
    // Every run of a side that writes finds the fields empty, as on a table never filled.
    auto empty = [&] { db.Execute("UPDATE [Collections] SET [CountryCode]=NULL,[Country]=NULL"); };
    CCountryFillCountsNC counts;
    CTime ours, everyEdge, boxes, sqlite, lookups;
    int64_t landEveryEdge = 0, landBoxes = 0, landLookups = 0;
    for (int run = 0; run < 2; ++run) {
        empty();
        timed(ours, [&] {
            CScriptedInteractionNC port;
            CMemorySettingsStoreNC settings;
            CRecordSet set;
            set.Open(db, "Collections");
            if (!FillCountryFromCoordinates({port, settings, nullptr, nullptr}, set, counts).IsDone())
                throw std::runtime_error("the command did not run to its end");
        });
        timed(boxes, [&] {
            landBoxes = land([&](double lat, double lon) { return outlines.CountryAtPlain(lat, lon); });
        });
        timed(lookups, [&] {
            landLookups = land([&](double lat, double lon) { return outlines.CountryAt(lat, lon); });
        });
        // The SQLite work the command cannot do without: the co-ordinates read, both fields written
        // by rowid where a country was found, one transaction; no history, no counts.
        empty();
        timed(sqlite, [&] {
            CTransaction tx(db);
            CStatement select(db, "SELECT rowid,[Latitude],[Longitude] FROM [Collections]");
            CStatement update(db, "UPDATE [Collections] SET [CountryCode]=?1,[Country]=?2 WHERE rowid=?3");
            while (select.Step()) {
                const int found = outlines.CountryAt(select.ColumnDouble(1), select.ColumnDouble(2));
                if (found < 0) continue;
                const CCountryNC& country = outlines.Countries()[static_cast<size_t>(found)];
                update.Reset();
                update.BindText(1, country.code);
                update.BindText(2, country.name);
                update.BindInt(3, select.ColumnInt(0));
                update.Step();
            }
            tx.Commit();
        });
    }
    // Every edge of every country for every point is slow: run once.
    timed(everyEdge, [&] {
        landEveryEdge =
            land([&](double lat, double lon) { return outlines.CountryAtPlain(lat, lon, Plain::EveryEdge); });
    });
    if (landBoxes != landLookups || landEveryEdge != landLookups || counts.filled != landLookups)
        throw std::runtime_error("the passes disagree on the points on land");

    char region[200];
    std::snprintf(
        region, sizeof region,
        "%lld filled, %lld in the sea, %lld without co-ordinates; generated points in latitude %.1f to "
        "%.1f, longitude %.1f to %.1f",
        static_cast<long long>(counts.filled), static_cast<long long>(counts.sea),
        static_cast<long long>(counts.noCoordinates), south, north, west, east);
    const std::string fill =
        std::string("Fill country from co-ordinates over the whole table (") + region + ")";
    auto report = [&](const std::string& name, const CTime& plain, const std::string& what) {
        Report(name, ours.wall, plain.wall, fill + ", against " + what);
        std::printf("%s_cpu: %.3f  (processor time: %.4f s against %.4f s)\n", name.c_str(),
                    ours.cpu / plain.cpu, ours.cpu, plain.cpu);
    };
    report("fill_country", everyEdge,
           "a plain point-in-polygon pass over the same points: even-odd over every edge of every country");
    report("fill_country_boxes", boxes,
           "a point-in-polygon pass that skips the countries whose bounding box does not hold the point");
    report("fill_country_sqlite", sqlite,
           "the plain SQLite work: co-ordinates read, both fields written by rowid, one transaction, no "
           "history");
    std::printf(
        "fill_country_lookups: %.4f s (%.4f s processor time) for the command's own look-ups of the same "
        "points, %.0f ns each\n",
        lookups.wall, lookups.cpu,
        lookups.cpu * 1e9 / static_cast<double>(std::max<size_t>(points.size(), 1)));
    std::fflush(stdout);
}

} // namespace

void AddCountryFillBenchmarks(BenchmarkTable& table) {
    table.insert({"fill_country", FillCountry});
}

} // namespace nc::bench
