/*
 * Builds and applies the filters of the record views. The standard filter turns each dialog
 * group's entries, typed or read from a filter file, into a WHERE text of OR-joined conditions.
 * The extended filter instead sets the marks [SelectionTemp] and [SelectionTemp_2] in the database
 * inside a transaction, and its result is a condition on those marks. CombineCriteria joins the
 * two group texts by the connection. The form commands apply the joined text through
 * BereiteDasErgebnisAuf and then record the filter kind and text in the FilterCriterion section.
 */
#include "core/filter/FilterFunctionsNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CDatabase.h"
#include "core/db/CEngineError.h"
#include "core/db/CRecordSet.h"
#include "core/db/CStatement.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/EngineDialect.h"
#include "core/db/NumberConversions.h"
#include "core/db/RecordSetTermsNC.h"
#include "core/db/TableDefinitions.h"
#include "core/db/TextFunctions.h"
#include "core/filter/RechenFunktionen.h"
#include "core/filter/StammDatenFunktionenNC.h"
#include "core/filter/TextFileLinesNC.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace nc {

namespace {

const char* const kKeys[15] = {"ComboBoxSetOne",    "ComboBoxFieldOne",  "EditFilterOne",    "CheckNotOne",
                               "CheckInputFileOne", "EditFileOne",       "RadioNo",          "RadioAnd",
                               "RadioOr",           "ComboBoxSetTwo",    "ComboBoxFieldTwo", "EditFilterTwo",
                               "CheckNotTwo",       "CheckInputFileTwo", "EditFileTwo"};

// The table word of the two data sets that filters work on; "" for any other set.
std::string TableWord(const CRecordSet& set) {
    // A set whose kind has no data-set names gets an empty word, which StandardFilter,
    // ExtendedFilterRun, FilterDescription and CreateFilterFileCommand refuse with a message.
    const CDataSetNames* names = DataTableNames(set.Kind());
    return names ? names->table : "";
}

// The second group's list leaves out SelectionTemp, so the two lists are indexed differently
// whenever that field comes before the chosen one. A group's field index must always be read
// against its own list.
std::vector<std::string> PlainFields(CUserInteractionNC& port, const std::string& table, bool second) {
    std::vector<CFieldDescriptor> rows;
    FieldDescriptors(port, table, 0, rows);
    std::vector<std::string> out;
    for (const auto& d : rows)
        if (!(second && d.PlainName() == "SelectionTemp")) out.push_back(d.PlainName());
    return out;
}

std::string Field(const std::vector<std::string>& fields, int index) {
    // An index outside the list, such as -1 or one past the end, gives an empty name instead of
    // reading out of range.
    if (index < 0 || index >= static_cast<int>(fields.size())) return {};
    return "[" + fields[static_cast<size_t>(index)] + "]";
}

// Memo fields count as text only when memoIsText is set, which CriterionTypeOf does for the first
// group only. Any type not listed here is Unknown and stops the filter.
CriterionType TypeOf(FieldType fieldType, bool memoIsText) {
    switch (fieldType) {
    case FieldType::Text:
        return CriterionType::Text;
    case FieldType::Memo:
        return memoIsText ? CriterionType::Text : CriterionType::Unknown;
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Double:
        return CriterionType::Numeric;
    case FieldType::Boolean:
        return CriterionType::Boolean;
    default:
        return CriterionType::Unknown;
    }
}

bool IsTrueWord(const std::string& v) {
    // Only these three spellings are accepted for each value, so "True" is neither true nor false,
    // and a Boolean criterion holding it is refused with kBooleanHint.
    return v == "TRUE" || v == "true" || v == "1";
}
bool IsFalseWord(const std::string& v) {
    return v == "FALSE" || v == "false" || v == "0";
}

const char* const kBooleanHint = "Type 'TRUE', 'true' or '1' if you want an item of value 'true'\n"
                                 "type 'FALSE', 'false' or '0' if you want an item of value 'false'";

// An entry's value; blanks around a number are no part of it.
std::string EntryValue(const CTableau& entries, int row, int col, CriterionType type) {
    // Numeric values are trimmed, so " 12 " becomes "12" before CheckNumber. Text values keep
    // their blanks and only match fields that carry the same blanks.
    const std::string v = entries.GetText(row, col);
    return type == CriterionType::Numeric ? Trim(v) : v;
}

// A numeric value goes into a statement only as a number.
bool CheckNumber(CUserInteractionNC& port, const std::string& v) {
    // Whatever CheckTypedValue refuses as a RATIONAL value makes the caller return ErrorCaseError
    // or Failed.
    CheckTypedValueRequest r;
    r.text = v;
    r.iArt = ValueClass::RATIONAL;
    return CheckTypedValue(port, r);
}

// The condition of one single value, without a trailing " OR ".
std::string SingleText(const std::string& f, CriterionType type, const std::string& v) {
    if (type == CriterionType::Text) {
        // An empty value or the word unknown selects NULL, empty and 'unknown' fields alike. For
        // example, f [Name] with an empty v gives [Name]IS NULL OR [Name]='' OR [Name]='unknown'.
        // Other text goes through LIKE, so the entry's own wildcards decide the match.
        if (v.empty() || v == "unknown") return f + "IS NULL OR " + f + "='' OR " + f + "='unknown'";
        return f + " LIKE " + QuoteSql(v);
    }
    // Numbers go into the statement unquoted, which is why every caller runs CheckNumber first.
    if (type == CriterionType::Numeric) return f + "=" + v;
    // Any Boolean value that is not a true word becomes =FALSE; callers have already checked that
    // it is a false word.
    return f + (IsTrueWord(v) ? "=TRUE" : "=FALSE");
}

// A text bound of an interval in apostrophes; an empty one is refused after its message.
bool TextBound(CUserInteractionNC& port, const std::string& v, const char* number, std::string& out) {
    // Only interval bounds come here. A single empty text value means NULL, empty or unknown in
    // SingleText instead.
    if (v.empty()) {
        port.ShowMessage(std::string("Error ") + number + ": Empty values are not allowed");
        return false;
    }
    out = QuoteSql(v);
    return true;
}

// The criterion type of a field of "[T]", or Unknown (after the given message).
CriterionType CriterionTypeOf(CUserInteractionNC& port, CDatabase& db, const std::string& table,
                              const std::string& field, bool second, const char* unknownMessage) {
    CriterionType type = CriterionType::Unknown;
    try {
        // The third argument is !second, so memo fields count as text for the first group only.
        // Engine errors from the lookup are swallowed, so a missing table or field ends as Unknown
        // with the caller's message rather than an exception.
        type = TypeOf(ReadFieldInfo(db, StripBrackets(table), StripBrackets(field)).type, !second);
    } catch (const CEngineError&) {
    }
    if (type == CriterionType::Unknown) port.ShowMessage(unknownMessage);
    return type;
}

// A text value as a filter-file entry that matches exactly that value when read back:
// wildcards and "[" become literal classes, and a value holding ";", ":" or a double quote
// is put between double quotes.
std::string FilterFileEntry(const std::string& value) {
    if (value == "unknown") return "[u]nknown"; // the plain word also matches empty fields
    std::string out;
    for (char c : value) {
        // For example, a*b[c becomes a[*]b[[]c.
        if (c == '*' || c == '?' || c == '[')
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    // Quoting keeps ; and : from splitting the value or turning it into an interval when
    // ParseEntry reads it back; for example, x;y is written as "x;y".
    return out.find_first_of(";:\"") == std::string::npos ? out : "\"" + out + "\"";
}

std::string ReadAll(std::ifstream& in) {
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Same composition as FilterSection: the kind followed by the table word.
std::string SectionOf(const std::string& kind, const std::string& word) {
    return kind + word;
}

} // namespace

// Each group reads six keys from its base index, 0 or 9. The connection is 1 when RadioAnd reads
// 0, 2 when RadioOr reads 0, and 0 otherwise, including when the keys are absent.
CFilterDialogModel LoadFilterDialog(CSettingsStoreNC& s, const std::string& section) {
    CFilterDialogModel m;
    for (int g = 0; g < 2; ++g) {
        const int k = g == 0 ? 0 : 9;
        CFilterGroup& grp = m.group[static_cast<size_t>(g)];
        grp.table = s.GetInt(section, kKeys[k], 0);
        grp.field = s.GetInt(section, kKeys[k + 1], 0);
        grp.criterion = s.GetText(section, kKeys[k + 2], "");
        grp.negate = s.GetText(section, kKeys[k + 3], "false") == "true";
        grp.fromFile = s.GetText(section, kKeys[k + 4], "false") == "true";
        grp.file = s.GetText(section, kKeys[k + 5], "");
    }
    if (s.GetInt(section, "RadioAnd", -1) == 0)
        m.connection = 1;
    else if (s.GetInt(section, "RadioOr", -1) == 0)
        m.connection = 2;
    else
        m.connection = 0;
    return m;
}

void StoreFilterDialog(CSettingsStoreNC& s, const std::string& section, const CFilterDialogModel& m) {
    for (int g = 0; g < 2; ++g) {
        const int k = g == 0 ? 0 : 9;
        const CFilterGroup& grp = m.group[static_cast<size_t>(g)];
        s.WriteInt(section, kKeys[k], grp.table);
        s.WriteInt(section, kKeys[k + 1], grp.field);
        s.WriteText(section, kKeys[k + 2], grp.criterion);
        s.WriteText(section, kKeys[k + 3], grp.negate ? "true" : "false");
        s.WriteText(section, kKeys[k + 4], grp.fromFile ? "true" : "false");
        s.WriteText(section, kKeys[k + 5], grp.file);
    }
    // Exactly one radio is written as 0 and the others as -1, which is what LoadFilterDialog and
    // RecoverExtendedFilterText test for.
    s.WriteInt(section, "RadioNo", m.connection == 0 ? 0 : -1);
    s.WriteInt(section, "RadioAnd", m.connection == 1 ? 0 : -1);
    s.WriteInt(section, "RadioOr", m.connection == 2 ? 0 : -1);
}

// Takes the first entry off the front of text and writes it as row rows: column 0 holds the lower
// value and column 1 the upper. A single value puts the same text in both columns, and later code
// uses that equality to tell single values from intervals. Only the first and the last double
// quote in the whole remaining text are removed.
bool ParseEntry(CUserInteractionNC& port, std::string& text, CTableau& entries, int& rows) {
    size_t searchFrom = 0;
    size_t quotedFrom = 0, quotedTo = 0; // what stood between the quotes, after their removal
    const size_t firstQuote = text.find('"');
    if (firstQuote != std::string::npos) {
        const size_t lastQuote = text.rfind('"');
        text.erase(lastQuote, 1);
        if (lastQuote != firstQuote) text.erase(firstQuote, 1);
        // After both removals the closing quote stood at lastQuote - 1, so the semicolon search
        // starts there and a quoted ; stays part of the value. A lone quote is removed and the
        // search starts at its position.
        searchFrom = lastQuote == firstQuote ? firstQuote : lastQuote - 1;
        if (lastQuote != firstQuote) {
            quotedFrom = firstQuote;
            quotedTo = lastQuote - 1;
        }
    }
    std::string entry;
    // Example: the text "a:b";c loses its quotes and becomes a:b;c; the search starts at 3, the
    // entry is a:b, and c remains for the next call.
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
    // Only colons outside [quotedFrom, quotedTo) count; with no quotes both bounds are 0, so every
    // colon counts. Example: 1:5 gives the row values 1 and 5, while 1:5:9 is refused.
    for (size_t i = 0; i < entry.size(); ++i)
        if (entry[i] == ':' && (i < quotedFrom || i >= quotedTo)) {
            if (colons++ == 0) colon = i;
        }
    // A refused entry has already been removed from text, so the caller's loop moves on to the
    // next entry, and rows stays unchanged.
    if (colons >= 2) {
        port.ShowMessage("The range\n" + entry + "\nisn't interpretable.");
        return false;
    }
    // With one colon, x: gives x and an empty upper bound, which TextBound refuses for text
    // fields.
    entries.SetText(rows, 0, colon == std::string::npos ? entry : entry.substr(0, colon));
    entries.SetText(rows, 1, colon == std::string::npos ? entry : entry.substr(colon + 1));
    ++rows;
    return true;
}

// Parses entries until text is empty; a refused entry is skipped after its message and parsing
// goes on. An empty text still runs once and adds one row of two empty values, which for a text
// field selects NULL, empty or unknown.
void ParseEntryList(CUserInteractionNC& port, std::string text, CTableau& entries, int& rows) {
    do {
        ParseEntry(port, text, entries, rows);
    } while (!text.empty());
}

// Splits the whole file on LF, drops one trailing CR from each line, and converts each raw line
// with LineToUtf8 before the checks.
bool ReadFilterFile(CUserInteractionNC& port, const std::string& path, bool first, bool extended,
                    CTableau& entries, int& rows) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        port.ShowMessage("Error: " + path + " is a directory, not a filter file!");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        port.ShowMessage("Error: " + path + "-File do not exist!");
        return false;
    }
    const int rowsBefore = rows;
    std::string content = ReadAll(in);
    if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3); // UTF-8 byte-order mark
    size_t pos = 0;
    while (pos < content.size()) {
        const size_t lf = content.find('\n', pos);
        const bool terminated = lf != std::string::npos;
        std::string raw = content.substr(pos, terminated ? lf - pos : std::string::npos);
        // A last line without an LF is still read and counts as not terminated.
        pos = terminated ? lf + 1 : content.size();
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (first) {
            // Only the first byte of each line is tested, and only for the first slot.
            if (!raw.empty() && static_cast<unsigned char>(raw[0]) == 0xFF) {
                port.ShowMessage(std::string(extended ? "Error 198592: " : "Error 298592: ") +
                                 "NerivoBase expects the filter file in ANSI-Format.\n"
                                 "The current filter file probably contains UNICODE characters.\n"
                                 "Please save your file in ANSI-Format.\n"
                                 "For instance: The Microsoft Notepad-Editor will do this\n"
                                 "if you execute a 'Save as' action and choose the 'Code'-Option in\n"
                                 "the printer dialog.\n");
                return false;
            }
            std::string line = LineToUtf8(raw);
            // Characters are counted after conversion, plus one for the LF, so a terminated line
            // of 999 characters is refused.
            if (Utf8Length(line) + (terminated ? 1 : 0) >= 1000) {
                port.ShowMessage(std::string(extended ? "Error 426287: " : "Error 526287: ") +
                                 "The filter file contains lines with more than 1000 characters.\n"
                                 "NerivoBase cannot interpret such long lines.");
                return false;
            }
            if (!line.empty()) ParseEntryList(port, line, entries, rows);
        } else {
            std::string line = LineToUtf8(raw);
            if (Utf8Length(line) > 79) {
                // A longer line is cut after 79 characters and ends the reading.
                size_t bytes = 0, chars = 0;
                // For an 80-character line the loop stops with chars at 79 and bytes just past the
                // 79th character; the 80th character and every later line are dropped.
                while (bytes < line.size() && chars < 79) {
                    ++bytes;
                    while (bytes < line.size() && (static_cast<unsigned char>(line[bytes]) & 0xC0) == 0x80)
                        ++bytes;
                    ++chars;
                }
                ParseEntryList(port, line.substr(0, bytes), entries, rows);
                break;
            }
            if (!line.empty()) ParseEntryList(port, line, entries, rows);
        }
    }
    // A file without entries would filter nothing and so select every record.
    if (rows == rowsBefore) {
        port.ShowMessage("Error: The filter file " + path + " contains no entries.");
        return false;
    }
    return true;
}

