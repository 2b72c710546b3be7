/*
 * Turns the filter dialogs of the two data sets into record filters, and also describes the filter
 * in force and writes filter files. A standard filter parses each group's entries into WHERE text
 * with CriterionText, joins the texts with CombineCriteria and applies the result through
 * ApplyFormFilter. An extended filter does not put the values in the filter text: inside one
 * transaction it runs UPDATEs that set the mark columns [SelectionTemp] and [SelectionTemp_2], and
 * the filter text then tests only those marks. Both kinds read and store their dialog under a
 * settings section named from the kind and the table word. The marks must be cleared before any
 * group sets them.
 */
#include "core/filter/FilterCommandsNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/NumberConversions.h"
#include "core/db/RecordSetTermsNC.h"
#include "core/db/TableDefinitions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/engine/EngineDialect.h"
#include "core/filter/FilterDialogSettingsNC.h"
#include "core/filter/FilterFilesNC.h"
#include "core/filter/RechenFunktionen.h"
#include "core/filter/StammDatenFunktionenNC.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace nc {

namespace {

// The table word of the two data sets that filters work on; "" for any other set.
std::string TableWord(const CRecordSet& set) {
    const CDataSetNames* names = DataTableNames(set.Kind());
    // Callers treat the empty word as a set they refuse, each with its own message.
    return names ? names->table : "";
}

// Builds the list the dialogs show. A group's stored field index is a position in this list, and
// Field and DescriptionOf resolve that index against a list built the same way.
std::vector<std::string> PlainFields(CUserInteractionNC& port, const std::string& table) {
    std::vector<CFieldDescriptor> rows;
    FieldDescriptors(port, table, 0, rows);
    std::vector<std::string> out;
    // The marks the filters themselves set and the changed flag are not the user's to filter on;
    // they come last, so the stored field indexes of the others stay as they were.
    for (const auto& d : rows)
        if (!IsProgramOwnedField(d.name)) out.push_back(d.PlainName());
    return out;
}

// An index outside the list gives an empty string, not "[]". For example, index 1 of
// {"Name","Year"} gives "[Year]" and index 2 gives "".
std::string Field(const std::vector<std::string>& fields, int index) {
    if (index < 0 || index >= static_cast<int>(fields.size())) return {};
    return "[" + fields[static_cast<size_t>(index)] + "]";
}

// A memo field counts as text only when memoIsText is set. CriterionTypeOf passes !second, so a
// memo field can be filtered only in the first criterion. Any type not listed is Unknown.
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

// The criterion type of a field of "[T]", or Unknown (after the given message).
CriterionType CriterionTypeOf(CUserInteractionNC& port, CDatabase& db, const std::string& table,
                              const std::string& field, bool second, const char* unknownMessage) {
    CriterionType type = CriterionType::Unknown;
    try {
        // Table and field arrive in brackets and are stripped for the lookup. A lookup that throws
        // leaves the type Unknown, so it gets the same message as an unsupported type.
        type = TypeOf(ReadFieldInfo(db, StripBrackets(table), StripBrackets(field)).type, !second);
    } catch (const CEngineError&) {
    }
    if (type == CriterionType::Unknown) port.ShowMessage(unknownMessage);
    return type;
}

} // namespace

