#pragma once
// The field-wide edits over the records of a filter: set a constant, copy one field
// into another, calculate with a constant, trim blanks, change letter case and
// standardise dates. Each runs in one transaction with progress and Stop (a stop rolls
// it back), writes only records of the filter, and tells the user only of failures:
// the caller reports the count.
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/DataSet.h"
#include "core/port/COutcomeNC.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nc {

class CDatabase;
class CUserInteractionNC;

// Where an edit works: the table of a data set and its filter (WHERE text; empty: all records).
struct CEditTarget {
    CDatabase& db;
    DataSet set;
    std::string filter;
};

// The field lists the commands offer, in table order.
enum class EditFieldList {
    SetEntries, // all but ID and the temporary marks
    Copy,       // all but the temporary marks
    Calculate,  // numeric fields but ID
    Text,       // text and memo fields (trim, change case)
};
std::vector<CFieldDescriptor> EditFields(CUserInteractionNC& port, DataSet set, EditFieldList list);
// A field of the list by its name (bracketed or not) or its display name; none when not there.
std::optional<CFieldDescriptor> FindEditField(const std::vector<CFieldDescriptor>& fields,
                                              const std::string& name);

// The separator choices of the two dialogs and the text each choice stands for.
const std::vector<std::string>& SetEntrySeparators();
const std::vector<std::string>& CopySeparators();
std::string SeparatorText(const std::string& choice);

// The values a field accepts: its storage range, narrowed where the field means something
// (an altitude from -999, latitudes and longitudes in degrees).
struct CValueRange {
    double lower;
    double upper;
};
CValueRange FieldValueRange(const CFieldDescriptor& field);

// "The string you want to insert in the field has too many characters. ..." when the text is
// longer than the field allows; empty when it fits.
std::string TooLongMessage(const CFieldDescriptor& field, const std::string& text);

struct CSetFieldOptions {
    std::string field = {};
    std::string value = {};
    bool append = false;
    bool prepend = false;
    std::string appendSeparator = {}; // the separator's text (SeparatorText of the choice)
    std::string prependSeparator = {};
};
COutcomeNC SetFieldEntries(CUserInteractionNC& port, const CEditTarget& target, const CSetFieldOptions& o);

struct CCopyContentsOptions {
    std::string fromField = {};
    std::string toField = {};
    bool append = false; // only for a textual to-field
    bool prepend = false;
    std::string appendSeparator = {};
    std::string prependSeparator = {};
    bool backup = false; // a backup copy of the database before the first write
};
COutcomeNC CopyContents(CUserInteractionNC& port, const CEditTarget& target, const CCopyContentsOptions& o);

enum class CalcOperation { Add = 0, Subtract = 1, Multiply = 2, Divide = 3 };
struct CCalculateOptions {
    std::string field = {};
    CalcOperation operation = CalcOperation::Add;
    double constant = 0;
};
// The new value of one field value: integer fields round halves away from zero; a divisor
// nearer to zero than 0.0001 leaves the value as it is.
double CalculatedValue(FieldType type, CalcOperation op, double value, double constant);
COutcomeNC CalculateFieldEntries(CUserInteractionNC& port, const CEditTarget& target,
                                 const CCalculateOptions& o);

// Removes the blanks at the begin and end of a text field's values.
COutcomeNC TrimFieldValues(CUserInteractionNC& port, const CEditTarget& target, const std::string& field);

struct CChangeCaseOptions {
    std::string field = {};
    bool upper = true;
    bool firstUpper = false; // with lower case: the first character upper case
};
COutcomeNC ChangeFieldCase(CUserInteractionNC& port, const CEditTarget& target, const CChangeCaseOptions& o);

// Rewrites every Date of the filter as yyyymmdd; dates that cannot be read stay as they are
// and are listed once at the end.
COutcomeNC StandardiseDates(CUserInteractionNC& port, const CEditTarget& target, bool backup);

} // namespace nc
