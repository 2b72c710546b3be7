/*
 * Carries the two grid-reference menu commands of the Collections form: one writes GridRef from
 * Latitude and Longitude, the other writes Latitude and Longitude from GridRef. Each command fills
 * a CGridDialogModel, stores the choices in the settings and may make a backup copy of the
 * database file. It then calls its Calculate function, which writes inside RunBatch. Each
 * Calculate function reads every row first, then updates row by row with an UPDATE that skips rows
 * already holding the new value, so RecordsAffected counts only real changes. Finish ends both
 * commands: it shows the result and, through ShowRecordAgain, requeries the form and tells the
 * document's views.
 */
#include "core/batch/GridReferenceCommandsNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/app/CViewNC.h"
#include "core/app/ConfirmationNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CRecordSet.h"
#include "core/db/NumberConversions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace nc {

namespace {

constexpr const char* kNoRecord = "No record in filter!";

std::optional<double> ColumnNumber(const CStatement& st, int col) {
    if (st.ColumnIsNull(col)) return std::nullopt;
    return st.ColumnDouble(col);
}

// After a run: the form's set requeried at the record it showed. A filter that the run emptied
// goes, as the filter commands' No filter does.
void ShowRecordAgain(const CCommandContextNC& ctx, CRecordSet& set) {
    std::optional<int64_t> id;
    // The ID is taken before Requery, which can move the set, and is sought again afterwards with
    // FindFirst.
    if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) id = set.GetFieldValue("ID").AsInt();
    set.Requery();
    // When the run left the filter without records, the filter is dropped and the stored filter
    // criterion is set to no filter, so the form and the settings agree.
    if (set.GetRecordCount() == 0) {
        set.SetFilter("");
        set.Requery();
        ctx.settings.WriteText("FilterCriterion", "FilterCollectionsKindOf", "FilterNoCollections");
        ctx.settings.WriteText("FilterCriterion", "FilterNoCollections", "");
    }
    if (id) set.FindFirst("[ID]=" + std::to_string(*id));
    // Without a document there are no views to tell; the set has already been moved by this point.
    if (!ctx.doc) return;
    CZelle hint;
    // Bookmark and ID go into the hint only while the set stands on a record; otherwise the views
    // get the filter alone.
    if (!set.IsBOF() && !set.IsEOF()) {
        hint.bookmark = set.GetBookmark();
        hint.id = set.GetFieldValue("ID").AsInt();
    }
    hint.texts[HintText::Filter] = set.GetFilter();
    ctx.doc->UpdateAllViews(ctx.sender, Notice::RecordChanged, hint);
}

// Latitude and longitude are never null: 0/0 is how a record says that they are not set.
bool CoordinatesNotSet(double latitude, double longitude) {
    // An exact comparison; -0 compares equal to 0, so a 0/-0 pair also counts as not set.
    return latitude == 0 && longitude == 0;
}

// The cell whose corner is 0/0 is the one co-ordinates not set would give: its reference says
// nothing about where the specimen was found.
bool NamesCellOfCoordinatesNotSet(const std::string& grid) {
    // The corner is asked for so that the answer does not depend on the command's centre or corner
    // choice. For example, "0000A" gives a corner of 0/0 (its southern -0 turned into 0) and so
    // names that cell, while "0001" gives 0/1 and does not.
    const auto corner = PointOfGridReference(grid, GridPointKind::Corner);
    return corner && CoordinatesNotSet(corner->latitude, corner->longitude);
}

const char* FaultText(GridRefFault fault) {
    // Only CalculateGridReferences calls this, after it has handled None and NotANumber, so the
    // default covers any other fault, such as OutsideTheGlobe.
    switch (fault) {
    case GridRefFault::NorthOfEquator:
        return "A record with latitude > 0.0 exists:\n";
    case GridRefFault::LongitudeOutOfRange:
        return "A record with longitude < 0.0 or longitude >= 100.0 exists:\n";
    default:
        return "A record with co-ordinates outside the globe exists:\n";
    }
}

std::string BackupLabel(const CRecordSet& set) {
    return "Backup in file: " + BackupName(set.Database()->Path());
}

// The end of both menu commands.
bool Finish(const CCommandContextNC& ctx, CRecordSet& set, const COutcomeNC& end,
            const CBatchCountsNC& counts, const std::string& whyUnchanged) {
    // Empty, where the run read no record, shows the same message as an empty filter; any outcome
    // that is not Done then ends without the requery or the closing message.
    if (end.kind == OutcomeKind::Empty) ctx.port.ShowMessage(kNoRecord);
    if (!end.IsDone()) return false;
    ShowRecordAgain(ctx, set);
    ctx.port.ShowMessage(BatchDoneMessage(counts, whyUnchanged));
    return true;
}

} // namespace