// Sets a boolean field to value on every record the set's current filter selects, or on every
// record when there is no filter. Afterwards it tries to keep the record that was current.
void SetFieldInFilter(CUserInteractionNC& port, CRecordSet& set, const std::string& fieldName,
                      CMarkOptions options) {
    const bool value = options.value, requery = options.requery;
    CWaitCursor wait(port);
    // A closed or empty set is left as it is.
    if (!set.IsOpen() || set.GetRecordCount() == 0) return;
    int64_t keptId = 0;
    // keptId stays 0 when no live record is current.
    if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) keptId = set.GetFieldValue("ID").AsInt();
    const std::string id = std::to_string(keptId);
    const std::string valueText = value ? "TRUE" : "FALSE";
    const std::string table = Bracket(set.TableName());
    // A name that already contains "[" is taken as it stands.
    const std::string field = fieldName.find('[') == std::string::npos ? "[" + fieldName + "]" : fieldName;
    CDatabase& db = *set.Database();
    const std::string filter = set.GetFilter();
    const bool special = field == "[Selection]" && filter.find("[Selection]") != std::string::npos;
    if (special) {
        // Capture the records of the filter first: changing [Selection] changes the filter's result.
        db.Execute("UPDATE " + table + " SET [SelectionTemp]=FALSE", true);
        db.Execute("UPDATE " + table + " SET [SelectionTemp]=TRUE WHERE (" + filter + ")", true);
        db.Execute("UPDATE " + table + " SET " + field + "=" + valueText + " WHERE [SelectionTemp]=TRUE",
                   true);
        // The filter still tests [Selection], whose values just changed, so it is dropped before
        // the requery.
        set.SetFilter("");
    } else {
        db.Execute("UPDATE " + table + " SET " + field + "=" + valueText +
                       (filter.empty() ? std::string() : " WHERE (" + filter + ")"),
                   true);
        // Without requery the set is not refreshed and the current record is not searched for.
        if (!requery) return;
    }
    set.Requery();
    // If the kept record is still in the filtered set it stays current, and nothing more is done.
    if (set.GetRecordCount() > 0 && set.FindFirst("[ID]=" + id)) return;
    // Otherwise the filter is removed and the whole table is searched for the record. The message
    // tells the user which case happened.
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

// The criteria the dialog's connection uses: the first alone, or both.
int GroupCount(const CFilterDialogModel& m) {
    // With No only group 0 is read; with And or Or, groups 0 and 1 are read.
    return m.connection == FilterConnection::No ? 1 : 2;
}

CriterionSlot SlotOf(int group) {
    return group == 0 ? CriterionSlot::First : CriterionSlot::Second;
}

// Collects a group's entries from its file or its typed criterion.
bool CollectEntries(CUserInteractionNC& port, const CFilterGroup& g, CriterionSlot slot, FilterKind kind,
                    CTableau& entries, int& rows) {
    // A group whose fromFile is set ignores its typed criterion. Only the typed first criterion of
    // an extended filter is trimmed before parsing.
    const bool second = slot == CriterionSlot::Second, extended = kind == FilterKind::Extended;
    if (g.fromFile) return ReadFilterFile(port, g.file, slot, kind, entries, rows);
    ParseEntryList(port, extended && !second ? Trim(g.criterion) : g.criterion, entries, rows);
    return true;
}

// Fills the model from the section, then adds the one table and the field lists. Because tables
// holds only word, a group's table index must be 0 to resolve. The model is stored only when the
// dialog is confirmed; on cancel the function returns false and writes nothing.
bool RunFilterDialog(CUserInteractionNC& port, CSettingsStoreNC& settings, const std::string& section,
                     const std::string& word, const std::string& title, CFilterDialogModel& model) {
    model = LoadFilterDialog(settings, section);
    model.title = title;
    model.tables = {word};
    model.fields = PlainFields(port, word);
    model.secondFields = PlainFields(port, word);
    if (!port.RunDialog(model)) return false;
    CWaitCursor wait(port);
    StoreFilterDialog(settings, section, model);
    return true;
}

} // namespace

namespace {

// How the criteria of a dialog were read: a refused typed value lets the user correct it.
enum class CriteriaEnd { Done, Failed, Refused };

CriteriaEnd StandardCriteria(CUserInteractionNC& port, CRecordSet& set, const CFilterDialogModel& m,
                             CFilterResult& result) {
    // The result is reset on every pass, so texts from a refused pass do not survive into the
    // next.
    result = CFilterResult{};
    result.connection = m.connection;
    for (int g = 0; g < GroupCount(m); ++g) {
        const bool second = g == 1;
        const CFilterGroup& grp = m.group[static_cast<size_t>(g)];
        const std::string table = grp.table >= 0 && grp.table < static_cast<int>(m.tables.size())
                                      ? "[" + m.tables[static_cast<size_t>(grp.table)] + "]"
                                      : std::string();
        // The first criterion may name [Collections] or [WorkNames], and the second only
        // [Collections]. Since tables holds only the set's word, a WorkNames filter with And or Or
        // fails here on group 1.
        if (second ? table != "[Collections]" : (table != "[Collections]" && table != "[WorkNames]")) {
            port.ShowMessage(second ? "Error 961675: Source not correct"
                                    : "Error 961674: Source not correct");
            return CriteriaEnd::Failed;
        }
        const std::string f = Field(second ? m.secondFields : m.fields, grp.field);
        const CriterionType type =
            CriterionTypeOf(port, *set.Database(), table, f, second,
                            second ? "Error 321501: Type unknown" : "Error 421401: Type unknown");
        // Failed ends the command after its message. Only Refused, which comes from a value
        // CriterionText rejects, brings the dialog back.
        if (type == CriterionType::Unknown) return CriteriaEnd::Failed;
        CTableau entries;
        int rows = 0;
        // A file refused says why; its name stays in the dialog's settings for the next time.
        if (!CollectEntries(port, grp, SlotOf(g), FilterKind::Standard, entries, rows))
            return CriteriaEnd::Failed;
        const std::string text = CriterionText(port, f, type, entries, rows, {SlotOf(g), grp.negate});
        if (text == ErrorCaseError) return CriteriaEnd::Refused;
        (second ? result.second : result.first) = text;
        (second ? result.secondTable : result.firstTable) = table;
    }
    return CriteriaEnd::Done;
}

} // namespace

