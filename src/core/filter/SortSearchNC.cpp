/*
 * Sorting and searching for a record set, with dialog state kept in settings sections named after
 * the set's class. A sort is a list of rows, each a field index and a direction: SortText and
 * SortDescription read them, and StoreSortRows writes them and builds the bracketed ORDER BY text
 * from them. SortCommand applies that text through BereiteDasErgebnisAuf and, once it is accepted,
 * records it under the table name. Search builds a criterion that depends on the field's type,
 * runs FindFirst, FindNext or FindPrev under a progress display, and moves back to the old current
 * record when nothing is found or the search is stopped. Every stored field index refers to the
 * list that Fields returns.
 */
#include "core/filter/SortSearchNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/RecordSetTermsNC.h"
#include "core/db/TableDefinitions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CEngineError.h"
#include "core/filter/RechenFunktionen.h"
#include "core/filter/StammDatenFunktionenNC.h"
#include "core/port/CountTextNC.h"

#include <algorithm>

namespace nc {

namespace {

// The word of the set's sort settings: its class name.
std::string SortSection(const CRecordSet& set) {
    // Sort rows live under "SortGeneral" plus the class name, and a set without a kind uses plain
    // "SortGeneral". StoreSortInForce keys by table name instead, so the two are separate
    // settings.
    return std::string("SortGeneral") + (set.Kind() ? Names(*set.Kind()).className : "");
}

// The plain field names of the set's table in stored order, without the program-owned fields. The
// indexes that the sort and search dialogs store are positions in this list. A set without a kind
// asks for the fields of an empty table name.
std::vector<std::string> Fields(CUserInteractionNC& port, const CRecordSet& set) {
    std::vector<std::string> out;
    std::vector<CFieldDescriptor> rows;
    FieldDescriptors(port, set.Kind() ? Names(*set.Kind()).table : "", 0, rows);
    // The program's own marks come last: the stored indexes of the others stay as they were.
    for (const auto& d : rows)
        if (!IsProgramOwnedField(d.name)) out.push_back(d.PlainName());
    return out;
}

// Stores the rows as the dialog's OK does and answers the sort text they make.
std::string StoreSortRows(CSettingsStoreNC& settings, const std::string& section,
                          const std::vector<std::string>& fields, std::vector<std::pair<int, int>> rows) {
    // Rows beyond MaxSortRows (50) are dropped before anything is written, so FieldsCount never
    // exceeds 50.
    if (rows.size() > static_cast<size_t>(MaxSortRows)) rows.resize(MaxSortRows);
    // Every row is written, even one whose index is out of range. Such a row is kept in the
    // settings but left out of the text.
    settings.WriteInt(section, "FieldsCount", static_cast<int>(rows.size()));
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto [field, direction] = rows[i];
        settings.WriteInt(section, "EntryField" + std::to_string(i), field);
        settings.WriteInt(section, "Direction_" + std::to_string(i), direction);
        // For example, rows {{2,1},{-1,0}} over the fields {"A","B","C"} store two rows and give
        // "[C] DESC". The -1 row adds nothing to the text.
        if (field < 0 || field >= static_cast<int>(fields.size())) continue;
        if (!text.empty()) text += ",";
        text += "[" + fields[static_cast<size_t>(field)] + "]";
        // Only direction 1 adds DESC, and any other value sorts ascending.
        if (direction == 1) text += " DESC";
    }
    return text;
}

// The field of the first sort row before the user chose one: work names read best by name.
int DefaultSortField(const CRecordSet& set) {
    // Sets of kind WorkNames start their first row on field index 1, and every other kind starts
    // on index 0.
    return set.Kind() == DataSet::WorkNames ? 1 : 0;
}

} // namespace

