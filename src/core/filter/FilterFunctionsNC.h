#pragma once
// The standard and the extended filter: the filter dialog's values, the
// criterion entry lists (typed or read from filter files), the WHERE text of a
// criterion, combining two criteria, the temporary marks, the filter line, and
// the filter file written from a field's values.
#include "core/lists/CTableau.h"
#include "core/port/CUserInteractionNC.h"

#include <array>
#include <string>
#include <vector>

namespace nc {

class CDatabase;
class CNerivoCollectionsDoc;
class CRecordSet;
class CSettingsStoreNC;
class CViewNC;

inline constexpr const char* ErrorCaseError = "ErrorCaseError";

// One criterion group of the filter dialog.
struct CFilterGroup {
    int table = 0; // index in the table list
    int field = 0; // index in the field list
    std::string criterion;
    bool negate = false;
    bool fromFile = false;
    std::string file;
};

// The filter dialog: both groups, the connection, and the lists the combos show.
struct CFilterDialogModel : CDialogModel {
    std::string title;
    std::vector<std::string> tables;       // "Collections" or "WorkNames"
    std::vector<std::string> fields;       // plain names, first group
    std::vector<std::string> secondFields; // plain names, second group (no "SelectionTemp")
    std::array<CFilterGroup, 2> group{};
    int connection = 0; // 0 No, 1 AND, 2 OR
};

// Results of the dialog step.
struct CFilterResult {
    std::string first = ErrorCaseError;
    std::string second = ErrorCaseError;
    std::string connection = "NO";
    std::string firstTable, secondTable; // "[Collections]" or "[WorkNames]"
};

// The dialog of "Create a file for filter".
struct CFilterFileDialogModel : CDialogModel {
    std::vector<std::string> fields;
    int field = 0;
    std::string path = "Filter_01.txt";
};

enum class CriterionType { Text, Numeric, Boolean, Unknown };

// Settings of a dialog section; the fifteen keys.
CFilterDialogModel LoadFilterDialog(CSettingsStoreNC& settings, const std::string& section);
void StoreFilterDialog(CSettingsStoreNC& settings, const std::string& section,
                       const CFilterDialogModel& model);

// Removes the first entry from text and appends it to entries (row by row, columns 0 and 1).
// Returns false when the entry was dropped (two or more colons; the message is shown).
bool ParseEntry(CUserInteractionNC& port, std::string& text, CTableau& entries, int& rows);
void ParseEntryList(CUserInteractionNC& port, std::string text, CTableau& entries, int& rows);

// Reads a filter file into entries. first: the first criterion's rules (encoding and the
// 1000-character check, messages of the standard or extended filter); else the second's.
bool ReadFilterFile(CUserInteractionNC& port, const std::string& path, bool first, bool extended,
                    CTableau& entries, int& rows);

// The WHERE text of one criterion (standard filter), or ErrorCaseError after a message.
std::string CriterionText(CUserInteractionNC& port, const std::string& field, CriterionType type,
                          const CTableau& entries, int rows, bool second, bool negate);

std::string CombineCriteria(CUserInteractionNC& port, const std::string& first, const std::string& second,
                            const std::string& connection);

// Marks every record of the set's current filter: UPDATE T SET F=value WHERE filter.
void SetFieldInFilter(CUserInteractionNC& port, bool value, CRecordSet& set, const std::string& field,
                      bool requery);

// The dialog step of the standard and of the extended filter on the view's set.
bool StandardFilter(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                    CFilterResult& result);
bool ExtendedFilter(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set, bool dialog,
                    CFilterResult& result);

// The form views' filter line for the set's table.
std::string FilterDescription(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set);

// The commands of the form views; true when a new filter is in force.
bool StandardFilterCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                           CViewNC* sender);
bool NoFilterCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set, CViewNC* sender);
bool ExtendedFilterCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                           CViewNC* sender);
bool RecoverExtendedFilterCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                                  CViewNC* sender);
// Writes the distinct values of a field of the set's filter into a filter file.
bool CreateFilterFileCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set);

// The mark filter of the last extended filter, from its stored connection.
std::string RecoverExtendedFilterText(CSettingsStoreNC& settings, const CRecordSet& set);

// The combined filter text of a dialog result for a list view (its own table only).
std::string ListFilterText(CUserInteractionNC& port, const CFilterResult& result);

} // namespace nc