// Each pass reloads the dialog from settings, which were stored when the user confirmed, so the
// typed criteria reappear. The result is true only when both criteria were read.
bool StandardFilter(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                    CFilterResult& result) {
    const std::string word = TableWord(set);
    if (word.empty()) {
        port.ShowMessage("Error 273721: Impossible case");
        return false;
    }
    // After a refused value the dialog comes back with what was typed (kept with its settings).
    for (;;) {
        CFilterDialogModel m;
        if (!RunFilterDialog(port, settings, FilterSection("FilterStandard", word), word,
                             "Standard filter for [" + word + "]", m))
            return false;
        const CriteriaEnd end = StandardCriteria(port, set, m, result);
        // Done returns true and Failed returns false. Refused goes round the loop and shows the
        // dialog again.
        if (end != CriteriaEnd::Refused) return end == CriteriaEnd::Done;
    }
}

namespace {

// How one run of the extended filter ended: an engine error or a refused value lets the user
// correct the criteria.
enum class RunEnd { Done, Failed, EngineFailed, Refused };

// Plain values are marked together through a table of values, one pass over the table;
// wildcards, intervals and the empty-or-unknown group each run a statement of their own.
struct CGroupConditions {
    // Single numeric values, or folded text values without wildcards, that are matched in one IN
    // query.
    std::vector<std::string> plain;
    // Each remaining condition together with whether it is an interval. The interval flag only
    // chooses the error message number.
    std::vector<std::pair<std::string, bool>> own; // condition, is interval
};

// Sorts the parsed rows into the two kinds of condition. A row whose two raw columns differ is an
// interval; all other rows are single values. For example, the numeric entries "12;20:30;" on [F]
// give plain {"12"} and own {"[F]>=20 AND [F]<=30", interval}. It returns false after a message,
// which the caller turns into Refused.
bool SortEntries(CUserInteractionNC& port, const std::string& f, CriterionType type, const CTableau& entries,
                 int rows, bool second, CGroupConditions& out) {
    std::vector<std::string>& plain = out.plain;
    auto& own = out.own;
    for (int r = 0; r < rows; ++r) {
        std::string a = EntryValue(entries, r, 0, type), b = EntryValue(entries, r, 1, type);
        if (entries.GetText(r, 0) != entries.GetText(r, 1)) {
            if (type == CriterionType::Boolean) {
                port.ShowMessage(second ? "Error 322033: boolean items cannot define intervals"
                                        : "Info 321901: \nBoolean items cannot define intervals\n"
                                          "Please, check your filter expression carefully.");
                return false;
            }
            if (type == CriterionType::Text) {
                std::string from, to;
                if (!TextBound(port, a, second ? "589714" : "589712", from) ||
                    !TextBound(port, b, second ? "589715" : "589713", to))
                    return false;
                own.emplace_back(f + ">=" + from + " AND " + f + "<=" + to, true);
            } else {
                // CheckNumber may rewrite a or b, for example a decimal comma becomes a point,
                // before they go into the statement.
                if (!CheckNumber(port, f, a) || !CheckNumber(port, f, b)) return false;
                own.emplace_back(f + ">=" + a + " AND " + f + "<=" + b, true);
            }
            continue;
        }
        // A single boolean value must be a true word or a false word; anything else shows the
        // hint.
        if (type == CriterionType::Boolean && !IsTrueWord(a) && !IsFalseWord(a)) {
            port.ShowMessage(kBooleanHint);
            return false;
        }
        if (type == CriterionType::Numeric) {
            if (!CheckNumber(port, f, a)) return false;
            plain.push_back(a);
        } else if (type == CriterionType::Text && !a.empty() && a != "unknown" &&
                   a.find_first_of("*?[") == std::string::npos) {
            plain.push_back(FoldText(a));
        } else {
            // This branch also takes every valid boolean value.
            own.emplace_back(SingleText(f, type, a), false);
        }
    }
    return true;
}

// Runs the group's conditions, each record that meets one getting the mark.
RunEnd MarkConditions(CUserInteractionNC& port, CDatabase& db, const std::string& t, const std::string& f,
                      const std::string& mark, CriterionType type, const CGroupConditions& conditions,
                      bool second) {
    // Marks are only ever set to TRUE here, so a record is marked when it meets any one of the
    // group's conditions.
    const auto& plain = conditions.plain;
    const auto& own = conditions.own;
    try {
        if (!plain.empty()) {
            // The temporary value table persists on the connection, so it is emptied before each
            // group fills it.
            db.Execute("CREATE TEMP TABLE IF NOT EXISTS nc_filter_values(v)");
            db.Execute("DELETE FROM temp.nc_filter_values");
            CStatement ins(db, "INSERT INTO temp.nc_filter_values(v) VALUES (?1)");
            for (const auto& v : plain) {
                ins.Reset();
                double number = 0;
                // A numeric value is bound as a double when it reads as one, so the IN test
                // compares numbers; otherwise it is bound as text.
                if (type == CriterionType::Numeric && ReadDouble(v, number) == NumberRead::Ok)
                    ins.BindDouble(1, number);
                else
                    ins.BindText(1, v);
                ins.Step();
            }
            // Text is compared in folded form on both sides, the field through nc_fold and the
            // values through FoldText.
            const std::string lhs = type == CriterionType::Numeric ? f : "nc_fold(" + f + ")";
            db.Execute("UPDATE " + t + " SET " + mark + "=TRUE WHERE " + lhs +
                       " IN (SELECT v FROM temp.nc_filter_values)");
        }
    } catch (const CEngineError& e) {
        // A stop by the user is rethrown so that ExtendedFilterRun can end the whole run. Any
        // other engine error is reported and gives EngineFailed, which lets the user correct the
        // criteria.
        if (e.Number() == EngineErrorNo::Stopped) throw;
        port.ShowMessage(second ? "Error 282767: Requery failed!\n" + e.Description()
                                : "Error 197356:\n" + e.Description() + "\n" +
                                      "Perhaps the current field does not match with the filter expression.");
        return RunEnd::EngineFailed;
    }
    for (const auto& [condition, interval] : own) {
        try {
            // Each condition runs as its own UPDATE. The first one that fails stops the rest.
            db.Execute("UPDATE " + t + " SET " + mark + "=TRUE WHERE (" + condition + ")");
        } catch (const CEngineError& e) {
            if (e.Number() == EngineErrorNo::Stopped) throw;
            std::string msg;
            if (second)
                msg = std::string(interval ? "Error 282768: Requery failed!\n"
                                           : "Error 282767: Requery failed!\n") +
                      e.Description();
            else
                msg = std::string(interval ? "Error 197357:\n" : "Error 197356:\n") + e.Description() + "\n" +
                      "Perhaps the current field does not match with the filter expression.";
            port.ShowMessage(msg);
            return RunEnd::EngineFailed;
        }
    }
    return RunEnd::Done;
}

// Marks the records of one criterion group in the group's mark field.
RunEnd MarkGroup(CUserInteractionNC& port, CDatabase& db, const CFilterDialogModel& m, int g,
                 const std::string& viewTable, CFilterResult& result) {
    const bool second = g == 1;
    const CFilterGroup& grp = m.group[static_cast<size_t>(g)];
    // Group 0 marks [SelectionTemp] and group 1 marks [SelectionTemp_2]. The result texts below
    // test these same columns.
    const std::string mark = second ? "[SelectionTemp_2]" : "[SelectionTemp]";
    const std::string t = grp.table >= 0 && grp.table < static_cast<int>(m.tables.size())
                              ? "[" + m.tables[static_cast<size_t>(grp.table)] + "]"
                              : std::string();
    // Unlike the standard filter, here both groups accept either table.
    if (t != "[Collections]" && t != "[WorkNames]") {
        port.ShowMessage(second ? "Error 961665: Source not correct" : "Error 961664: Source not correct");
        return RunEnd::Failed;
    }
    const std::string f = Field(second ? m.secondFields : m.fields, grp.field);
    const CriterionType type = CriterionTypeOf(
        port, db, t, f, second, second ? "Error 321502: Type unknown" : "Error 321401: Type unknown");
    if (type == CriterionType::Unknown) return RunEnd::Failed;
    CTableau entries;
    int rows = 0;
    if (!CollectEntries(port, grp, SlotOf(g), FilterKind::Extended, entries, rows)) return RunEnd::Failed;
    // ExtendedFilterRun clears the marks only in the view's table, so a group on another table
    // clears its own mark here.
    if (t != viewTable) db.Execute("UPDATE " + t + " SET " + mark + "=FALSE WHERE " + mark + "<>FALSE");

    CGroupConditions conditions;
    // The message from a rejected value has already been shown; Refused reopens the dialog.
    if (!SortEntries(port, f, type, entries, rows, second, conditions)) return RunEnd::Refused;
    const RunEnd end = MarkConditions(port, db, t, f, mark, type, conditions, second);
    if (end != RunEnd::Done) return end;
    // Negation flips the mark on every record of t after all conditions have run, so NOT applies
    // to the group as a whole.
    if (grp.negate) db.Execute("UPDATE " + t + " SET " + mark + "=NOT " + mark);
    (second ? result.second : result.first) = second ? "[SelectionTemp_2]=true" : "[SelectionTemp]=true";
    (second ? result.secondTable : result.firstTable) = t;
    return RunEnd::Done;
}

// One run of the extended filter, with the dialog shown or the stored dialog read silently.
// Everything after the dialog runs in one transaction, which is committed only after every group
// is Done.
RunEnd ExtendedFilterRun(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                         FilterDialog dialog, CFilterResult& result) {
    const std::string word = TableWord(set);
    if (word.empty()) {
        port.ShowMessage("Error 173721: Dataset not mentioned yet.");
        return RunEnd::Failed;
    }
    const std::string section = FilterSection("FilterGeneral", word);
    CFilterDialogModel m;
    if (dialog == FilterDialog::Show) {
        if (!RunFilterDialog(port, settings, section, word, "Extended filter for [" + word + "]", m))
            return RunEnd::Failed;
    } else {
        // Without the dialog, the stored model is used only if each group in use names table 0 and
        // the set is Collections. Otherwise the run ends with a message.
        m = LoadFilterDialog(settings, section);
        m.tables = {word};
        m.fields = PlainFields(port, word);
        m.secondFields = PlainFields(port, word);
        for (int g = 0; g < GroupCount(m); ++g)
            if (m.group[static_cast<size_t>(g)].table != 0 || word != "Collections") {
                port.ShowMessage(g == 0 ? "Error 290782: Something to do!"
                                        : "Error 290882: Something to do!");
                return RunEnd::Failed;
            }
    }
    CWaitCursor wait(port);
    CDatabase& db = *set.Database();
    result = CFilterResult{};
    result.connection = m.connection;
    const std::string viewTable = Bracket(set.TableName());
    try {
        CProgressNC progress(port, "Extended filter", set.TableName(), EstimatedRecords(db, viewTable));
        CTransaction tx(db);
        CSqlProgressNC sql(db, progress);
        // Both marks are cleared once for the whole table of the view; each group sets its own.
        db.Execute("UPDATE " + viewTable + " SET [SelectionTemp]=FALSE WHERE [SelectionTemp]<>FALSE");
        db.Execute("UPDATE " + viewTable + " SET [SelectionTemp_2]=FALSE WHERE [SelectionTemp_2]<>FALSE");
        for (int g = 0; g < GroupCount(m); ++g) {
            const RunEnd end = MarkGroup(port, db, m, g, viewTable, result);
            // This returns before the commit on any end other than Done.
            if (end != RunEnd::Done) return end;
        }
        sql.End();
        tx.Commit();
        progress.Finish();
    } catch (const CEngineError& e) {
        // Engine errors other than a stop propagate to the caller. A stop shows kStoppedMessage
        // and ends as Failed.
        if (e.Number() != EngineErrorNo::Stopped) throw;
        port.ShowMessage(kStoppedMessage);
        return RunEnd::Failed;
    }
    return RunEnd::Done;
}

} // namespace