// Reads the first term of an ORDER BY text. It skips leading spaces and needs '[' at that point
// and a later ']'. The result is descending only when the first word between ']' and the next
// comma is DESC. For example, " [Genus] desc, [Date]" gives ("[Genus]", true), while "Genus" or
// "[Genus" give nothing.
std::optional<std::pair<std::string, bool>> LeadingSortField(const std::string& sort) {
    const size_t open = sort.find_first_not_of(' ');
    if (open == std::string::npos || sort[open] != '[') return std::nullopt;
    const size_t close = sort.find(']', open);
    if (close == std::string::npos) return std::nullopt;
    const size_t end = sort.find(',', close);
    // Only the text after ']' up to the next comma (or to the end) is passed through Upper, so a
    // DESC that belongs to a later term is not seen.
    const std::string rest =
        Upper(sort.substr(close + 1, end == std::string::npos ? std::string::npos : end - close - 1));
    const size_t word = rest.find_first_not_of(' ');
    // compare takes at most four characters from the word, so "DES" at the end of the text does
    // not match.
    const bool descending = word != std::string::npos && rest.compare(word, 4, "DESC") == 0;
    return std::make_pair(sort.substr(open, close - open + 1), descending);
}

std::optional<std::string> ColumnSortText(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                          const CRecordSet& set, const std::string& field) {
    // field must arrive bracketed, because each name is wrapped in brackets and both sides go
    // through Upper before they are compared.
    const std::vector<std::string> fields = Fields(port, set);
    const auto named = std::find_if(fields.begin(), fields.end(), [&](const std::string& f) {
        return Upper("[" + f + "]") == Upper(field);
    });
    if (named == fields.end()) return std::nullopt;
    const auto leading = LeadingSortField(set.GetSort());
    // The click toggles direction: it gives descending only when the set's sort currently leads
    // with this same field ascending. Any other field, a descending lead or no sort at all gives
    // ascending. The single row then replaces all the stored rows.
    const bool descending = leading && Upper(leading->first) == Upper(field) && !leading->second;
    return StoreSortRows(settings, SortSection(set), fields,
                         {{static_cast<int>(named - fields.begin()), descending ? 1 : 0}});
}

std::optional<std::string> SortText(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                    const CRecordSet& set) {
    CWaitCursor wait(port);
    const std::string section = SortSection(set);
    CSortDialogModel m;
    m.fields = Fields(port, set);
    // The stored count is clamped to 1..50, so the dialog always opens with at least one row. When
    // nothing is stored, that row is the default field, ascending.
    const int count = std::clamp(settings.GetInt(section, "FieldsCount", 1), 1, MaxSortRows);
    for (int i = 0; i < count; ++i)
        m.rows.emplace_back(settings.GetInt(section, "EntryField" + std::to_string(i), DefaultSortField(set)),
                            settings.GetInt(section, "Direction_" + std::to_string(i), 0));
    // A cancelled dialog returns before any setting is written.
    if (!port.RunDialog(m)) return std::nullopt;
    // The rows are resolved against m.fields, the list the dialog showed, so their indexes match
    // the names they were chosen from.
    return StoreSortRows(settings, section, m.fields, m.rows);
}

// Reads the rows back from the same section as SortText. Here the count is not clamped, and an
// out-of-range index gives an empty name before its direction word.
std::string SortDescription(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set) {
    const std::string section = SortSection(set);
    const std::vector<std::string> fields = Fields(port, set);
    std::string text;
    const int count = settings.GetInt(section, "FieldsCount", 1);
    for (int i = 0; i < count; ++i) {
        const int f = settings.GetInt(section, "EntryField" + std::to_string(i), DefaultSortField(set));
        const std::string name = f >= 0 && f < static_cast<int>(fields.size())
                                     ? FieldLabel("", fields[static_cast<size_t>(f)])
                                     : "";
        text += name + " " +
                (settings.GetInt(section, "Direction_" + std::to_string(i), 0) != 0 ? "descend" : "ascend") +
                " | ";
    }
    // Drops the trailing " | ". With a stored count of 0 or less, the loop adds nothing and the
    // text stays empty.
    if (text.size() >= 3) text.erase(text.size() - 3);
    return text;
}

bool SortCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    const std::optional<std::string> text = SortText(port, settings, set);
    if (!text) return false;
    std::string count;
    int64_t bookmark = 0;
    if (!BereiteDasErgebnisAuf(port, ResultMode::Sort, *text, set, sender, count, bookmark)) return false;
    // The sort is recorded only after BereiteDasErgebnisAuf accepted it, so a sort the engine
    // refused is not passed on to views opened later.
    StoreSortInForce(settings, set, *text);
    return true;
}