const std::vector<std::string>& GridResolutionTexts() {
    // The index is the number of letters, and each letter halves the cell side: index 2 gives two
    // letters and a quarter-degree cell, one of sixteen in the degree square.
    static const std::vector<std::string> texts = {"one degree-square (1/1)",
                                                   "four half-degree squares (1/4)",
                                                   "sixteen quarter-degree squares (1/16)",
                                                   "1/32-degree squares",
                                                   "1/64-degree squares",
                                                   "1/128-degree squares"};
    return texts;
}

COutcomeNC CalculateGridReferences(const CCommandContextNC& ctx, CRecordSet& set,
                                   CGridReferenceOptions options, CBatchCountsNC& counts) {
    struct CRow {
        int64_t rowid;
        double latitude, longitude;
    };
    // Clamped so that a stray value asks neither for negative letters nor for more than
    // kMaxGridLetters.
    const int letters = std::clamp(options.letters, 0, kMaxGridLetters);
    const COutcomeNC end = RunBatch(
        ctx.port, *set.Database(), "Calculate grid references",
        [&](CBatchRunNC& run) {
            std::vector<CRow> rows;
            // A null column becomes NaN, which GridReferenceOf answers with NotANumber, so it is
            // counted unchanged below.
            const double none = std::numeric_limits<double>::quiet_NaN();
            run.ReadRows("[Latitude],[Longitude]", set.GetFilter(), set.GetSort(), [&](const CStatement& st) {
                rows.push_back({st.ColumnInt(0), ColumnNumber(st, 1).value_or(none),
                                ColumnNumber(st, 2).value_or(none)});
            });
            // IS NOT treats NULL as a value and COLLATE BINARY compares case too. A row is
            // therefore written and counted as changed only when its GridRef differs in some byte;
            // an identical one adds to neither count.
            CStatement update(run.db, "UPDATE [Collections] SET [GridRef]=?1 WHERE rowid=?2 AND "
                                      "[GridRef] IS NOT ?1 COLLATE BINARY");
            for (size_t i = 0; i < rows.size(); ++i) {
                run.Step(static_cast<int64_t>(i), static_cast<int64_t>(rows.size()));
                const CRow& r = rows[i];
                const CGridRefResult ref =
                    GridReferenceOf(r.latitude, r.longitude, letters, options.notation);
                // A grid reference entered by hand is all the record knows of its place.
                if (ref.fault == GridRefFault::NotANumber || CoordinatesNotSet(r.latitude, r.longitude)) {
                    ++run.counts.unchanged;
                    continue;
                }
                // The remaining faults come from the range checks. Report shows them and counts
                // the record unchanged, and its Cancel stops the run and rolls it back, so no
                // count is added here.
                if (ref.fault != GridRefFault::None) {
                    run.Report(std::string(FaultText(ref.fault)) + "Lat.\t" + GeneralText(r.latitude, 6) +
                                   "\n" + "Long\t" + GeneralText(r.longitude, 6) + "\n",
                               "Calculate grid references");
                    continue;
                }
                update.Reset();
                update.BindText(1, ref.text);
                update.BindInt(2, r.rowid);
                update.Step();
                run.counts.changed += run.db.RecordsAffected();
            }
        },
        counts, set.GetFilter());
    return end;
}

bool CalculateGridReferencesCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    if (!set.IsOpen()) return false;
    auto& settings = ctx.settings;
    CGridDialogModel m;
    m.title = "Calculate grid references";
    m.helpTopic = "CalculateGridReference.htm";
    m.text = "The function writes the Grid reference of each record from its Latitude and Longitude. " +
             FilterRecordsLine(set.GetRecordCount(), "treated") +
             "\n\n"
             "The command can be undone with Edit > Undo.\n\n"
             "The process takes a little moment. Do you really want this now?";
    m.resolutionLabel = "Please, choose a grid resolution.";
    m.resolutions = GridResolutionTexts();
    // A stored selection outside 0..kMaxGridLetters is clamped before it preselects the list; the
    // dialog's answer is clamped again before use.
    m.resolution = std::clamp(settings.GetInt("GridReference", "Selection", 0), 0, kMaxGridLetters);
    m.checkOneLabel = "Version QDGC (ticked) / Version tree-atlas (not ticked)";
    m.checkOne = settings.GetInt("GridReference", "CheckBoxStateOne", 1) != 0;
    m.backupLabel = BackupLabel(set);
    m.backup = true;
    if (!ctx.port.RunDialog(m)) return false;
    m.resolution = std::clamp(m.resolution, 0, kMaxGridLetters);
    settings.WriteInt("GridReference", "Selection", m.resolution);
    settings.WriteInt("GridReference", "CheckBoxStateOne", m.checkOne ? 1 : 0);
    settings.WriteInt("GridReference", "CheckBoxStateTwo", m.backup ? 1 : 0);
    CWaitCursor wait(ctx.port);
    std::string backupName;
    // A requested backup that fails ends the command before anything is written.
    if (m.backup && !MakeBackupCopy(ctx.port, set.Database()->Path(), backupName)) return false;
    CBatchCountsNC counts;
    const COutcomeNC end = CalculateGridReferences(
        ctx, set, {m.resolution, m.checkOne ? GridNotation::Qdgc : GridNotation::TreeAtlas}, counts);
    return Finish(ctx, set, end, counts, kGridReferencesUnchanged);
}