// The run repeats only after an engine error or a refused value, and only when the dialog is
// shown. With Skip, one run decides the result. The return is true only for Done.
bool ExtendedFilter(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                    FilterDialog dialog, CFilterResult& result) {
    for (;;) {
        const RunEnd end = ExtendedFilterRun(port, settings, set, dialog, result);
        const bool correctable = end == RunEnd::EngineFailed || end == RunEnd::Refused;
        if (!correctable || dialog == FilterDialog::Skip) return end == RunEnd::Done;
    }
}

namespace {

// The description of the filter dialog in force on the table of word ("Collections", "WorkNames").
std::string DescriptionOf(CUserInteractionNC& port, CSettingsStoreNC& settings, const std::string& word) {
    // The in-force key under "FilterCriterion" names the section of the dialog that made the
    // filter, and "FilterNo<word>" is the default. The kind is recognised by substring.
    const std::string section =
        settings.GetText("FilterCriterion", "Filter" + word + "KindOf", "FilterNo" + word);
    const bool standard = section.find("FilterStandard") != std::string::npos;
    const bool extended = section.find("FilterGeneral") != std::string::npos;
    if (!standard && !extended) return "no filter";
    const CFilterDialogModel m = LoadFilterDialog(settings, section);
    // Builds one group's part. For example, field "Year" with criterion "2000:2010", joined by And
    // to "Name" read from file a.txt, gives "Standard: (Collections.Year=2000:2010) AND
    // (Collections.Name from file a.txt)". An out-of-range field index leaves the field name
    // empty.
    auto part = [&](int g) {
        const CFilterGroup& grp = m.group[static_cast<size_t>(g)];
        const std::vector<std::string> fields = PlainFields(port, word);
        const std::string field = grp.field >= 0 && grp.field < static_cast<int>(fields.size())
                                      ? fields[static_cast<size_t>(grp.field)]
                                      : "";
        std::string p = word + "." + field + (grp.fromFile ? " from file " + grp.file : "=" + grp.criterion);
        return grp.negate ? "NOT(" + p + ")" : p;
    };
    std::string text = part(0);
    if (m.connection == FilterConnection::And)
        text = "(" + text + ") AND (" + part(1) + ")";
    else if (m.connection == FilterConnection::Or)
        text = "(" + text + ") OR (" + part(1) + ")";
    return (standard ? "Standard: " : "Extended: ") + text;
}

// Whether the filter dialog in force on the table of word made filter (or made it and it was widened
// to keep a new record in view): then its description tells it.
bool DescribedFilter(CSettingsStoreNC& settings, const std::string& word, const std::string& filter) {
    const std::string kind =
        settings.GetText("FilterCriterion", "Filter" + word + "KindOf", "FilterNo" + word);
    // The text stored under the in-force section name is what the dialog produced.
    const std::string stored = settings.GetText("FilterCriterion", kind, "");
    // A match is either an equal text or a text that starts with the stored one in parentheses
    // followed by " OR ". For example, stored "[Year]=2000" matches "([Year]=2000) OR [ID]=17".
    return !filter.empty() && kind != "FilterNo" + word && !stored.empty() &&
           (filter == stored || filter.rfind("(" + stored + ") OR ", 0) == 0);
}

} // namespace

