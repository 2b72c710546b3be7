#pragma once
// "Check data..." of the Collections views: the dialog of the flags and the earliest year, the
// checks over the view's filter, the report in the preview, and the selection marks of the flagged
// records after asking, undoable like Select records.
#include "core/app/CCommandContextNC.h"
#include "core/checks/DataChecksNC.h"
#include "core/lists/CTableau.h"
#include "core/port/CUserInteractionNC.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nc {

class CRecordSet;

// The dialog: one check box per flag (its short name and sentence) and the earliest year.
struct CCheckDataDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::vector<std::string> names;     // the flags' short names, in report order
    std::vector<std::string> sentences; // what each says of a record
    std::vector<bool> checked;
    std::string earliestYear;
    std::string helpTopic = "CheckData.htm";
};

// The report as the preview shows, prints and exports it: the count of each chosen flag at the
// top, then one line per record and flag (ID, flag, the fields concerned). Answers the rows.
int CheckDataReport(const CDataCheckResultNC& result, const CDataCheckOptionsNC& options, CTableau& table);

// "Mark the 1,234 flagged records?" and what the marks do.
std::string MarkFlaggedQuestion(int64_t records);

// The IDs of the flagged records, each once, ascending.
std::vector<int64_t> FlaggedIds(const CDataCheckResultNC& result);

// Sets the selection mark of exactly the records with these IDs and clears it in every other
// record, in one undoable run; the set is read anew.
COutcomeNC MarkFlaggedRecords(const CCommandContextNC& ctx, CRecordSet& set, const std::vector<int64_t>& ids);

// The menu command over the set's filter.
bool CheckDataCommand(const CCommandContextNC& ctx, CRecordSet& set);

} // namespace nc
