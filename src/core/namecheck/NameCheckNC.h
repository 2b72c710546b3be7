#pragma once
// "Check names against the checklist": the work names the records of a filter use, each held
// against the checklist, shown as a table of proposals; then the proposals the user accepts written
// into the records concerned (Proposal, Rationale, and where chosen the work name and Family), in one
// recorded run that Undo takes back. Nothing changes a record before that acceptance.
#include "core/checklist/ChecklistStoreNC.h"
#include "core/lists/CTableau.h"
#include "core/namecheck/NameMatchNC.h"
#include "core/port/COutcomeNC.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nc {

class CDatabase;
class CUserInteractionNC;

inline constexpr const char* kCheckNamesCaption = "Check names against the checklist";
inline constexpr const char* kAcceptNamesCaption = "Accept name proposals";

struct CNameCheckResultNC {
    std::string checklistPath;
    CChecklistInfoNC checklist;
    std::string recordFilter;          // the Collections records the names were read from
    std::vector<CNameMatchNC> matches; // one per work name, in the order of the names
    std::vector<int64_t> records;      // the records of the filter that carry each name
};

// The Collections filter of the records whose work names a Work names filter holds.
std::string CollectionsFilterOfWorkNames(const std::string& workNamesFilter);

// Holds every work name of the records of collectionsFilter against the checklist at checklistPath.
// Reads only. Empty where the filter holds no record; Refused where there is no checklist.
COutcomeNC CheckNames(CUserInteractionNC& port, CDatabase& db, const std::string& checklistPath,
                      const std::string& collectionsFilter, CNameCheckResultNC& result);

// The group a proposal is accepted with: "<kind>-<status>", such as "exact-synonym".
std::string ProposalGroup(const CNameMatchNC& match);
// The groups there are, in the order the review offers them.
std::vector<std::string> ProposalGroups();

// The reason written into Rationale: "synonym of Abies alba Mill. in the checklist loaded on
// 2026-12-14; exact match".
std::string ProposalRationale(const CNameMatchNC& match, const CChecklistInfoNC& checklist);

// The table of the check as the preview shows it: a header in row 0, then one row per work name from
// row 1 on, in the order of result.matches. Answers the rows, the header's included.
int NameCheckReport(const CNameCheckResultNC& result, CTableau& table);
inline constexpr int kNameCheckColumns = 9;

struct CNameAcceptanceNC {
    std::vector<std::size_t> accepted; // indexes of result.matches
    bool replaceWorkNames = false;     // the records take the proposed name as their work name
    bool setFamily = false;            // and the proposal's family
};

// The indexes of the matches whose proposal is in one of groups ("all": every proposal).
std::vector<std::size_t> ProposalsOf(const CNameCheckResultNC& result,
                                     const std::vector<std::string>& groups);

// Writes the accepted proposals into the records of result.recordFilter that carry their work
// names, in one undoable run. Empty where none of them has a proposal.
COutcomeNC AcceptNameProposals(CUserInteractionNC& port, CDatabase& db, const CNameCheckResultNC& result,
                               const CNameAcceptanceNC& acceptance);

} // namespace nc
