/*
 * Runs the two species-name batch commands over the records of the record set's filter. A command
 * function asks the user through dialogs and calls a batch function. The batch function hands
 * RunBatch a lambda that reads rowid and name of each record with ReadNames and splits each name
 * with SplitSpeciesName. It writes the result through prepared statements, which are reused with
 * Reset and new bindings, and adds RecordsAffected to run.counts.changed. A name that does not
 * split is reported and skipped; an engine error other than Stopped stops the run at that record
 * through StopAtFailure, while Stopped is rethrown.
 */
#include "core/batch/SpeciesNameCommandsNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/app/CViewNC.h"
#include "core/app/ConfirmationNC.h"
#include "core/batch/SpeciesNamesNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CRecordSet.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/port/CUserInteractionNC.h"

#include <optional>
#include <vector>

namespace nc {

namespace {

// One record to treat, filled from column 0 (the rowid) and column 1 (the species name) of each
// row ReadRows yields.
struct CNamedRow {
    int64_t rowid;
    std::string name;
};

// All rows are read before any is written, which gives run.Step its total for each record.
std::vector<CNamedRow> ReadNames(CBatchRunNC& run, const std::string& filter, const std::string& sort) {
    std::vector<CNamedRow> rows;
    run.ReadRows("[SpeciesName]", filter, sort, [&](const CStatement& st) {
        rows.push_back({st.ColumnInt(0), st.ColumnText(1)});
    });
    return rows;
}

// The record's update failed (a component too long for its field, a locked file): the run stops
// there with the record's name and ID; the records written before it stay written.
void StopAtFailure(CBatchRunNC& run, const char* number, const CEngineError& e, const CNamedRow& row) {
    // Collections' ID is its rowid.
    run.StopAt(row.rowid, std::string("Message ") + number + ":\n" + e.Description() + "\nSpecies name:\n" +
                              row.name + "\n");
}

// Serves as the batch caption, the report heading and the title of both dialogs of the lift.
const char* const kLiftCaption = "Lift all intraspecific names to species name";

} // namespace

COutcomeNC SplitAllSpeciesNames(const CCommandContextNC& ctx, CRecordSet& set, CBatchCountsNC& counts) {
    const COutcomeNC end = RunBatch(
        ctx.port, *set.Database(), "Split species name",
        [&](CBatchRunNC& run) {
            const auto rows = ReadNames(run, set.GetFilter(), set.GetSort());
            // Written only where a value differs, letter case included: the count says what changed.
            // A genus the table does not know (?7) keeps the family the record holds, if it holds one.
            const std::string family = "CASE WHEN ?7 AND IFNULL([Family],'')<>'' THEN [Family] ELSE ?1 END";
            // IFNULL makes a NULL field equal an empty component, and COLLATE BINARY tells 'abrus'
            // from 'Abrus'; a record already holding Fabaceae, Abrus, precatorius and NULL
            // subspecies and variety matches the NOT clause and adds 0 to changed.
            CStatement update(run.db, "UPDATE [Collections] SET [Family]=" + family +
                                          ",[Genus]=?2,[Epithet]=?3,"
                                          "[Subspecies]=?4,[Variety]=?5 WHERE rowid=?6 AND NOT ("
                                          "IFNULL([Family],'')=" +
                                          family +
                                          " COLLATE BINARY AND "
                                          "IFNULL([Genus],'')=?2 COLLATE BINARY AND "
                                          "IFNULL([Epithet],'')=?3 COLLATE BINARY AND "
                                          "IFNULL([Subspecies],'')=?4 COLLATE BINARY AND "
                                          "IFNULL([Variety],'')=?5 COLLATE BINARY)");
            // Reused across rows; SplitSpeciesName clears it first, so no component of one name
            // carries into the next.
            SpeciesNameComponents components;
            std::string message;
            for (size_t i = 0; i < rows.size(); ++i) {
                run.Step(static_cast<int64_t>(i), static_cast<int64_t>(rows.size()));
                // A failed split may still fill some components, but the row is only reported,
                // never written.
                if (!SplitSpeciesName(rows[i].name, components, message)) {
                    run.Report(message + "\n", "Split species name");
                    continue;
                }
                // Reset before the new bindings, since the statement was stepped for the previous
                // row.
                update.Reset();
                update.BindText(1, components.family);
                update.BindText(2, components.genus);
                update.BindText(3, components.epithet);
                update.BindText(4, components.subspecies);
                update.BindText(5, components.variety);
                update.BindInt(6, rows[i].rowid);
                // ?7 is 1 only when the genus found no family, so a stored family such as
                // 'Rosaceae' is kept, while an empty stored family gets kUnknownFamily from ?1.
                update.BindInt(7, components.family == kUnknownFamily ? 1 : 0);
                try {
                    update.Step();
                } catch (const CEngineError& e) {
                    // Stopped goes on to RunBatch; any other engine error ends the loop at this
                    // row.
                    if (e.Number() == EngineErrorNo::Stopped) throw;
                    StopAtFailure(run, "291890", e, rows[i]);
                    return;
                }
                // Adds 1 for a record the update wrote and 0 for one its WHERE clause left alone.
                run.counts.changed += run.db.RecordsAffected();
            }
        },
        counts, set.GetFilter());
    return end;
}

// Returns true when the run ended done or empty and the done message was shown; false when the
// dialog was cancelled or the run did not finish.
bool SplitAllSpeciesNamesCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    if (!set.IsOpen()) return false;
    CConfirmDialogModel info;
    info.title = "Split species name";
    info.text = "The function splits the species name into the components genus, epithet, "
                "subspecies, and variety if possible."
                "\n\n" +
                FilterRecordsLine(set.GetRecordCount(), "treated") +
                "\n\n"
                "The process can take a little moment.\n\n"
                "Do you really want this now?";
    info.helpTopic = "SpeciesNames.htm";
    // Neither password nor backup is asked here, whereas LiftNamesCommand offers both.
    info.askPassword = false;
    info.offerBackup = false;
    if (!ctx.port.RunDialog(info)) return false;
    CWaitCursor wait(ctx.port);
    std::optional<int64_t> bookmark;
    // Taken only on a current, undeleted record; HasBookmark then checks the record is still in
    // the set before returning to it.
    if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) bookmark = set.GetBookmark();
    CBatchCountsNC counts;
    const COutcomeNC end = SplitAllSpeciesNames(ctx, set, counts);
    // Back at the record the form showed, read anew.
    if (bookmark && set.HasBookmark(*bookmark))
        set.SetBookmark(*bookmark);
    else
        set.Move(0);
    // An Empty outcome falls through to the done message like a finished run; any other unfinished
    // run returns false, telling the views only when stoppedAt is above 0.
    if (!end.IsDone() && end.kind != OutcomeKind::Empty) {
        // A run stopped at a record has kept what it wrote before it.
        if (counts.stoppedAt > 0) NotifyBatchEnded(ctx, set);
        return false;
    }
    NotifyBatchEnded(ctx, set);
    ctx.port.ShowMessage(BatchDoneMessage(counts, "their species names could not be split."));
    return true;
}