std::string FilterDescription(CUserInteractionNC& port, CSettingsStoreNC& settings, const CRecordSet& set) {
    const std::string word = TableWord(set);
    if (word.empty()) {
        // The class name is added only when the set has a kind.
        port.ShowMessage(std::string("Error 105881: Invalid set-ID: ") +
                         (set.Kind() ? Names(*set.Kind()).className : ""));
        return "no filter";
    }
    return DescriptionOf(port, settings, word);
}

std::string FilterLine(CUserInteractionNC& port, CSettingsStoreNC& settings, const std::string& word,
                       const std::string& filter) {
    if (filter.empty()) return "no filter";
    // A filter that no dialog made, or one that was changed since, is shown as its raw text.
    return DescribedFilter(settings, word, filter) ? DescriptionOf(port, settings, word)
                                                   : "Filter: " + filter;
}

std::string HistoryFilterLine(CUserInteractionNC& port, CSettingsStoreNC& settings,
                              const std::string& filter) {
    if (filter.empty()) return "no filter";
    // The history does not keep the table: a filter is the dialog's of the table whose dialog made it.
    for (const DataSet set : {DataSet::Collections, DataSet::WorkNames})
        if (DescribedFilter(settings, Names(set).table, filter))
            return FilterLine(port, settings, Names(set).table, filter);
    return "Filter: " + filter;
}

