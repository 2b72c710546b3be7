// The batch commands on species names and grid references over the whole table, against
// one plain pass that reads the same fields and writes its results by rowid.
#include "BenchSupport.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/batch/GridReferenceCommandsNC.h"
#include "core/batch/SpeciesNameCommandsNC.h"
#include "core/db/CRecordSet.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/port/CScriptedInteractionNC.h"

#include <cstdio>
#include <stdexcept>

namespace nc::bench {

namespace {

// The command's own port: every per-record report answered "go on without further reports".
CBatchCountsNC
RunCommand(CDatabase& db,
           const std::function<COutcomeNC(const CCommandContextNC&, CRecordSet&, CBatchCountsNC&)>& run) {
    CScriptedInteractionNC port;
    port.answers.assign(1, Answer::No);
    CMemorySettingsStoreNC settings;
    // A fresh record set over Collections for each run.
    CRecordSet set;
    set.Open(db, "Collections");
    CBatchCountsNC counts;
    // A command that stops early throws, ending the benchmark rather than timing partial work.
    if (!run({port, settings, nullptr, nullptr}, set, counts).IsDone())
        throw std::runtime_error("the command did not run to its end");
    // The counts of this run; the caller keeps those of the last run for its report.
    return counts;
}

// Reads the fields, writes what write makes of each row by rowid, all in one transaction. Its
// results differ from the command's, so that each run of the command has every record to write.
void PlainPass(CDatabase& db, const std::string& read, const std::string& update,
               const std::function<void(const CStatement&, CStatement&)>& write) {
    // One transaction around the whole pass, committed only after the last row.
    CTransaction tx(db);
    CStatement select(db, "SELECT rowid," + read + " FROM [Collections]");
    CStatement st(db, update);
    while (select.Step()) {
        // Reset before each row so the update can be bound and stepped again.
        st.Reset();
        write(select, st);
        st.Step();
    }
    tx.Commit();
}

// Both sides run on the same open database, so each run starts from what the previous one wrote.
void SplitAll(Context& c) {
    CDatabase db;
    db.Open(c.data.path);
    CBatchCountsNC counts;
    auto ours = [&] {
        counts = RunCommand(db, [](const CCommandContextNC& ctx, CRecordSet& set, CBatchCountsNC& n) {
            return SplitAllSpeciesNames(ctx, set, n);
        });
    };
    auto plain = [&] {
        PlainPass(db, "[SpeciesName]",
                  "UPDATE [Collections] SET [Family]=?1,[Genus]=?2,[Epithet]=?3,[Subspecies]=?4,[Variety]=?5 "
                  "WHERE rowid=?6",
                  [](const CStatement& row, CStatement& st) {
                      const std::string name = row.ColumnText(1);
                      // Splits at the first blank: "Abies alba" gives genus "Abies" and epithet
                      // "alba" (at most 50 characters). A name with no blank goes whole into the
                      // genus with an empty epithet. Family, subspecies and variety are emptied.
                      const auto blank = name.find(' ');
                      st.BindText(1, "");
                      st.BindText(2, name.substr(0, blank));
                      st.BindText(3, blank == std::string::npos ? std::string() : name.substr(blank + 1, 50));
                      st.BindText(4, "");
                      st.BindText(5, "");
                      // The rowid read in column 0 is the key of the update.
                      st.BindInt(6, row.ColumnInt(0));
                  });
    };
    // Two timed runs of each side, the faster one reported.
    auto [o, p] = BestOf(2, ours, plain);
    Report("split_all_species_names", o, p,
           "Split all species names over the whole table (" + std::to_string(counts.changed) + " changed, " +
               std::to_string(counts.unchanged) + " not split), against one plain pass over the same fields");
}

void GridReferences(Context& c) {
    CDatabase db;
    db.Open(c.data.path);
    CBatchCountsNC counts;
    auto ours = [&] {
        counts = RunCommand(db, [](const CCommandContextNC& ctx, CRecordSet& set, CBatchCountsNC& n) {
            // Grid references in QDGC notation with kMaxGridLetters letters.
            return CalculateGridReferences(ctx, set, {kMaxGridLetters, GridNotation::Qdgc}, n);
        });
    };
    auto plain = [&] {
        // Reads latitude and longitude and writes only GridRef, by rowid.
        PlainPass(db, "[Latitude],[Longitude]", "UPDATE [Collections] SET [GridRef]=?1 WHERE rowid=?2",
                  [](const CStatement& row, CStatement& st) {
                      char text[32];
                      // Latitude and longitude are cut to whole degrees: 47.8 and 8.3 give "47/8".
                      // 32 characters hold any two ints with the slash.
                      std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(row.ColumnDouble(1)),
                                    static_cast<int>(row.ColumnDouble(2)));
                      st.BindText(1, text);
                      st.BindInt(2, row.ColumnInt(0));
                  });
    };
    auto [o, p] = BestOf(2, ours, plain);
    Report("calculate_grid_references", o, p,
           "Calculate grid references (QDGC, 1/128 degree) over the whole table (" +
               std::to_string(counts.changed) + " changed), against one plain pass over the same fields");
}

} // namespace

void AddSpeciesGridBenchmarks(BenchmarkTable& table) {
    // Registers both under the names their reports use.
    table.insert({{"split_all_species_names", SplitAll}, {"calculate_grid_references", GridReferences}});
}

} // namespace nc::bench