// ' ssp ' needs a blank on each side, so a word that merely contains 'ssp' is not picked.
COutcomeNC LiftNamesToSpeciesLevel(const CCommandContextNC& ctx, CRecordSet& set, CBatchCountsNC& counts) {
    // The words the split reads as subspecies or variety: "ssp.", "ssp", "subsp." and "var.".
    const std::string lifted = "[SpeciesName] LIKE '*ssp.*' OR [SpeciesName] LIKE '* ssp *' OR "
                               "[SpeciesName] LIKE '*subsp.*' OR [SpeciesName] LIKE '*var.*'";
    // The user's filter is put in parentheses so that an OR inside it stays apart from the lift
    // condition.
    const std::string filter =
        set.GetFilter().empty() ? lifted : "(" + set.GetFilter() + ") AND (" + lifted + ")";
    const COutcomeNC end = RunBatch(
        ctx.port, *set.Database(), kLiftCaption,
        [&](CBatchRunNC& run) {
            // Sorted by species name, not by the set's sort.
            const auto rows = ReadNames(run, filter, "[SpeciesName]");
            // The name is bound, never written into the statement: names hold apostrophes.
            CStatement known(run.db, "SELECT 1 FROM [WorkNames] WHERE [Name]=?1");
            CStatement add(run.db, "INSERT INTO [WorkNames]([Name]) VALUES (?1)");
            // Subspecies and variety are emptied outright; the family is left as stored.
            CStatement update(run.db, "UPDATE [Collections] SET [SpeciesName]=?1,[Genus]=?2,[Epithet]=?3,"
                                      "[Subspecies]='',[Variety]='' WHERE rowid=?4");
            SpeciesNameComponents components;
            std::string message;
            for (size_t i = 0; i < rows.size(); ++i) {
                run.Step(static_cast<int64_t>(i), static_cast<int64_t>(rows.size()));
                if (!SplitSpeciesName(rows[i].name, components, message)) {
                    run.Report(message + "\n", kLiftCaption);
                    continue;
                }
                // 'Abrus precatorius ssp. africanus' gives 'Abrus precatorius'; cf markers read by
                // the split are not carried into the new name.
                const std::string name = components.genus + " " + components.epithet;
                // Tells the catch whether this row inserted the work name, so only a name added
                // here is deleted, never one that existed before.
                bool added = false;
                try {
                    known.Reset();
                    known.BindText(1, name);
                    // Step gives false when no work name equals the name, so each new name is
                    // inserted once and later rows with it find it.
                    if (!known.Step()) {
                        add.Reset();
                        add.BindText(1, name);
                        add.Step();
                        added = true;
                    }
                    update.Reset();
                    update.BindText(1, name);
                    update.BindText(2, components.genus);
                    update.BindText(3, components.epithet);
                    update.BindInt(4, rows[i].rowid);
                    update.Step();
                } catch (const CEngineError& e) {
                    if (e.Number() == EngineErrorNo::Stopped) throw;
                    // The record stays as it was, and so do the work names: the name added for it goes.
                    if (added) {
                        CStatement drop(run.db, "DELETE FROM [WorkNames] WHERE [Name]=?1");
                        drop.BindText(1, name);
                        drop.Step();
                    }
                    StopAtFailure(run, "589230", e, rows[i]);
                    return;
                }
                // Read after the update, the last statement stepped, so the insert into WorkNames
                // is not counted.
                run.counts.changed += run.db.RecordsAffected();
            }
        },
        counts, set.GetFilter());
    return end;
}