namespace {

bool ApplyFormFilter(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set, CViewNC* sender,
                     const std::string& text, const std::string& kind) {
    std::string count;
    int64_t bookmark = 0;
    // The count and bookmark that BereiteDasErgebnisAuf produces are not used. StoreFilterInForce
    // is reached only when applying the filter succeeded.
    if (!BereiteDasErgebnisAuf(port, ResultMode::Filter, text, set, sender, count, bookmark)) return false;
    StoreFilterInForce(settings, TableWord(set), kind, text);
    return true;
}

// The table every criterion of a form view must name: the view's own.
std::string CheckedCriterion(CUserInteractionNC& port, const std::string& criterion, const std::string& table,
                             const std::string& own) {
    // A criterion that is already ErrorCaseError passes through without a second message.
    if (criterion == ErrorCaseError) return criterion;
    if (table != own) {
        port.ShowMessage("Error 142274: Impossible case");
        return ErrorCaseError;
    }
    return criterion;
}

} // namespace

bool StandardFilterCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    const std::string word = TableWord(set);
    const std::string section = FilterSection("FilterStandard", word);
    // Taken before the dialog runs, because the dialog stores its model when confirmed. If
    // applying then fails, the earlier settings are restored. A cancelled or refused dialog is not
    // restored.
    const CFilterDialogModel snapshot = LoadFilterDialog(settings, section);
    CFilterResult r;
    if (!StandardFilter(port, settings, set, r)) return false;
    CWaitCursor wait(port);
    const std::string own = "[" + word + "]";
    const std::string text =
        CombineCriteria(port, CheckedCriterion(port, r.first, r.firstTable, own),
                        CheckedCriterion(port, r.second, r.secondTable, own), r.connection);
    // An ErrorCaseError from either criterion makes the combined text fail.
    if (text == ErrorCaseError) return false;
    if (ApplyFormFilter(port, settings, set, sender, text, "FilterStandard")) return true;
    StoreFilterDialog(settings, section, snapshot);
    return false;
}

