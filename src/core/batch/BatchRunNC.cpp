/*
 * Runs a batch change over Collections records inside a recorded run and hands the caller's work
 * function a CBatchRunNC to work with. The work reads rows with ReadRows, which fills the first
 * half of the progress bar from the engine's progress handler, and it may call Step for the second
 * half, Report to count and show skipped records and StopAt to mark a stop. RunBatch copies the
 * counts out of the run, turns a marked stop into a Failed outcome with an explanatory message,
 * and clears the counts when the outcome is neither done nor empty.
 */
#include "core/batch/BatchRunNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/history/RecordedRunNC.h"
#include "core/port/CountTextNC.h"

namespace nc {

namespace {
// Records between two looks at the progress: a look costs next to nothing, a record a little more.
constexpr int64_t kStepEvery = 256;
} // namespace

CBatchRunNC::CBatchRunNC(CUserInteractionNC& port, CDatabase& database, CProgressNC& progress,
                         int64_t estimate)
    : db(database), m_port(port), m_progress(progress), m_estimate(estimate) {}

int64_t CBatchRunNC::ReadRows(const std::string& columns, const std::string& filter, const std::string& sort,
                              const std::function<void(const CStatement&)>& row) {
    // rowid is the first column, so the caller's columns start at index 1 of each row.
    std::string sql = "SELECT rowid," + columns + " FROM [Collections]";
    if (!filter.empty()) sql += " WHERE (" + filter + ")";
    if (!sort.empty()) sql += " ORDER BY " + KeysetSortText(filter, sort);
    // Reading is the first half of the bar; SQLite's handler moves it while a sort runs.
    CSqlProgressNC handler(db, m_progress, 2 * CSqlProgressNC::kVmStepsPerRecord);
    CStatement st(db, sql);
    int64_t n = 0;
    while (st.Step()) {
        row(st);
        ++n;
    }
    // End detaches the handler after the last row. rowsRead adds up over every call, so RunBatch
    // sees zero only when no call read a row.
    handler.End();
    rowsRead += n;
    return n;
}

void CBatchRunNC::Step(int64_t index, int64_t rows) {
    // Progress is touched only at every 256th index, starting with index 0.
    if (index % kStepEvery != 0) return;
    // The second half of the bar; the window counts the table's records.
    const int64_t half = m_estimate / 2;
    // Example: with an estimate of 1000, 400 rows and index 256, the position is 500 + 256*500/400
    // = 820. With no rows the bar stays at half.
    m_progress.StepOrStop(half + (rows > 0 ? index * (m_estimate - half) / rows : 0));
}

void CBatchRunNC::Report(const std::string& text, const std::string& caption) {
    // Every report counts as one unchanged record, whether or not it is shown.
    ++counts.unchanged;
    if (!m_reports) return;
    const Answer a = m_port.Ask(text + "\n"
                                       "Press [Yes] \tif you want to go on and to see further messages.\n"
                                       "Press [No] \tif you want to go on and not to see further messages.\n"
                                       "Press [Cancel] \tif you want to stop the procedure.\n",
                                caption, Buttons::YesNoCancel, MessageIcon::Warning);
    // No silences later reports while the run goes on; Cancel throws the engine's Stopped error
    // out of the work function.
    if (a == Answer::No) m_reports = false;
    if (a == Answer::Cancel) throw CEngineError(EngineErrorNo::Stopped, kStoppedMessage);
}

void CBatchRunNC::StopAt(int64_t id, std::string why) {
    // RunBatch treats only an ID above 0 as a stop.
    counts.stoppedAt = id;
    stopReason = std::move(why);
}

COutcomeNC RunBatch(CUserInteractionNC& port, CDatabase& db, const std::string& caption,
                    const std::function<void(CBatchRunNC&)>& work, CBatchCountsNC& counts,
                    const std::string& filter) {
    // Cleared first so that counts from an earlier run never reach this one.
    counts = {};
    std::string stopReason;
    const int64_t estimate = EstimatedRecords(db, "Collections");
    // Reading the rows reports through its own statement progress: the frame adds none.
    COutcomeNC outcome =
        RunRecorded(port, db, CRecordedRunNC(caption, "Collections", filter).Total(estimate).OwnProgress(),
                    [&](CRecordedWorkNC& w) {
                        CBatchRunNC run(port, db, w.progress, estimate);
                        work(run);
                        // A work that read no rows marks the run empty, and an Empty outcome is
                        // then let through below like a done one.
                        w.empty = run.rowsRead == 0;
                        counts = run.counts;
                        stopReason = run.stopReason;
                        return run.counts.changed;
                    });
    // Any outcome that is neither done nor empty clears the counts and is passed back as it is.
    if (!outcome.IsDone() && outcome.kind != OutcomeKind::Empty) {
        counts = {};
        return outcome;
    }
    if (counts.stoppedAt > 0) {
        // Committed up to the stop: the user learns where it stopped and what stays written, and the
        // command does not end as done.
        const std::string text =
            stopReason + "\nStopped at the record with ID " + std::to_string(counts.stoppedAt) +
            ": it and the records after it were left as they were.\n" +
            CountText(counts.changed, "record changed before it has", "records changed before it have") +
            " been kept.";
        port.ShowMessage(text);
        return COutcomeNC::Of(OutcomeKind::Failed, text);
    }
    return outcome;
}

// The reason is added only when some record was reported unchanged: with 3 changed and 2 unchanged
// the text reads "Done,\n3 records have been changed.\n2 records were left unchanged: " followed
// by whyUnchanged.
std::string BatchDoneMessage(const CBatchCountsNC& counts, const std::string& whyUnchanged) {
    std::string text = "Done,\n" + CountText(counts.changed, "record has", "records have") + " been changed.";
    if (counts.unchanged > 0)
        text += "\n" + CountText(counts.unchanged, "record was", "records were") +
                " left unchanged: " + whyUnchanged;
    return text;
}

void NotifyBatchEnded(const CCommandContextNC& ctx, CRecordSet& set) {
    if (!ctx.doc) return;
    CZelle hint;
    // The record's fields go into the hint only while the set stands on a live record; the filter
    // is sent in every case.
    if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) {
        hint.bookmark = set.GetBookmark();
        hint.id = set.GetFieldValue("ID").AsInt();
        hint.texts[HintText::SpeciesName] = set.GetFieldValue("SpeciesName").AsText();
    }
    hint.texts[HintText::Filter] = set.GetFilter();
    ctx.doc->UpdateAllViews(ctx.sender, Notice::FieldEditEnded, hint);
}

} // namespace nc