// Builds one condition per row and joins them with OR. Example: f [Year] of type Numeric with rows
// 1990:1995 and 2000 gives ([Year]>=1990 AND [Year]<=1995) OR [Year]=2000. Any refused value
// returns ErrorCaseError at once, and the text built so far is discarded.
std::string CriterionText(CUserInteractionNC& port, const std::string& f, CriterionType type,
                          const CTableau& entries, int rows, bool second, bool negate) {
    std::string text;
    for (int r = 0; r < rows; ++r) {
        const std::string a = EntryValue(entries, r, 0, type), b = EntryValue(entries, r, 1, type);
        // The raw texts are compared, not the trimmed ones, so a numeric entry of 5: 5 is still an
        // interval, from 5 to 5.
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
                if (!CheckNumber(port, a) || !CheckNumber(port, b)) return ErrorCaseError;
                text += "(" + f + ">=" + a + " AND " + f + "<=" + b + ") OR ";
                break;
            // Only Boolean reaches here, because callers stop on Unknown before calling.
            default:
                port.ShowMessage(std::string(second ? "Info 322133: \n" : "Info 321911: \n") +
                                 "Boolean items cannot define intervals\n"
                                 "Please, check your filter expression carefully.");
                return ErrorCaseError;
            }
            continue;
        }
        if (type == CriterionType::Numeric && !CheckNumber(port, a)) return ErrorCaseError;
        if (type == CriterionType::Boolean && !IsTrueWord(a) && !IsFalseWord(a)) {
            port.ShowMessage(kBooleanHint);
            return ErrorCaseError;
        }
        text += SingleText(f, type, a) + " OR ";
    }
    // Drops the last " OR "; with no rows the text stays empty.
    if (text.size() >= 4) text.erase(text.size() - 4);
    // NOT wraps the whole OR list, so it applies to all entries together.
    if (negate) text = "NOT (" + text + ")";
    return text;
}

