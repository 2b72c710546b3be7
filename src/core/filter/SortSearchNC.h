#pragma once
// Sort: the sort dialog's rows, the ORDER BY text and the sort line. Search: the
// search dialog, the criterion by field type, find first/next/previous, find by value.
#include "core/app/CCommandContextNC.h"
#include "core/db/TableDefinitions.h"
#include "core/port/CUserInteractionNC.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nc {

class CRecordSet;
class CSettingsStoreNC;
class CViewNC;

constexpr int MaxSortRows = 50;

struct CSortDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::vector<std::string> fields;       // plain names
    std::vector<std::pair<int, int>> rows; // field index, direction (0 ascend, 1 descend)
};

// The dialog step: the sort text ("" for no sort), or nothing when the dialog was cancelled.
std::optional<std::string> SortText(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                    const CRecordSet& set);
// A click on a list's column header: the sort by that one field (bracketed), ascending, or
// descending when the set is sorted by it ascending now; the row is stored as the Sort dialog
// stores its rows. Nothing when the Sort dialog does not offer the field.
std::optional<std::string> ColumnSortText(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                          const CRecordSet& set, const std::string& field);
// The field (bracketed) a sort text orders by first, and whether downwards.
std::optional<std::pair<std::string, bool>> LeadingSortField(const std::string& sort);
// Keeps the sort in force for the set's table, whichever window or command made it: the views
// opened later start with it.
void StoreSortInForce(CSettingsStoreNC& settings, const CRecordSet& set, const std::string& sort);
// "Genus ascend | Date descend", from the stored rows.
std::string SortDescription(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set);
// The form views' sort command; true when the new sort is in force. Cancel changes nothing.
bool SortCommand(const CCommandContextNC& ctx, CRecordSet& set);

struct CSearchDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::vector<std::string> fields; // plain names
    int field = 0;
    std::string text;
};

enum class SearchMode { First = 0, Next = 1, Previous = 2 };
// Moves set to the first (next, previous) record whose field matches; stays put and
// answers false when none does.
bool Search(CUserInteractionNC& port, CSettingsStoreNC& settings, SearchMode mode, CRecordSet& set,
            int64_t& bookmark);
// The form views' search commands: Search keeps the search mode of a field search, and Search
// next and previous go on only in that mode.
bool SearchCommand(const CCommandContextNC& ctx, CRecordSet& set, SearchMode mode);
// The search criterion for a field of the given storage type, or "" after a message.
std::string SearchCriterion(CUserInteractionNC& port, const std::string& field, FieldType fieldType,
                            const std::string& text);
// Whether a record of set has value in the field; false only when the field cannot be used.
bool FindByValue(CUserInteractionNC& port, bool& found, const std::string& field, const std::string& value,
                 CRecordSet& set);

} // namespace nc
