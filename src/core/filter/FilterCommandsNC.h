#pragma once
// The filter commands of the record views: the standard and the extended filter
// (their dialog step and their application), no filter, the recovered extended
// filter, the temporary marks, the filter line, and the filter file written from
// a field's values.
#include "core/app/CCommandContextNC.h"
#include "core/filter/CriterionGrammarNC.h"
#include "core/port/CUserInteractionNC.h"

#include <string>
#include <vector>

namespace nc {

class CRecordSet;
class CSettingsStoreNC;

// Results of the dialog step.
struct CFilterResult {
    std::string first = ErrorCaseError;
    std::string second = ErrorCaseError;
    FilterConnection connection = FilterConnection::No;
    std::string firstTable, secondTable; // "[Collections]" or "[WorkNames]"
};

// The dialog of "Create a file for filter".
struct CFilterFileDialogModel : CDialogModel {
    bool Accept(CDialogModelVisitorNC& visitor) override { return visitor.Visit(*this); }
    std::vector<std::string> fields;
    int field = 0;
    std::string path = "Filter_01.txt";
};

struct CMarkOptions {
    bool value = true;   // what the field is set to
    bool requery = true; // requery the set afterwards, keeping its current record
};

// Sets a boolean field in every record of the set's current filter: UPDATE T SET F=value WHERE filter.
void SetFieldInFilter(CUserInteractionNC& port, CRecordSet& set, const std::string& field,
                      CMarkOptions options);

// Sets both temporary marks in every record of the set's filter, as "No filter" leaves them.
void ResetTemporaryMarks(CUserInteractionNC& port, CRecordSet& set);

// Whether the extended filter shows its dialog or runs again with the stored criteria.
enum class FilterDialog { Show, Skip };

// The dialog step of the standard and of the extended filter on the view's set.
bool StandardFilter(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                    CFilterResult& result);
bool ExtendedFilter(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                    FilterDialog dialog, CFilterResult& result);

// The form views' filter line for the set's table.
std::string FilterDescription(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set);

// The words of the filter line for filter (a WHERE text) on the table of word ("Collections",
// "WorkNames"): "no filter" for none; the description of the filter dialog in force when that
// dialog made the filter (or made it and it was widened to keep a new record in view); otherwise
// "Filter: " and the text itself.
std::string FilterLine(CUserInteractionNC& port, CSettingsStoreNC& settings, const std::string& word,
                       const std::string& filter);
// The filter line of a command in the history, whose table the history does not keep.
std::string HistoryFilterLine(CUserInteractionNC& port, CSettingsStoreNC& settings,
                              const std::string& filter);

// The filter commands of the views; true when a new filter is in force. The form views apply
// the filter to their table; a list view applies the combined text of both criteria.
bool StandardFilterCommand(const CCommandContextNC& ctx, CRecordSet& set);
bool NoFilterCommand(const CCommandContextNC& ctx, CRecordSet& set);
bool ExtendedFilterCommand(const CCommandContextNC& ctx, CRecordSet& set);
bool RecoverExtendedFilterCommand(const CCommandContextNC& ctx, CRecordSet& set);
// Writes the distinct values of a field of the set's filter into a filter file.
bool CreateFilterFileCommand(const CCommandContextNC& ctx, CRecordSet& set);

// The mark filter of the last extended filter, from its stored connection.
std::string RecoverExtendedFilterText(CSettingsStoreNC& settings, const CRecordSet& set);

// The combined filter text of a dialog result for a list view (its own table only).
std::string ListFilterText(CUserInteractionNC& port, const CFilterResult& result);

} // namespace nc
