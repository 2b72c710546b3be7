#pragma once
// The criterion grammar of the filters: a criterion is a list of entries separated
// by ";", two values joined by ":" make an interval, double quotes protect a
// semicolon or a colon. Entries become the WHERE text of one criterion, and two
// criteria are combined by their connection.
#include "core/lists/CTableau.h"

#include <string>

namespace nc {

class CUserInteractionNC;

// Stands for a missing or unusable criterion wherever filter texts pass; never applied.
inline constexpr const char* ErrorCaseError = "ErrorCaseError";

enum class CriterionType { Text, Numeric, Boolean, Unknown };

// How the two criteria of a filter are joined; the numbers are the dialog's radio buttons.
enum class FilterConnection { No = 0, And = 1, Or = 2 };

// Which of the two criteria of a filter is meant: each has its own message numbers and rules.
enum class CriterionSlot { First, Second };

struct CCriterionOptions {
    CriterionSlot slot = CriterionSlot::First;
    bool negate = false; // NOT(...) around the whole criterion
};

// Removes the first entry from text and appends it to entries (row by row, columns 0 and 1).
// Returns false when the entry was dropped (two or more colons; the message is shown).
bool ParseEntry(CUserInteractionNC& port, std::string& text, CTableau& entries, int& rows);
void ParseEntryList(CUserInteractionNC& port, std::string text, CTableau& entries, int& rows);

// The WHERE text of one criterion (standard filter), or ErrorCaseError after a message.
std::string CriterionText(CUserInteractionNC& port, const std::string& field, CriterionType type,
                          const CTableau& entries, int rows, CCriterionOptions options);

std::string CombineCriteria(CUserInteractionNC& port, const std::string& first, const std::string& second,
                            FilterConnection connection);

// A text value as an entry that matches exactly that value when read back: wildcards and "["
// become literal classes, and a value holding ";", ":" or a double quote is put between quotes.
std::string FilterFileEntry(const std::string& value);

// The pieces both filters build their conditions from.
bool IsTrueWord(const std::string& v);
bool IsFalseWord(const std::string& v);
extern const char* const kBooleanHint;
// An entry's value; blanks around a number are no part of it.
std::string EntryValue(const CTableau& entries, int row, int col, CriterionType type);
// A numeric value goes into a statement only as a number (after a message naming the field if it
// is none); a decimal comma in v becomes a point.
bool CheckNumber(CUserInteractionNC& port, const std::string& field, std::string& v);
// The condition of one single value, without a trailing " OR ".
std::string SingleText(const std::string& f, CriterionType type, const std::string& v);
// A text bound of an interval in apostrophes; an empty one is refused after its message.
bool TextBound(CUserInteractionNC& port, const std::string& v, const char* number, std::string& out);

} // namespace nc
