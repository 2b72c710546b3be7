/*
 * Runs the data check on the Collections record set and shows its report. The dialog is repeated
 * until the earliest year reads as 1 to 9999, and the options are saved. The checks then run under
 * a wait cursor, and the result is laid out as a three-column table in the preview. When records
 * are flagged, the user may have the selection mark set in exactly those records. The marking runs
 * as a recorded batch, after which the record set is requeried and its position restored.
 */
#include "core/views/CheckDataCommandNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/ConfirmationNC.h"
#include "core/app/RecordStatusNC.h"
#include "core/batch/BatchRunNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/NumberConversions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/history/RecordedRunNC.h"
#include "core/lists/TableExportNC.h"
#include "core/port/CountTextNC.h"
#include "core/views/ListsNC.h"

#include <algorithm>
#include <optional>

namespace nc {

namespace {

constexpr const char* kNoRecord = "No record in filter!";
constexpr const char* kMarkCaption = "Mark flagged records";
// Columns sit side by side: the flag column starts at x 100 and the fields column at 100 + 260 =
// 360.
constexpr int kIdWidth = 100, kFlagWidth = 260, kFieldsWidth = 900;

void Line(CTableau& table, int row, const std::string& a, const std::string& b, const std::string& c) {
    LayOutListCell(table, row, 0, 0, kIdWidth, a);
    LayOutListCell(table, row, 1, kIdWidth, kFlagWidth, b);
    LayOutListCell(table, row, 2, kIdWidth + kFlagWidth, kFieldsWidth, c);
}

} // namespace

// Rows are a header, one per enabled flag, a blank row, a heading, then one per finding; the count
// is returned, e.g. 3 enabled flags and 5 findings give 1 + 3 + 2 + 5 = 11.
int CheckDataReport(const CDataCheckResultNC& result, const CDataCheckOptionsNC& options, CTableau& table) {
    table.Clear();
    int row = 0;
    Line(table, row++, "Count", "Flag",
         "Check data: " + CountText(result.records, "record", "records") + " checked, " +
             GroupedCount(result.flaggedRecords) + " flagged");
    for (const auto& f : CheckFlagTable()) {
        if (!options.flags.test(static_cast<std::size_t>(f.flag))) continue;
        std::string sentence = f.sentence;
        // A trailing period is dropped and the year appended with a new one, so with earliestYear
        // 1800 the sentence ends in " (1800).".
        if (f.flag == CheckFlag::DateTooEarly) {
            if (sentence.ends_with('.')) sentence.pop_back();
            sentence += " (" + std::to_string(options.earliestYear) + ").";
        }
        Line(table, row++, GroupedCount(result.Count(f.flag)), f.name, sentence);
    }
    Line(table, row++, "", "", "");
    Line(table, row++, "ID", "Flag", "Fields");
    for (const auto& finding : result.findings)
        Line(table, row++, std::to_string(finding.id), FlagInfo(finding.flag).name, finding.fields);
    return row;
}

std::string MarkFlaggedQuestion(int64_t records) {
    return CountedQuestion("Mark the", records, "flagged record", "flagged records") +
           "\n\nThe selection mark is set in the flagged records and cleared in all others, so that a "
           "filter on the marks shows exactly the flagged records.\n\n"
           "The marks can be undone with Edit > Undo.";
}

// Adjacent repeats are skipped cheaply first; sort and unique then remove the rest, e.g. findings
// 7, 7, 3, 7 give 7, 3, 7 and finally 3, 7.
std::vector<int64_t> FlaggedIds(const CDataCheckResultNC& result) {
    std::vector<int64_t> ids;
    for (const auto& f : result.findings)
        if (ids.empty() || ids.back() != f.id) ids.push_back(f.id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

COutcomeNC MarkFlaggedRecords(const CCommandContextNC& ctx, CRecordSet& set,
                              const std::vector<int64_t>& ids) {
    CDatabase& db = *set.Database();
    std::optional<int64_t> bookmark;
    // A bookmark is taken only on a current, undeleted record; without one the set moves to its
    // first record after the requery.
    if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) bookmark = set.GetBookmark();
    // The progress total counts the clearing statement as the estimated record count, then one
    // unit per id, reported every 256 ids.
    const int64_t estimate = EstimatedRecords(db, "Collections");
    const COutcomeNC outcome = RunRecorded(
        ctx.port, db,
        CRecordedRunNC(kMarkCaption, "Collections", set.GetFilter())
            .Total(estimate + static_cast<int64_t>(ids.size()))
            .Detail(CountText(static_cast<int64_t>(ids.size()), "record", "records")),
        [&](CRecordedWorkNC& w) -> int64_t {
            // Clearing comes first, so the loop only has to set marks; a record both cleared and
            // marked adds 2 to the changed count.
            db.Execute("UPDATE [Collections] SET [Selection]=FALSE WHERE [Selection]<>FALSE");
            int64_t changed = db.RecordsAffected();
            CStatement mark(db,
                            "UPDATE [Collections] SET [Selection]=TRUE WHERE [ID]=?1 AND [Selection]=FALSE");
            int64_t done = 0;
            for (const int64_t id : ids) {
                mark.Reset();
                mark.BindInt(1, id);
                mark.Step();
                changed += db.RecordsAffected();
                if (++done % 256 == 0) w.progress.StepOrStop(estimate + done);
            }
            return changed;
        });
    // A run that did not finish returns before the requery, leaving the set's position as it was.
    if (!outcome.IsDone()) return outcome;
    set.Requery();
    if (bookmark && set.HasBookmark(*bookmark))
        set.SetBookmark(*bookmark);
    else if (set.GetRecordCount() > 0)
        set.MoveFirst();
    NotifyBatchEnded(ctx, set);
    return outcome;
}

bool CheckDataCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    // Any other set is refused silently, with no message.
    if (!set.IsOpen() || set.TableName() != "Collections") return false;
    if (set.GetRecordCount() == 0) {
        port.ShowMessage(kNoRecord);
        return false;
    }
    CDataCheckOptionsNC options = LoadCheckOptions(settings);
    CCheckDataDialogModel m;
    for (const auto& f : CheckFlagTable()) {
        m.names.push_back(f.name);
        m.sentences.push_back(f.sentence);
        m.checked.push_back(options.flags.test(static_cast<std::size_t>(f.flag)));
    }
    m.earliestYear = std::to_string(options.earliestYear);
    // Cancelling returns false with nothing saved; a bad year shows the message and opens the
    // dialog again with the user's entries.
    for (;;) {
        if (!port.RunDialog(m)) return false;
        int32_t year = 0;
        const bool read = ReadInteger(Trim(m.earliestYear), year) == NumberRead::Ok;
        if (read && year >= 1 && year <= 9999) {
            options.earliestYear = year;
            break;
        }
        port.ShowMessage("The earliest year must be a whole number from 1 to 9999.", kCheckDataCaption);
    }
    // The loop is bounded by both the flag count and the dialog's list, so a shorter list leaves
    // the remaining flags as loaded.
    for (std::size_t i = 0; i < kCheckFlags && i < m.checked.size(); ++i)
        options.flags.set(i, m.checked[i]);
    // Options are saved before the none test, so a choice with every flag off is still remembered.
    SaveCheckOptions(settings, options);
    if (options.flags.none()) {
        port.ShowMessage("No flag chosen: there is nothing to check.", kCheckDataCaption);
        return false;
    }
    CDataCheckResultNC result;
    COutcomeNC end;
    {
        CWaitCursor wait(port);
        end = RunDataChecks(port, *set.Database(), set.GetFilter(), options, result);
    }
    // An Empty outcome also returns false through the next test, after its own message.
    if (end.kind == OutcomeKind::Empty) port.ShowMessage(kNoRecord);
    if (!end.IsDone()) return false;
    CTableau report;
    const int rows = CheckDataReport(result, options, report);
    ShowInPreview(ctx, report, 3, rows);
    // The report is already shown here, so a check with no flagged record still leaves its counts
    // in the preview.
    if (result.flaggedRecords == 0) {
        port.ShowMessage("No record of the filter is flagged.", kCheckDataCaption);
        return true;
    }
    if (port.Ask(MarkFlaggedQuestion(result.flaggedRecords), kCheckDataCaption, Buttons::YesNo,
                 MessageIcon::Question) != Answer::Yes)
        return true;
    // True only when the marking batch finished.
    return MarkFlaggedRecords(ctx, set, FlaggedIds(result)).IsDone();
}

} // namespace nc