void StoreSortInForce(CSettingsStoreNC& settings, const CRecordSet& set, const std::string& sort) {
    settings.WriteText("SortCriterion",
                       std::string("SortGeneral") + (set.Kind() ? Names(*set.Kind()).table : ""), sort);
}

// f is the bracketed field name. An empty text finds NULL or empty values, and any other text is
// matched with LIKE. Numbers must pass CheckTypedValue, and the accepted form is used, so "-22,5"
// on a Double field gives "[F]=-22.5". For a Boolean field, an accepted TRUE, YES or 1 (compared
// after Upper) gives =true, and any other accepted text gives =false.
std::string SearchCriterion(CUserInteractionNC& port, const std::string& f, FieldType type,
                            const std::string& v) {
    CheckTypedValueRequest r;
    r.text = v;
    // typed keeps v unless CheckTypedValue accepts the value and overwrites it with the stored
    // form.
    std::string typed = v; // a decimal comma becomes a point
    r.accepted = &typed;
    // Setting the label makes a refusal name the field. The Text case returns before r is used.
    r.field = FieldLabel("", f);
    switch (type) {
    case FieldType::Text:
        // An apostrophe in the text is doubled, so that it is found like any other character.
        return v.empty() ? f + " IS NULL OR " + f + "=''" : f + " LIKE " + QuoteSql(v);
    case FieldType::Integer:
    case FieldType::Long:
        r.iArt = ValueClass::INTEGER;
        return CheckTypedValue(port, r) ? f + "=" + typed : std::string();
    case FieldType::Single:
    case FieldType::Double:
        r.iArt = ValueClass::RATIONAL;
        return CheckTypedValue(port, r) ? f + "=" + typed : std::string();
    case FieldType::Boolean: {
        r.iArt = ValueClass::BOOL___;
        if (!CheckTypedValue(port, r)) return {};
        const std::string up = Upper(v);
        return f + (up == "TRUE" || up == "YES" || up == "1" ? "=true" : "=false");
    }
    default:
        port.ShowMessage("Error 725679: The field " + f + " isn't searchable!");
        return {};
    }
}

bool Search(CUserInteractionNC& port, CSettingsStoreNC& settings, SearchMode searchMode, CRecordSet& set,
            int64_t& bookmark) {
    // The enum can hold any int, so values outside 0..2 are refused here.
    const int mode = static_cast<int>(searchMode);
    if (mode < 0 || mode > 2) {
        port.ShowMessage("Unzulässige Aufrufart!");
        return false;
    }
    const CDataSetNames* names = DataTableNames(set.Kind());
    if (!names) {
        port.ShowMessage("Error 816889: Runtime class couldn't be determined!");
        return false;
    }
    const std::string section = std::string("Search") + names->className;
    CSearchDialogModel m;
    m.fields = Fields(port, set);
    // Mode 0 opens the dialog with the last field and text. Modes 1 and 2 reuse the stored pair
    // without asking the user.
    m.field = settings.GetInt(section, "ComboBoxFieldOne", 0);
    m.text = settings.GetText(section, "EditSearchOne", "");
    // The current record is remembered only when there is one, so that a stopped or failed search
    // can return to it.
    const bool hadCurrent = !set.IsBOF() && !set.IsEOF() && !set.IsDeleted();
    const int64_t kept = hadCurrent ? set.GetBookmark() : 0;
    if (mode == 0) {
        if (!port.RunDialog(m)) return false;
        // The choice is stored right after OK, before the value is checked, so a refused value is
        // offered again next time.
        settings.WriteInt(section, "ComboBoxFieldOne", m.field);
        settings.WriteText(section, "EditSearchOne", m.text);
    }
    // A stored index that no longer fits the field list ends the search quietly.
    if (m.field < 0 || m.field >= static_cast<int>(m.fields.size())) return false;
    const std::string f = "[" + m.fields[static_cast<size_t>(m.field)] + "]";
    CWaitCursor wait(port);
    const std::string criterion = SearchCriterion(port, f, set.GetFieldInfo(f).type, m.text);
    // An empty criterion means the value was refused or the field type cannot be searched.
    if (criterion.empty()) return false;
    bool found = false;
    try {
        CProgressNC progress(port, "Search", set.TableName(),
                             EstimatedRecords(*set.Database(), set.TableName()));
        CSqlProgressNC sql(*set.Database(), progress);
        found = mode == 0   ? set.FindFirst(criterion)
                : mode == 1 ? set.FindNext(criterion)
                            : set.FindPrev(criterion);
        sql.End();
        progress.Finish();
    } catch (const CEngineError& e) {
        // A stopped search leaves the current record where it was.
        if (e.Number() == EngineErrorNo::Stopped) {
            port.ShowMessage(kStoppedMessage);
            if (hadCurrent) set.SetBookmark(kept);
            return false;
        }
        // After this message, found is still false, so control falls through: the not-found
        // message is also shown and the old record is restored.
        port.ShowMessage(
            std::string(mode == 0   ? "Error 725698: FindFirst failed.\n"
                        : mode == 1 ? "Error 725699: FindNext failed.\n"
                                    : "Error 725670: FindPrev failed.\n") +
            "Maybe a wrong character is in the search string,\nFor example a ( ' ).\nSearch string:\n" +
            criterion);
    }
    if (!found) {
        // Which field, which text, and how many records were looked at: those of the filter.
        const int64_t searched = set.GetRecordCount();
        const std::string field = FieldLabel(names->table, f), value = "'" + m.text + "'";
        const std::string records = CountText(searched, "record", "records");
        if (mode == 0)
            port.ShowMessage(field + ": " + value + " was not found in the " + records + " of the filter.");
        else
            port.ShowMessage(field + ": " + value + " was not found " + (mode == 1 ? "after" : "before") +
                             " the current record (the filter holds " + records + ").");
        if (hadCurrent) set.SetBookmark(kept);
        return false;
    }
    // bookmark is written only when a record was found.
    bookmark = set.GetBookmark();
    return true;
}