COutcomeNC CalculateCoordinates(const CCommandContextNC& ctx, CRecordSet& set, GridPointKind kind,
                                CBatchCountsNC& counts) {
    struct CRow {
        int64_t rowid;
        std::string grid;
    };
    const COutcomeNC end = RunBatch(
        ctx.port, *set.Database(), "Calculate co-ordinates",
        [&](CBatchRunNC& run) {
            std::vector<CRow> rows;
            run.ReadRows("[GridRef]", set.GetFilter(), set.GetSort(), [&](const CStatement& st) {
                rows.push_back({st.ColumnInt(0), st.ColumnText(1)});
            });
            // IS also matches NULLs, so a record that already holds exactly this pair is not
            // written and not counted as changed.
            CStatement update(run.db, "UPDATE [Collections] SET [Latitude]=?1,[Longitude]=?2 WHERE rowid=?3 "
                                      "AND NOT ([Latitude] IS ?1 AND [Longitude] IS ?2)");
            for (size_t i = 0; i < rows.size(); ++i) {
                run.Step(static_cast<int64_t>(i), static_cast<int64_t>(rows.size()));
                // An empty or unreadable reference says nothing about where the specimen was found:
                // the co-ordinates the record has stay.
                const auto point = PointOfGridReference(rows[i].grid, kind);
                // For example, "E000N00" with the centre kind would give 0.5/0.5, but its corner
                // is 0/0, so the record keeps its co-ordinates and counts as unchanged.
                if (!point || NamesCellOfCoordinatesNotSet(rows[i].grid)) {
                    ++run.counts.unchanged;
                    continue;
                }
                update.Reset();
                update.BindDouble(1, point->latitude);
                update.BindDouble(2, point->longitude);
                update.BindInt(3, rows[i].rowid);
                update.Step();
                run.counts.changed += run.db.RecordsAffected();
            }
        },
        counts, set.GetFilter());
    return end;
}

bool CalculateCoordinatesCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    if (!set.IsOpen()) return false;
    CGridDialogModel m;
    m.title = "Calculate co-ordinates";
    m.helpTopic = "CalculateCoordinates.htm";
    m.text = "The function reads the Grid reference of each record "
             "and writes from it the record's Latitude and Longitude.\n\n" +
             FilterRecordsLine(set.GetRecordCount(), "treated") +
             "\n\n"
             "The command can be undone with Edit > Undo.\n\n"
             "The process can take a little moment. "
             "Do you really want this now?";
    m.checkOneLabel = "Grid has to be represented by centre point (ticked), north-west-corner (not ticked)";
    // Without a stored setting the value defaults to 1, which means the centre point.
    m.checkOne = ctx.settings.GetInt("GridCalculation", "CentrePoint", 1) != 0;
    m.backupLabel = BackupLabel(set);
    m.backup = true;
    if (!ctx.port.RunDialog(m)) return false;
    CWaitCursor wait(ctx.port);
    // Stored before the backup is made, so the choice is kept even when the backup fails.
    ctx.settings.WriteInt("GridCalculation", "CentrePoint", m.checkOne ? 1 : 0);
    std::string backupName;
    if (m.backup && !MakeBackupCopy(ctx.port, set.Database()->Path(), backupName)) return false;
    CBatchCountsNC counts;
    const COutcomeNC end =
        CalculateCoordinates(ctx, set, m.checkOne ? GridPointKind::Centre : GridPointKind::Corner, counts);
    return Finish(ctx, set, end, counts, kCoordinatesUnchanged);
}

} // namespace nc