// A side equal to ErrorCaseError counts as absent. With both sides present they are bracketed and
// joined; the first alone is returned whatever the connection. The second alone is kept only under
// OR. Example: [A]=1 and [B]=2 with AND give ([A]=1) AND ([B]=2).
std::string CombineCriteria(CUserInteractionNC& port, const std::string& first, const std::string& second,
                            const std::string& connection) {
    const bool one = first != ErrorCaseError, two = second != ErrorCaseError;
    if (one && two) {
        if (connection == "AND") return "(" + first + ") AND (" + second + ")";
        if (connection == "OR") return "(" + first + ") OR (" + second + ")";
        if (connection == "NO") return first;
        port.ShowMessage("Error 132266: Impossible case");
        return ErrorCaseError;
    }
    if (one) return first;
    if (two && connection == "OR") return second;
    port.ShowMessage("No valid record for the current query");
    return ErrorCaseError;
}

// Sets fieldName to value in every record selected by the set's filter, then requeries and tries
// to make the record that was current before current again. A closed or empty set is left
// untouched. With no current record the kept ID is 0, so the search looks for [ID]=0.
void SetFieldInFilter(CUserInteractionNC& port, bool value, CRecordSet& set, const std::string& fieldName,
                      bool requery) {
    CWaitCursor wait(port);
    if (!set.IsOpen() || set.GetRecordCount() == 0) return;
    int64_t keptId = 0;
    if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) keptId = set.GetFieldValue("ID").AsInt();
    const std::string id = std::to_string(keptId);
    const std::string valueText = value ? "TRUE" : "FALSE";
    const std::string table = Bracket(set.TableName());
    // A name already holding a bracket is used as given, so both Selection and [Selection] work.
    const std::string field = fieldName.find('[') == std::string::npos ? "[" + fieldName + "]" : fieldName;
    CDatabase& db = *set.Database();
    const std::string filter = set.GetFilter();
    // Only a change of [Selection] under a filter that itself tests [Selection] takes the two-step
    // path through [SelectionTemp].
    const bool special = field == "[Selection]" && filter.find("[Selection]") != std::string::npos;
    if (special) {
        // Capture the records of the filter first: changing [Selection] changes the filter's result.
        db.Execute("UPDATE " + table + " SET [SelectionTemp]=FALSE", true);
        db.Execute("UPDATE " + table + " SET [SelectionTemp]=TRUE WHERE (" + filter + ")", true);
        db.Execute("UPDATE " + table + " SET " + field + "=" + valueText + " WHERE [SelectionTemp]=TRUE",
                   true);
        // The filter is dropped because, once [Selection] has changed, the filter could select
        // other records. The set then shows the whole table, and this path always requeries.
        set.SetFilter("");
    } else {
        db.Execute("UPDATE " + table + " SET " + field + "=" + valueText +
                       (filter.empty() ? std::string() : " WHERE (" + filter + ")"),
                   true);
        // Without requery the set keeps its old result and current record.
        if (!requery) return;
    }
    set.Requery();
    // Success means the old record is still inside the requeried filter and is now current.
    if (set.GetRecordCount() > 0 && set.FindFirst("[ID]=" + id)) return;
    // Otherwise the filter is dropped and the record is searched for in the whole table; finding
    // it there means the update moved it out of the filter.
    set.SetFilter("");
    set.Requery();
    set.MoveFirst();
    if (set.FindFirst("[ID]=" + id))
        port.ShowMessage(
            "The previous selected record couldn't be found.\nIt was out of the current filter.\n"
            "CAUTION: Now there is no filter activ!");
    else
        port.ShowMessage("Error 446288: Record not found!");
}

