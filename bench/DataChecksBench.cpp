// Check data with every flag over the whole table, against a plain pass in the same process that
// reads the same fields with one forward statement and asks the outlines for the country of each
// point, as the checks do. The generated records get the country code of their point first (a
// hundredth of them a wrong one), so that the country check has codes to compare.
#include "BenchSupport.h"
#include "core/checks/DataChecksNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/geo/CountryOutlinesNC.h"
#include "core/port/CScriptedInteractionNC.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace nc::bench {

namespace {

void GiveCountryCodes(CDatabase& db) {
    const CCountryOutlinesNC& outlines = CCountryOutlinesNC::Shipped();
    CTransaction tx(db);
    CStatement select(db, "SELECT rowid,[Latitude],[Longitude] FROM [Collections]");
    CStatement update(db, "UPDATE [Collections] SET [CountryCode]=?1 WHERE rowid=?2");
    while (select.Step()) {
        const int64_t rowid = select.ColumnInt(0);
        const int found = outlines.CountryAt(select.ColumnDouble(1), select.ColumnDouble(2));
        if (found < 0) continue;
        update.Reset();
        update.BindText(1, rowid % 100 == 0 ? "FR" : outlines.Countries()[static_cast<size_t>(found)].code);
        update.BindInt(2, rowid);
        update.Step();
    }
    tx.Commit();
}

void DataChecks(Context& c) {
    CDatabase db;
    db.Open(c.data.path);
    GiveCountryCodes(db);
    const CCountryOutlinesNC& outlines = CCountryOutlinesNC::Shipped();
    CDataCheckResultNC result;
    int64_t plainLand = 0;
    volatile size_t textBytes = 0; // what the plain pass read, kept so that no read is left out
    auto [ours, plain] = BestOf(
        3,
        [&] {
            CScriptedInteractionNC port;
            if (!RunDataChecks(port, db, "", CDataCheckOptionsNC{}, result).IsDone())
                throw std::runtime_error("the checks did not run to their end");
        },
        [&] {
            // The same fields, read the same way, and the country of each point.
            CReadTransaction read(db);
            CStatement st(db, "SELECT [ID],[Latitude],[Longitude],[GridRef],[Locality],[CountryCode],[Date],"
                              "[DeterminationDate],[Altitude],[SpeciesName],[Genus],[Family],[Subspecies],"
                              "[Variety],[HerbarID],[OccurrenceID],[BasisOfRecord],[Collector_Observer],"
                              "[CollectionNumber] FROM [Collections] ORDER BY [ID]");
            int64_t land = 0;
            size_t bytes = 0;
            while (st.Step()) {
                for (int col : {3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})
                    bytes += st.ColumnText(col).size();
                bytes += static_cast<size_t>(st.ColumnInt(0) + st.ColumnInt(8));
                land += outlines.CountryAt(st.ColumnDouble(1), st.ColumnDouble(2)) >= 0;
            }
            plainLand = land;
            textBytes = bytes;
        });
    char what[400];
    std::snprintf(
        what, sizeof what,
        "all %zu flags over %lld records (%lld flagged, %lld findings; %lld in the sea, %lld outside "
        "their country), against a plain pass reading the same fields and asking the outlines for "
        "each point (%lld on land)",
        kCheckFlags, static_cast<long long>(result.records), static_cast<long long>(result.flaggedRecords),
        static_cast<long long>(result.findings.size()),
        static_cast<long long>(result.Count(CheckFlag::InSea)),
        static_cast<long long>(result.Count(CheckFlag::OutsideCountry)), static_cast<long long>(plainLand));
    Report("check_data", ours, plain, what);
    std::printf("check_data_seconds: %.2f s for all flags over %lld records\n", ours,
                static_cast<long long>(result.records));
    std::fflush(stdout);
}

} // namespace

void AddDataCheckBenchmarks(BenchmarkTable& table) {
    table.insert({"check_data", DataChecks});
}

} // namespace nc::bench
