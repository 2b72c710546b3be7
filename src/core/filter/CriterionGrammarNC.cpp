#include "core/filter/CriterionGrammarNC.h"

#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/TextFunctions.h"
#include "core/filter/RechenFunktionen.h"
#include "core/port/CUserInteractionNC.h"

namespace nc {

bool IsTrueWord(const std::string& v) {
    return v == "TRUE" || v == "true" || v == "1";
}
bool IsFalseWord(const std::string& v) {
    return v == "FALSE" || v == "false" || v == "0";
}

extern const char* const kBooleanHint;
const char* const kBooleanHint = "Type 'TRUE', 'true' or '1' if you want an item of value 'true'\n"
                                 "type 'FALSE', 'false' or '0' if you want an item of value 'false'";

// An entry's value; blanks around a number are no part of it.
std::string EntryValue(const CTableau& entries, int row, int col, CriterionType type) {
    const std::string v = entries.GetText(row, col);
    return type == CriterionType::Numeric ? Trim(v) : v;
}

// A numeric value goes into a statement only as a number, a decimal comma as a point.
bool CheckNumber(CUserInteractionNC& port, const std::string& field, std::string& v) {
    CheckTypedValueRequest r;
    r.text = v;
    r.iArt = ValueClass::RATIONAL;
    r.accepted = &v;
    // "[Latitude]" or "[Collections].[Latitude]": the label of the field's last part.
    const size_t open = field.rfind('[');
    const std::string plain = open == std::string::npos ? field : field.substr(open);
    r.field = FieldLabel("", plain);
    return CheckTypedValue(port, r);
}

// The condition of one single value, without a trailing " OR ".
std::string SingleText(const std::string& f, CriterionType type, const std::string& v) {
    if (type == CriterionType::Text) {
        if (v.empty() || v == "unknown") return f + "IS NULL OR " + f + "='' OR " + f + "='unknown'";
        return f + " LIKE " + QuoteSql(v);
    }
    if (type == CriterionType::Numeric) return f + "=" + v;
    return f + (IsTrueWord(v) ? "=TRUE" : "=FALSE");
}

// A text bound of an interval in apostrophes; an empty one is refused after its message.
bool TextBound(CUserInteractionNC& port, const std::string& v, const char* number, std::string& out) {
    if (v.empty()) {
        port.ShowMessage(std::string("Error ") + number + ": Empty values are not allowed");
        return false;
    }
    out = QuoteSql(v);
    return true;
}

// A text value as a filter-file entry that matches exactly that value when read back:
// wildcards and "[" become literal classes, and a value holding ";", ":" or a double quote
// is put between double quotes.
std::string FilterFileEntry(const std::string& value) {
    if (value == "unknown") return "[u]nknown"; // the plain word also matches empty fields
    std::string out;
    for (char c : value) {
        if (c == '*' || c == '?' || c == '[')
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    return out.find_first_of(";:\"") == std::string::npos ? out : "\"" + out + "\"";
}

bool ParseEntry(CUserInteractionNC& port, std::string& text, CTableau& entries, int& rows) {
    size_t searchFrom = 0;
    size_t quotedFrom = 0, quotedTo = 0; // what stood between the quotes, after their removal
    const size_t firstQuote = text.find('"');
    if (firstQuote != std::string::npos) {
        const size_t lastQuote = text.rfind('"');
        text.erase(lastQuote, 1);
        if (lastQuote != firstQuote) text.erase(firstQuote, 1);
        searchFrom = lastQuote == firstQuote ? firstQuote : lastQuote - 1;
        if (lastQuote != firstQuote) {
            quotedFrom = firstQuote;
            quotedTo = lastQuote - 1;
        }
    }
    std::string entry;
    const size_t semi = text.find(';', searchFrom);
    if (semi == std::string::npos) {
        entry = text;
        text.clear();
    } else {
        entry = text.substr(0, semi);
        text.erase(0, semi + 1);
    }
    // A colon between the quotes is part of the value, so a quoted value is never an interval.
    size_t colons = 0, colon = std::string::npos;
    for (size_t i = 0; i < entry.size(); ++i)
        if (entry[i] == ':' && (i < quotedFrom || i >= quotedTo)) {
            if (colons++ == 0) colon = i;
        }
    if (colons >= 2) {
        port.ShowMessage("The range\n" + entry + "\nisn't interpretable.");
        return false;
    }
    entries.SetText(rows, 0, colon == std::string::npos ? entry : entry.substr(0, colon));
    entries.SetText(rows, 1, colon == std::string::npos ? entry : entry.substr(colon + 1));
    ++rows;
    return true;
}

void ParseEntryList(CUserInteractionNC& port, std::string text, CTableau& entries, int& rows) {
    do {
        ParseEntry(port, text, entries, rows);
    } while (!text.empty());
}

std::string CriterionText(CUserInteractionNC& port, const std::string& f, CriterionType type,
                          const CTableau& entries, int rows, CCriterionOptions options) {
    const bool second = options.slot == CriterionSlot::Second;
    std::string text;
    for (int r = 0; r < rows; ++r) {
        std::string a = EntryValue(entries, r, 0, type), b = EntryValue(entries, r, 1, type);
        if (entries.GetText(r, 0) != entries.GetText(r, 1)) { // an interval
            std::string from, to;
            switch (type) {
            case CriterionType::Text:
                if (!TextBound(port, a, second ? "589724" : "689712", from) ||
                    !TextBound(port, b, second ? "589725" : "689713", to))
                    return ErrorCaseError;
                text += "(" + f + ">=" + from + " AND " + f + "<=" + to + ") OR ";
                break;
            case CriterionType::Numeric:
                if (!CheckNumber(port, f, a) || !CheckNumber(port, f, b)) return ErrorCaseError;
                text += "(" + f + ">=" + a + " AND " + f + "<=" + b + ") OR ";
                break;
            default:
                port.ShowMessage(std::string(second ? "Info 322133: \n" : "Info 321911: \n") +
                                 "Boolean items cannot define intervals\n"
                                 "Please, check your filter expression carefully.");
                return ErrorCaseError;
            }
            continue;
        }
        if (type == CriterionType::Numeric && !CheckNumber(port, f, a)) return ErrorCaseError;
        if (type == CriterionType::Boolean && !IsTrueWord(a) && !IsFalseWord(a)) {
            port.ShowMessage(kBooleanHint);
            return ErrorCaseError;
        }
        text += SingleText(f, type, a) + " OR ";
    }
    if (text.size() >= 4) text.erase(text.size() - 4);
    if (options.negate) text = "NOT (" + text + ")";
    return text;
}

std::string CombineCriteria(CUserInteractionNC& port, const std::string& first, const std::string& second,
                            FilterConnection connection) {
    const bool one = first != ErrorCaseError, two = second != ErrorCaseError;
    if (one && two) {
        switch (connection) {
        case FilterConnection::And:
            return "(" + first + ") AND (" + second + ")";
        case FilterConnection::Or:
            return "(" + first + ") OR (" + second + ")";
        case FilterConnection::No:
            return first;
        }
        port.ShowMessage("Error 132266: Impossible case");
        return ErrorCaseError;
    }
    if (one) return first;
    if (two && connection == FilterConnection::Or) return second;
    port.ShowMessage("No valid record for the current query");
    return ErrorCaseError;
}

} // namespace nc