namespace {

// Collects a group's entries from its file or its typed criterion.
bool CollectEntries(CUserInteractionNC& port, const CFilterGroup& g, bool second, bool extended,
                    CTableau& entries, int& rows) {
    // A group's file gets the first-slot checks for the first group and the second-slot checks for
    // the second. Only the first group of the extended filter trims its typed criterion, so there
    // the blanks around the whole line are lost.
    if (g.fromFile) return ReadFilterFile(port, g.file, !second, extended, entries, rows);
    ParseEntryList(port, extended && !second ? Trim(g.criterion) : g.criterion, entries, rows);
    return true;
}

// Loads the stored section and adds the title and the lists for the single table word. The edited
// model is stored back only when the dialog is confirmed, so a cancel leaves the section
// unchanged. The table list holds only word, so table index 0 names it and any other index later
// gives an empty table name.
bool RunFilterDialog(CUserInteractionNC& port, CSettingsStoreNC& settings, const std::string& section,
                     const std::string& word, const std::string& title, CFilterDialogModel& model) {
    model = LoadFilterDialog(settings, section);
    model.title = title;
    model.tables = {word};
    model.fields = PlainFields(port, word, false);
    model.secondFields = PlainFields(port, word, true);
    if (!port.RunDialog(model)) return false;
    CWaitCursor wait(port);
    StoreFilterDialog(settings, section, model);
    return true;
}

} // namespace