void ResetTemporaryMarks(CUserInteractionNC& port, CRecordSet& set) {
    // Both marks are set TRUE on the records the current filter selects, and the set is requeried
    // after each.
    SetFieldInFilter(port, set, "SelectionTemp", {.value = true, .requery = true});
    SetFieldInFilter(port, set, "SelectionTemp_2", {.value = true, .requery = true});
}

bool NoFilterCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    // The marks are set while the old filter is still in force, so they land on that filter's
    // records. The empty text is then applied and recorded with kind "FilterNo".
    ResetTemporaryMarks(port, set);
    if (!ApplyFormFilter(port, settings, set, sender, "", "FilterNo")) return false;
    set.MoveFirst();
    return true;
}

bool ExtendedFilterCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    CFilterResult r;
    if (!ExtendedFilter(port, settings, set, FilterDialog::Show, r)) return false;
    CWaitCursor wait(port);
    // Unlike the standard command, no settings snapshot is kept here. The marks left by the run
    // stay in the table even when applying fails.
    const std::string own = "[" + TableWord(set) + "]";
    const std::string text =
        CombineCriteria(port, CheckedCriterion(port, r.first, r.firstTable, own),
                        CheckedCriterion(port, r.second, r.secondTable, own), r.connection);
    if (text == ErrorCaseError) return false;
    return ApplyFormFilter(port, settings, set, sender, text, "FilterGeneral");
}

// Rebuilds the mark test from the stored radio settings without running the filter again. RadioNo
// 0, which is also the default when it is absent, gives the first mark alone. Otherwise RadioAnd 0
// gives AND, and any other value, including the absent -1, gives OR.
std::string RecoverExtendedFilterText(CSettingsStoreNC& settings, const CRecordSet& set) {
    const std::string section = FilterSection("FilterGeneral", TableWord(set));
    const int radioAnd = settings.GetInt(section, "RadioAnd", -1);
    const int radioNo = settings.GetInt(section, "RadioNo", 0);
    return radioNo == 0    ? "[SelectionTemp]=true"
           : radioAnd == 0 ? "[SelectionTemp]=true AND [SelectionTemp_2]=true"
                           : "[SelectionTemp]=true OR [SelectionTemp_2]=true";
}