// Returns false only when the field's type cannot be read or is not Integer, Long or Text.
// Otherwise it returns true, and found tells whether a record holds the value. An empty value
// looks for NULL.
bool FindByValue(CUserInteractionNC& port, bool& found, const std::string& field, const std::string& value,
                 CRecordSet& set) {
    found = false;
    std::string criterion;
    if (value.empty()) {
        criterion = field + " IS NULL";
    } else {
        FieldType type = FieldType::Unknown;
        try {
            type = set.GetFieldInfo(field).type;
        } catch (const CEngineError& e) {
            port.ShowMessage("Errro 392878: It was impossible to get the field information.\n" +
                                 e.Description() + "\nThis is an error. Please inform the hotline.",
                             {}, MessageIcon::Warning);
            return false;
        }
        if (type == FieldType::Integer || type == FieldType::Long) {
            CheckTypedValueRequest r;
            r.text = value;
            r.showMessages = false;
            if (!CheckTypedValue(port, r)) return true; // no number: no record holds it
            criterion = field + "=" + value;
        } else if (type == FieldType::Text) {
            // QuoteSql quotes the text for the criterion, so a text value is compared as a string
            // literal.
            criterion = field + "=" + QuoteSql(value);
        } else {
            port.ShowMessage("Error 933379: Data type not accepted");
            return false;
        }
    }
    // If the engine refuses the criterion, every record is walked and its text form is compared
    // with value. That loop does not stop at a match and leaves the set at EOF.
    try {
        found = set.FindFirst(criterion);
    } catch (const CEngineError&) {
        for (set.MoveFirst(); !set.IsEOF(); set.MoveNext())
            if (set.GetFieldValue(field).AsText() == value) found = true;
    }
    return true;
}

bool SearchCommand(const CCommandContextNC& ctx, CRecordSet& set, SearchMode mode) {
    int64_t bookmark = 0;
    // A successful first search records the field search mode.
    if (mode == SearchMode::First) {
        if (!Search(ctx.port, ctx.settings, mode, set, bookmark)) return false;
        ctx.settings.WriteText("SearchSpecOccurr", "SearchModus", "SearchField");
        return true;
    }
    // Next and Previous go on only while the stored mode reads "SearchField", which is also the
    // default when nothing is stored.
    if (ctx.settings.GetText("SearchCollections", "SearchModus", "SearchField") != "SearchField")
        return false;
    return Search(ctx.port, ctx.settings, mode, set, bookmark);
}

} // namespace nc