// Runs the standard dialog and turns each used group into a WHERE text in result; the second group
// is used only when a connection is chosen. The dialog values are stored as soon as the dialog is
// confirmed, before any check, so a refused criterion still leaves the new values stored.
bool StandardFilter(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                    CFilterResult& result) {
    const std::string word = TableWord(set);
    if (word.empty()) {
        port.ShowMessage("Error 273721: Impossible case");
        return false;
    }
    CFilterDialogModel m;
    if (!RunFilterDialog(port, settings, SectionOf("FilterStandard", word), word,
                         "Standard filter for [" + word + "]", m))
        return false;
    result = CFilterResult{};
    // The stored connection 1 and 2 become the words AND and OR that CombineCriteria tests for;
    // any other value becomes NO.
    result.connection = m.connection == 1 ? "AND" : m.connection == 2 ? "OR" : "NO";
    for (int g = 0; g < (m.connection == 0 ? 1 : 2); ++g) {
        const bool second = g == 1;
        const CFilterGroup& grp = m.group[static_cast<size_t>(g)];
        const std::string table = grp.table >= 0 && grp.table < static_cast<int>(m.tables.size())
                                      ? "[" + m.tables[static_cast<size_t>(grp.table)] + "]"
                                      : std::string();
        // The first group may name Collections or WorkNames, the second only Collections. Since
        // the table list holds only the set's word, a second group on a WorkNames set ends with
        // Error 961675.
        if (second ? table != "[Collections]" : (table != "[Collections]" && table != "[WorkNames]")) {
            port.ShowMessage(second ? "Error 961675: Source not correct"
                                    : "Error 961674: Source not correct");
            return false;
        }
        const std::string f = Field(second ? m.secondFields : m.fields, grp.field);
        const CriterionType type =
            CriterionTypeOf(port, *set.Database(), table, f, second,
                            second ? "Error 321501: Type unknown" : "Error 421401: Type unknown");
        if (type == CriterionType::Unknown) return false;
        CTableau entries;
        int rows = 0;
        if (!CollectEntries(port, grp, second, false, entries, rows)) return false;
        // The group's negation is applied inside CriterionText.
        const std::string text = CriterionText(port, f, type, entries, rows, second, grp.negate);
        if (text == ErrorCaseError) return false;
        (second ? result.second : result.first) = text;
        (second ? result.secondTable : result.firstTable) = table;
    }
    return true;
}

