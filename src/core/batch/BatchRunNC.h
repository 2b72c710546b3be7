#pragma once
// The frame the batch commands on the records of a filter share: one transaction,
// progress with Stop, the rows of the filter read before any is written, the
// per-record report that can go on, go on silently or stop, and the counts.
#include "core/app/CCommandContextNC.h"
#include "core/port/COutcomeNC.h"

#include <cstdint>
#include <functional>
#include <string>

namespace nc {

class CDatabase;
class CProgressNC;
class CRecordSet;
class CStatement;
class CUserInteractionNC;

struct CBatchCountsNC {
    int64_t changed = 0;   // records whose values the command wrote
    int64_t unchanged = 0; // records the command had to leave as they were
    int64_t stoppedAt = 0; // the ID of the record whose write stopped the run; 0 when it ran to the end
};

class CBatchRunNC {
public:
    CBatchRunNC(CUserInteractionNC& port, CDatabase& db, CProgressNC& progress, int64_t estimate);

    // Reads rowid and columns of the Collections records that filter selects, in sort order, all
    // of them before the first write, so that a write never moves a record the walk still has ahead.
    // Answers the number of rows read.
    int64_t ReadRows(const std::string& columns, const std::string& filter, const std::string& sort,
                     const std::function<void(const CStatement&)>& row);
    // Row index of rows is done: the progress moves on, and Stop ends the work.
    void Step(int64_t index, int64_t rows);
    // A record the command leaves unchanged: the report with Yes (go on), No (go on without further
    // reports) and Cancel (stop: the work rolls back) while reports are on; counted either way.
    void Report(const std::string& text, const std::string& caption);
    // The write of the record with this ID failed (why says how): the run ends here, what it wrote
    // before stays written, and the command ends Failed with why and where it stopped.
    void StopAt(int64_t id, std::string why);

    std::string stopReason; // by StopAt

    CDatabase& db;
    CBatchCountsNC counts;
    int64_t rowsRead = 0; // by ReadRows

private:
    CUserInteractionNC& m_port;
    CProgressNC& m_progress;
    int64_t m_estimate;
    bool m_reports = true;
};

// Runs work over the Collections records inside one recorded run with progress (caption) and Stop.
// The values it overwrites go to the history under caption and filter, so that the run can be undone.
// Done carries the count of changed records; Empty where the work read no record. A run the work
// stopped at a record (StopAt) is committed up to it and ends Failed, the stop said to the user.
COutcomeNC RunBatch(CUserInteractionNC& port, CDatabase& db, const std::string& caption,
                    const std::function<void(CBatchRunNC&)>& work, CBatchCountsNC& counts,
                    const std::string& filter = {});

// The closing message: how many records changed, and how many were left as they were and why.
// "1 record has been changed.", never "1 records".
// Tells the other views of the document that a batch command over the Collections set has ended,
// with the set's current record and filter.
void NotifyBatchEnded(const CCommandContextNC& ctx, CRecordSet& set);

std::string BatchDoneMessage(const CBatchCountsNC& counts, const std::string& whyUnchanged);

} // namespace nc