// The password loop repeats until the typed word equals ConfirmationWord; cancelling either dialog
// returns false before anything is written.
bool LiftNamesCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    if (!set.IsOpen()) return false;
    const std::string word = ConfirmationWord(ctx.settings);
    CConfirmDialogModel info;
    info.title = kLiftCaption;
    info.text = FilterRecordsLine(set.GetRecordCount(), "looked at") +
                "\n\n"
                "The function changes all records in the current filter which are subspecies or varieties "
                "to the species name\n"
                "For example:\n"
                "Abrus precatorius ssp. africanus will be changed to Abrus precatorius\n"
                "Abutilon angulatum var. angulatum will be changed to Abutilon angulatum\n"
                "\n"
                "If the backup check box is marked then a backup file will be created. "
                "You will find the backup file as <name>Backup1.mdb (or 2,3 and so on) "
                "in the same folder where your original database <name>.mdb is located.\n\n"
                "Do you really want this now? To ensure your wish, you will get a password box. "
                "Use the password '" +
                word + "'.";
    info.helpTopic = "SpeciesNames.htm";
    info.askPassword = false;
    info.backupLabel = "&Backup copy first";
    if (!ctx.port.RunDialog(info)) return false;
    CConfirmDialogModel pass;
    pass.title = kLiftCaption;
    pass.prompt = "Your password, please";
    pass.offerBackup = false;
    for (;;) {
        // Cleared each round, so every try starts from an empty box.
        pass.password.clear();
        if (!ctx.port.RunDialog(pass)) return false;
        if (pass.password == word) break;
        ctx.port.ShowMessage("Error: The password is wrong. It must be >" + word + "<. Please, try again!");
    }
    std::string backupName;
    // The backup is made only after both confirmations; a failed backup returns false before any
    // record is touched.
    if (info.backup && !MakeBackupCopy(ctx.port, set.Database()->Path(), backupName)) return false;
    CWaitCursor wait(ctx.port);
    CBatchCountsNC counts;
    const COutcomeNC end = LiftNamesToSpeciesLevel(ctx, set, counts);
    // An unfinished run with no stopping record returns here without a requery; a run stopped at a
    // record is requeried and the views are told.
    if (!end.IsDone() && counts.stoppedAt == 0) return false;
    // The set is read anew before MoveFirst, which needs at least one record.
    set.Requery();
    if (set.GetRecordCount() > 0) set.MoveFirst();
    NotifyBatchEnded(ctx, set);
    // A run stopped at a record ends here, after the refresh, without the done message.
    if (!end.IsDone()) return false;
    ctx.port.ShowMessage(BatchDoneMessage(counts, "their species names could not be split."));
    return true;
}

} // namespace nc