namespace {

// How one run of the extended filter ended: an engine error lets the user correct the criteria.
enum class RunEnd { Done, Failed, EngineFailed };

// Works through marks rather than a WHERE text. Each used group sets its mark column to TRUE on
// the records of table t that its entries match, and result gets a condition on that mark. All
// updates run inside tx, and only a run that passes every group reaches Commit.
RunEnd ExtendedFilterRun(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set, bool dialog,
                         CFilterResult& result) {
    const std::string word = TableWord(set);
    if (word.empty()) {
        port.ShowMessage("Error 173721: Dataset not mentioned yet.");
        return RunEnd::Failed;
    }
    const std::string section = SectionOf("FilterGeneral", word);
    CFilterDialogModel m;
    if (dialog) {
        if (!RunFilterDialog(port, settings, section, word, "Extended filter for [" + word + "]", m))
            return RunEnd::Failed;
    } else {
        // Without the dialog the stored values are reused. Each used group must have table index 0
        // on a Collections set, and any other case is refused before the database is touched.
        m = LoadFilterDialog(settings, section);
        m.tables = {word};
        m.fields = PlainFields(port, word, false);
        m.secondFields = PlainFields(port, word, true);
        for (int g = 0; g < (m.connection == 0 ? 1 : 2); ++g)
            if (m.group[static_cast<size_t>(g)].table != 0 || word != "Collections") {
                port.ShowMessage(g == 0 ? "Error 290782: Something to do!"
                                        : "Error 290882: Something to do!");
                return RunEnd::Failed;
            }
    }
    CWaitCursor wait(port);
    CDatabase& db = *set.Database();
    result = CFilterResult{};
    result.connection = m.connection == 1 ? "AND" : m.connection == 2 ? "OR" : "NO";
    CTransaction tx(db);
    // Both marks are cleared once for the whole table of the view; each group sets its own.
    const std::string viewTable = Bracket(set.TableName());
    // The WHERE limits the writes to rows that are not already cleared.
    db.Execute("UPDATE " + viewTable + " SET [SelectionTemp]=FALSE WHERE [SelectionTemp]<>FALSE");
    db.Execute("UPDATE " + viewTable + " SET [SelectionTemp_2]=FALSE WHERE [SelectionTemp_2]<>FALSE");
    for (int g = 0; g < (m.connection == 0 ? 1 : 2); ++g) {
        const bool second = g == 1;
        const CFilterGroup& grp = m.group[static_cast<size_t>(g)];
        const std::string mark = second ? "[SelectionTemp_2]" : "[SelectionTemp]";
        const std::string t = grp.table >= 0 && grp.table < static_cast<int>(m.tables.size())
                                  ? "[" + m.tables[static_cast<size_t>(grp.table)] + "]"
                                  : std::string();
        if (t != "[Collections]" && t != "[WorkNames]") {
            port.ShowMessage(second ? "Error 961665: Source not correct"
                                    : "Error 961664: Source not correct");
            return RunEnd::Failed;
        }
        const std::string f = Field(second ? m.secondFields : m.fields, grp.field);
        const CriterionType type = CriterionTypeOf(
            port, db, t, f, second, second ? "Error 321502: Type unknown" : "Error 321401: Type unknown");
        if (type == CriterionType::Unknown) return RunEnd::Failed;
        CTableau entries;
        int rows = 0;
        if (!CollectEntries(port, grp, second, true, entries, rows)) return RunEnd::Failed;
        // When the group's table is not the view's, its mark is cleared there too, because the
        // clearing above covered only the view's table.
        if (t != viewTable) db.Execute("UPDATE " + t + " SET " + mark + "=FALSE WHERE " + mark + "<>FALSE");

        // Plain values are marked together through a table of values, one pass over the table;
        // wildcards, intervals and the empty-or-unknown group each run a statement of their own.
        std::vector<std::string> plain;
        std::vector<std::pair<std::string, bool>> own; // condition, is interval
        for (int r = 0; r < rows; ++r) {
            const std::string a = EntryValue(entries, r, 0, type), b = EntryValue(entries, r, 1, type);
            if (entries.GetText(r, 0) != entries.GetText(r, 1)) {
                if (type == CriterionType::Boolean) {
                    port.ShowMessage(second ? "Error 322033: boolean items cannot define intervals"
                                            : "Info 321901: \nBoolean items cannot define intervals\n"
                                              "Please, check your filter expression carefully.");
                    return RunEnd::Failed;
                }
                if (type == CriterionType::Text) {
                    std::string from, to;
                    if (!TextBound(port, a, second ? "589714" : "589712", from) ||
                        !TextBound(port, b, second ? "589715" : "589713", to))
                        return RunEnd::Failed;
                    own.emplace_back(f + ">=" + from + " AND " + f + "<=" + to, true);
                } else {
                    if (!CheckNumber(port, a) || !CheckNumber(port, b)) return RunEnd::Failed;
                    own.emplace_back(f + ">=" + a + " AND " + f + "<=" + b, true);
                }
                continue;
            }
            if (type == CriterionType::Boolean && !IsTrueWord(a) && !IsFalseWord(a)) {
                port.ShowMessage(kBooleanHint);
                return RunEnd::Failed;
            }
            // Numbers go into the value table as they are. Text goes there folded only when it is
            // not empty, is not unknown and has no wildcard; the rest, including every Boolean
            // value, gets its own SingleText statement. Example: abc, a* and unknown give one
            // plain value and two statements of their own.
            if (type == CriterionType::Numeric) {
                if (!CheckNumber(port, a)) return RunEnd::Failed;
                plain.push_back(a);
            } else if (type == CriterionType::Text && !a.empty() && a != "unknown" &&
                       a.find_first_of("*?[") == std::string::npos) {
                plain.push_back(FoldText(a));
            } else {
                own.emplace_back(SingleText(f, type, a), false);
            }
        }
        try {
            if (!plain.empty()) {
                // The temporary table is reused from earlier groups and runs, so it is emptied
                // before each group's values are inserted.
                db.Execute("CREATE TEMP TABLE IF NOT EXISTS nc_filter_values(v)");
                db.Execute("DELETE FROM temp.nc_filter_values");
                CStatement ins(db, "INSERT INTO temp.nc_filter_values(v) VALUES (?1)");
                for (const auto& v : plain) {
                    ins.Reset();
                    double number = 0;
                    // Numbers are bound as doubles so that IN compares them as numbers; a value
                    // ReadDouble cannot read is bound as text.
                    if (type == CriterionType::Numeric && ReadDouble(v, number) == NumberRead::Ok)
                        ins.BindDouble(1, number);
                    else
                        ins.BindText(1, v);
                    ins.Step();
                }
                // Text fields are compared through nc_fold, so the field side is folded just as
                // FoldText folded the stored values.
                const std::string lhs = type == CriterionType::Numeric ? f : "nc_fold(" + f + ")";
                db.Execute("UPDATE " + t + " SET " + mark + "=TRUE WHERE " + lhs +
                           " IN (SELECT v FROM temp.nc_filter_values)");
            }
        } catch (const CEngineError& e) {
            port.ShowMessage(
                second ? "Error 282767: Requery failed!\n" + e.Description()
                       : "Error 197356:\n" + e.Description() + "\n" +
                             "Perhaps the current field does not match with the filter expression.");
            // EngineFailed, unlike Failed, lets ExtendedFilter show the dialog again.
            return RunEnd::EngineFailed;
        }
        for (const auto& [condition, interval] : own) {
            try {
                db.Execute("UPDATE " + t + " SET " + mark + "=TRUE WHERE (" + condition + ")");
            } catch (const CEngineError& e) {
                std::string msg;
                if (second)
                    msg = std::string(interval ? "Error 282768: Requery failed!\n"
                                               : "Error 282767: Requery failed!\n") +
                          e.Description();
                else
                    msg = std::string(interval ? "Error 197357:\n" : "Error 197356:\n") + e.Description() +
                          "\n" + "Perhaps the current field does not match with the filter expression.";
                port.ShowMessage(msg);
                return RunEnd::EngineFailed;
            }
        }
        // The negation flips the mark on every row of t, after all of the group's conditions have
        // set it.
        if (grp.negate) db.Execute("UPDATE " + t + " SET " + mark + "=NOT " + mark);
        (second ? result.second : result.first) = second ? "[SelectionTemp_2]=true" : "[SelectionTemp]=true";
        (second ? result.secondTable : result.firstTable) = t;
    }
    // The committed marks stay in the table, and RecoverExtendedFilterText relies on them later.
    tx.Commit();
    return RunEnd::Done;
}

} // namespace