bool RecoverExtendedFilterCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    // The records are chosen by whatever marks the last extended run left in the table.
    if (!ApplyFormFilter(port, settings, set, sender, RecoverExtendedFilterText(settings, set),
                         "FilterGeneral"))
        return false;
    set.MoveFirst();
    return true;
}

bool CreateFilterFileCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    const std::string word = TableWord(set);
    if (word.empty()) {
        port.ShowMessage("Error 647300: For this set the function FilterCreate is not inabled.");
        return false;
    }
    // Each of the two tables keeps its own field and path choice, which are stored after every
    // confirmed dialog.
    const std::string section =
        word == "Collections" ? "DialogCreateFileCollection" : "DialogCreateFileWorkNames";
    CFilterFileDialogModel m;
    m.fields = PlainFields(port, word);
    m.field = settings.GetInt(section, "ComboBoxFieldOne", 0);
    m.path = settings.GetText(section, "EditFieldOne", "Filter_01.txt");
    for (;;) {
        if (!port.RunDialog(m)) return false;
        settings.WriteInt(section, "ComboBoxFieldOne", m.field);
        settings.WriteText(section, "EditFieldOne", m.path);
        std::error_code ec;
        // A check that fails with an error counts as no file, and writing goes ahead.
        if (!std::filesystem::exists(m.path, ec)) break;
        const Answer a = port.Ask("Caution: A file with this name already exists!\n"
                                  "The content of the file will be overwritten.\n"
                                  "A backup file will be created.\n"
                                  "Press [Ok] to continue or cancel and try with another file name.",
                                  "NerivoCollections", Buttons::OkCancel, MessageIcon::Warning);
        // Cancel on the warning returns to the dialog, so that another name can be chosen.
        if (a != Answer::Ok) continue;
        std::string backup;
        // The existing file is moved to a backup first. If that fails, nothing is written.
        if (!MoveToBackup(port, m.path, backup)) return false;
        break;
    }
    const std::string f = Field(m.fields, m.field);
    const CFieldInfo& info = set.GetFieldInfo(f);
    // Only text, double, integer and long fields can be written. Other types are refused before
    // the file is opened.
    if (info.type != FieldType::Text && info.type != FieldType::Double && info.type != FieldType::Integer &&
        info.type != FieldType::Long) {
        port.ShowMessage("Error 321733: Type unknown");
        return false;
    }
    CWaitCursor wait(port);
    std::ofstream out(m.path, std::ios::binary | std::ios::trunc);
    if (!out) {
        port.ShowMessage("Error: " + m.path + "-File cannot be written!");
        return false;
    }
    // Reads the field over the records of the set's current filter, sorted so that equal values
    // are adjacent.
    std::string sql = "SELECT " + f + " FROM " + Bracket(set.TableName());
    if (!set.GetFilter().empty()) sql += " WHERE (" + set.GetFilter() + ")";
    sql += " ORDER BY " + f;
    CStatement st(*set.Database(), sql);
    std::string last;
    while (st.Step()) {
        std::string v;
        // A NULL writes an empty value. Because last starts empty, NULL rows at the start write no
        // line.
        if (!st.ColumnIsNull(0)) {
            if (info.type == FieldType::Double) {
                v = DoubleText(st.ColumnDouble(0));
            } else if (info.type == FieldType::Text) {
                // Text goes through FilterFileEntry, so reading the file back matches each value
                // exactly.
                v = FilterFileEntry(st.ColumnText(0));
            } else {
                v = std::to_string(st.ColumnInt(0));
            }
        }
        // Only consecutive repeats are skipped. For example, the sorted values 3, 3, 5 write
        // "3;\n5;\n", one entry per line as the grammar reads it.
        if (v != last) {
            out << v << ";\n";
            last = v;
        }
    }
    return true;
}

std::string ListFilterText(CUserInteractionNC& port, const CFilterResult& r) {
    // Joins the two criteria as they stand, without the table check the form commands make.
    return CombineCriteria(port, r.first, r.second, r.connection);
}

} // namespace nc