// Repeats the run as long as it ends with an engine error and the dialog is shown, so the user can
// correct the criteria. Without the dialog, or on any other outcome, it returns after one run,
// true only for Done.
bool ExtendedFilter(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set, bool dialog,
                    CFilterResult& result) {
    for (;;) {
        const RunEnd end = ExtendedFilterRun(port, settings, set, dialog, result);
        if (end != RunEnd::EngineFailed || !dialog) return end == RunEnd::Done;
    }
}

// Reads the kind in force from FilterCriterion; its value is also the name of the dialog section.
// The line is rebuilt from that section's stored dialog values rather than from the applied WHERE
// text. Example: a negated first group on Year with the criterion 1990:1995 and no connection
// gives Extended: NOT(Collections.Year=1990:1995).
std::string FilterDescription(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set) {
    const std::string word = TableWord(set);
    if (word.empty()) {
        port.ShowMessage(std::string("Error 105881: Invalid set-ID: ") +
                         (set.Kind() ? Names(*set.Kind()).className : ""));
        return "no filter";
    }
    const std::string section =
        settings.GetText("FilterCriterion", "Filter" + word + "KindOf", "FilterNo" + word);
    const bool standard = section.find("FilterStandard") != std::string::npos;
    const bool extended = section.find("FilterGeneral") != std::string::npos;
    if (!standard && !extended) return "no filter";
    const CFilterDialogModel m = LoadFilterDialog(settings, section);
    auto part = [&](int g) {
        const CFilterGroup& grp = m.group[static_cast<size_t>(g)];
        // Each group's index is read against its own field list, with SelectionTemp left out for
        // the second group, as in the dialog.
        const std::vector<std::string> fields = PlainFields(port, word, g == 1);
        const std::string field = grp.field >= 0 && grp.field < static_cast<int>(fields.size())
                                      ? fields[static_cast<size_t>(grp.field)]
                                      : "";
        std::string p = word + "." + field + (grp.fromFile ? " from file " + grp.file : "=" + grp.criterion);
        return grp.negate ? "NOT(" + p + ")" : p;
    };
    std::string text = part(0);
    if (m.connection == 1)
        text = "(" + text + ") AND (" + part(1) + ")";
    else if (m.connection == 2)
        text = "(" + text + ") OR (" + part(1) + ")";
    return (standard ? "Standard: " : "Extended: ") + text;
}

namespace {

// Applies text through BereiteDasErgebnisAuf, and only on success records the kind and text under
// the same two entries that StoreFilterInForce writes. count and bookmark are filled by that call
// and not used here.
bool ApplyFormFilter(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set, CViewNC* sender,
                     const std::string& text, const std::string& kind) {
    std::string count;
    int64_t bookmark = 0;
    if (!BereiteDasErgebnisAuf(port, ResultMode::Filter, text, set, sender, count, bookmark)) return false;
    const std::string word = TableWord(set);
    settings.WriteText("FilterCriterion", "Filter" + word + "KindOf", kind + word);
    settings.WriteText("FilterCriterion", kind + word, kind == "FilterNo" ? std::string() : text);
    return true;
}

// The table every criterion of a form view must name: the view's own.
std::string CheckedCriterion(CUserInteractionNC& port, const std::string& criterion, const std::string& table,
                             const std::string& own) {
    // An absent criterion passes through unchanged, so CombineCriteria still sees it as absent. A
    // present one that names a table other than the view's becomes absent after its message.
    if (criterion == ErrorCaseError) return criterion;
    if (table != own) {
        port.ShowMessage("Error 142274: Impossible case");
        return ErrorCaseError;
    }
    return criterion;
}

} // namespace

// The dialog section is read before the dialog runs, so that the previous dialog values can be
// written back when applying the filter fails. A refused criterion keeps the values that were just
// entered.
bool StandardFilterCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                           CViewNC* sender) {
    const std::string word = TableWord(set);
    const std::string section = SectionOf("FilterStandard", word);
    const CFilterDialogModel snapshot = LoadFilterDialog(settings, section);
    CFilterResult r;
    if (!StandardFilter(port, settings, set, r)) return false;
    CWaitCursor wait(port);
    const std::string own = "[" + word + "]";
    const std::string text =
        CombineCriteria(port, CheckedCriterion(port, r.first, r.firstTable, own),
                        CheckedCriterion(port, r.second, r.secondTable, own), r.connection);
    if (text == ErrorCaseError) return false;
    if (ApplyFormFilter(port, settings, set, sender, text, "FilterStandard")) return true;
    StoreFilterDialog(settings, section, snapshot);
    return false;
}

// Both marks are set to TRUE on the records of the current filter before the filter is removed.
// The empty filter is then applied under the kind FilterNo, which stores an empty text.
bool NoFilterCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set, CViewNC* sender) {
    SetFieldInFilter(port, true, set, "SelectionTemp", true);
    SetFieldInFilter(port, true, set, "SelectionTemp_2", true);
    if (!ApplyFormFilter(port, settings, set, sender, "", "FilterNo")) return false;
    set.MoveFirst();
    return true;
}

// The group texts here are the mark conditions from ExtendedFilterRun, so the applied filter tests
// [SelectionTemp] and [SelectionTemp_2]. Unlike the standard command, this command does not
// restore earlier dialog values when it fails.
bool ExtendedFilterCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                           CViewNC* sender) {
    CFilterResult r;
    if (!ExtendedFilter(port, settings, set, true, r)) return false;
    CWaitCursor wait(port);
    const std::string own = "[" + TableWord(set) + "]";
    const std::string text =
        CombineCriteria(port, CheckedCriterion(port, r.first, r.firstTable, own),
                        CheckedCriterion(port, r.second, r.secondTable, own), r.connection);
    if (text == ErrorCaseError) return false;
    return ApplyFormFilter(port, settings, set, sender, text, "FilterGeneral");
}

// Rebuilds the mark condition from the stored radios alone, without running the filter again. A
// missing RadioNo reads 0 and gives the first mark alone. RadioNo not 0 with RadioAnd 0 gives AND,
// and every other case gives OR.
std::string RecoverExtendedFilterText(CSettingsStoreNC& settings, const CRecordSet& set) {
    const std::string section = SectionOf("FilterGeneral", TableWord(set));
    const int radioAnd = settings.GetInt(section, "RadioAnd", -1);
    const int radioNo = settings.GetInt(section, "RadioNo", 0);
    return radioNo == 0    ? "[SelectionTemp]=true"
           : radioAnd == 0 ? "[SelectionTemp]=true AND [SelectionTemp_2]=true"
                           : "[SelectionTemp]=true OR [SelectionTemp_2]=true";
}

// After applying the recovered text, records it as the extended filter in force, under the same
// two entries that ApplyFormFilter writes for FilterGeneral.
bool RecoverExtendedFilterCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                                  CViewNC* sender) {
    const std::string text = RecoverExtendedFilterText(settings, set);
    std::string count;
    int64_t bookmark = 0;
    if (!BereiteDasErgebnisAuf(port, ResultMode::Filter, text, set, sender, count, bookmark)) return false;
    const std::string word = TableWord(set);
    settings.WriteText("FilterCriterion", "Filter" + word + "KindOf", "FilterGeneral" + word);
    settings.WriteText("FilterCriterion", "FilterGeneral" + word, text);
    set.MoveFirst();
    return true;
}

// Asks for a field and a path, then writes the field's values within the set's filter one per
// line, each ending in ;. Values are read sorted, so skipping a value equal to the previous one
// removes every duplicate; for example, 3, 3, 7 writes 3; and 7;. last starts empty, so a NULL or
// empty value is written only when it follows a non-empty one.
bool CreateFilterFileCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set) {
    const std::string word = TableWord(set);
    if (word.empty()) {
        port.ShowMessage("Error 647300: For this set the function FilterCreate is not inabled.");
        return false;
    }
    const std::string section =
        word == "Collections" ? "DialogCreateFileCollection" : "DialogCreateFileWorkNames";
    CFilterFileDialogModel m;
    m.fields = PlainFields(port, word, false);
    m.field = settings.GetInt(section, "ComboBoxFieldOne", 0);
    m.path = settings.GetText(section, "EditFieldOne", "Filter_01.txt");
    for (;;) {
        if (!port.RunDialog(m)) return false;
        settings.WriteInt(section, "ComboBoxFieldOne", m.field);
        settings.WriteText(section, "EditFieldOne", m.path);
        std::error_code ec;
        // A new path leaves the loop at once. An existing path needs Ok and a successful move to a
        // backup; any other answer returns to the dialog with the values just stored.
        if (!std::filesystem::exists(m.path, ec)) break;
        const Answer a = port.Ask("Caution: A file with this name already exists!\n"
                                  "The content of the file will be overwritten.\n"
                                  "A backup file will be created.\n"
                                  "Press [Ok] to continue or cancel and try with another file name.",
                                  "NerivoCollections", Buttons::OkCancel, MessageIcon::Warning);
        if (a != Answer::Ok) continue;
        std::string backup;
        if (!MoveToBackup(port, m.path, backup)) return false;
        break;
    }
    const std::string f = Field(m.fields, m.field);
    const CFieldInfo& info = set.GetFieldInfo(f);
    // Memo, Boolean and every other type besides text, integer, long and double are refused.
    if (info.type != FieldType::Text && info.type != FieldType::Double && info.type != FieldType::Integer &&
        info.type != FieldType::Long) {
        port.ShowMessage("Error 321733: Type unknown");
        return false;
    }
    CWaitCursor wait(port);
    // The file is opened, and truncated, only after the type check has passed.
    std::ofstream out(m.path, std::ios::binary | std::ios::trunc);
    if (!out) {
        port.ShowMessage("Error: " + m.path + "-File cannot be written!");
        return false;
    }
    std::string sql = "SELECT " + f + " FROM " + Bracket(set.TableName());
    if (!set.GetFilter().empty()) sql += " WHERE (" + set.GetFilter() + ")";
    sql += " ORDER BY " + f;
    CStatement st(*set.Database(), sql);
    std::string last;
    while (st.Step()) {
        std::string v;
        if (!st.ColumnIsNull(0)) {
            if (info.type == FieldType::Double) {
                v = DoubleText(st.ColumnDouble(0));
            } else if (info.type == FieldType::Text) {
                // Text values are escaped so that reading the file back as a filter matches each
                // value literally.
                v = FilterFileEntry(st.ColumnText(0));
            } else {
                v = std::to_string(st.ColumnInt(0));
            }
        }
        if (v != last) {
            out << v << ";\n";
            last = v;
        }
    }
    return true;
}

// A list view joins both texts without checking their tables against its own, unlike the form
// commands.
std::string ListFilterText(CUserInteractionNC& port, const CFilterResult& r) {
    return CombineCriteria(port, r.first, r.second, r.connection);
}

} // namespace nc
