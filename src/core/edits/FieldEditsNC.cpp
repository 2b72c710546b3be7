/*
 * Runs the field-wide edits (set a value, copy between fields, calculate, trim, change case,
 * standardise dates) over the records that a target's filter selects. Each public edit finds its
 * field through FieldOrSay, checks the input against the field's kind and value range, then passes
 * a work callable to RunEdit, which runs it as a recorded run with a caption and a failure text.
 * Most work is one UPDATE that is limited by Where(target) and by an "IS NOT new value" test, so
 * the count is of records really changed. Per-value logic runs inside the engine through
 * CEditFunction, whose first refusal is raised again once the statement fails. Copy contents
 * instead walks the records one by one and writes each by rowid.
 */
#include "core/edits/FieldEditsNC.h"
#include "core/history/RecordedRunNC.h"

#include "core/app/RecordRoutinesNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/FieldRulesNC.h"
#include "core/db/NumberConversions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/engine/EngineDialect.h"
#include "core/filter/RechenFunktionen.h"
#include "core/port/CUserInteractionNC.h"
#include "core/port/CountTextNC.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>

namespace nc {

namespace {

// A divisor nearer to zero than this leaves the values as they are.
constexpr double kSmallestDivisor = 0.0001;

// The classes of value that the edits treat alike; several field types map onto each.
enum class ValueClassOf { Boolean, Integer, Real, Text, Other };

// Any type not listed, Byte among them, falls to Other, which Set field entries refuses outright
// and Copy contents cannot convert into.
ValueClassOf ClassOf(FieldType type) {
    switch (type) {
    case FieldType::Boolean:
        return ValueClassOf::Boolean;
    case FieldType::Integer:
    case FieldType::Long:
        return ValueClassOf::Integer;
    case FieldType::Single:
    case FieldType::Double:
        return ValueClassOf::Real;
    case FieldType::Text:
    case FieldType::Memo:
        return ValueClassOf::Text;
    default:
        return ValueClassOf::Other;
    }
}

// An empty filter still yields a WHERE clause, so every caller can append " AND ..." without a
// case of its own. For a filter "A=1 OR B=2" the parentheses keep the appended AND from binding to
// B=2 alone.
std::string Where(const CEditTarget& t) {
    return t.filter.empty() ? std::string(" WHERE 1") : " WHERE (" + t.filter + ")";
}

std::string TableOf(const CEditTarget& t) {
    return Names(t.set).bracketed;
}

// Counts UTF-8 characters by counting every byte that is not a continuation byte (10xxxxxx): "é",
// stored as the two bytes C3 A9, counts as 1. Field sizes are compared against this count, not
// against the byte length.
int64_t Characters(const std::string& s) {
    int64_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Expects a value outside the range: anything not below the lower bound is reported as greater
// than the upper one.
std::string RangeMessage(double value, const CValueRange& r) {
    if (value < r.lower) return FixedText(value, 6) + " value lesser than " + FixedText(r.lower, 6);
    return FixedText(value, 6) + " value greater than " + FixedText(r.upper, 6);
}

// NaN and the infinities fail here, so the ±HUGE_VAL that Copy contents gives for an integer too
// large to read is refused with a range message.
bool InRange(double value, const CValueRange& r) {
    return std::isfinite(value) && value >= r.lower && value <= r.upper;
}

// Runs the work of one edit as a recorded run; shows why it failed, if it did.
// detail is what the history notes after the caption.
COutcomeNC RunEdit(CUserInteractionNC& port, const CEditTarget& target, const std::string& caption,
                   const std::string& errorPrefix, const std::function<int64_t(CProgressNC&)>& work,
                   const std::string& detail = {}) {
    // The failure text is errorPrefix followed by the engine's description of the error; work sees
    // only the progress of the recorded work.
    return RunRecorded(port, target.db,
                       CRecordedRunNC(caption, Names(target.set).table, target.filter)
                           .Detail(detail)
                           .FailureText([&](const CEngineError& e) { return errorPrefix + e.Description(); }),
                       [&](CRecordedWorkNC& w) { return work(w.progress); });
}

// A one-argument SQL function for the lifetime of the guard, bound to a callable that sets the
// result. A refusal of the callable fails the statement; the first one is kept for the caller.
class CEditFunction {
public:
    // body(call, argument) sets the call's result. It lives inside the callable the engine holds,
    // so a call costs no more than one indirect call.
    // The function takes arguments values; body reads those after the first from the call.
    template <class Body>
    CEditFunction(CDatabase& db, const char* name, Body body, int arguments = 1)
        : m_db(db), m_name(name), m_arguments(arguments) {
        // The registered callable captures this, so the guard must stay where it is while the
        // function exists, which is why copying is deleted. Only CRefusalNC is caught: it becomes
        // an SQL error through SetError, so the running statement fails. Any other exception from
        // body is not handled here.
        db.CreateFunction(m_name, m_arguments, [this, body = std::move(body)](CSqlCall& call) mutable {
            try {
                body(call, call.Argument(0));
            } catch (const CRefusalNC& r) {
                // Only the first refusal is kept, so the caller reports the record that stopped
                // the statement and not a later one.
                if (!m_refusal) m_refusal = r;
                call.SetError(r.message);
            }
        });
    }
    // Drops the function under the same name and argument count, so any statement that uses it has
    // to finish inside the guard's scope.
    ~CEditFunction() { m_db.DropFunction(m_name, m_arguments); }
    CEditFunction(const CEditFunction&) = delete;
    CEditFunction& operator=(const CEditFunction&) = delete;
    // Raises the refusal the function met, if any.
    void RaiseRefusal() const {
        // Callers call this from their catch of CEngineError, so the user sees the refusal's own
        // message; if no refusal was met, they rethrow the engine error.
        if (m_refusal) throw *m_refusal;
    }

private:
    CDatabase& m_db;
    const char* m_name;
    int m_arguments;
    std::optional<CRefusalNC> m_refusal;
};

// A text edit of every non-null value by a function of the text: only the values that change
// are written, so the count is of records really changed.
// Rewrites each column of the target's records through edit, in one statement; the count of
// records in which any of them changed.
int64_t UpdateTexts(CDatabase& db, const CEditTarget& target, const std::vector<std::string>& columns,
                    const std::function<std::string(const std::string&)>& edit) {
    // The WHERE and the SET ask for the same value one after the other: keep the last answer.
    std::string lastIn, lastOut;
    // cached is cleared before edit runs, so if edit throws, a later call with the same text
    // cannot reuse an lastOut that belongs to another input. With "Peru " asked first by the WHERE
    // and then by the SET, edit runs only once.
    bool cached = false;
    // A null stays null and is never passed to edit; the text view is copied into lastIn before
    // edit sees it.
    CEditFunction f(db, "nc_edit", [&](CSqlCall& call, CSqlArgument v) {
        if (v.IsNull()) return call.SetNull();
        const std::string_view in = v.Text();
        if (!cached || in != lastIn) {
            cached = false; // until the edit has answered
            lastIn.assign(in);
            lastOut = edit(lastIn);
            cached = true;
        }
        call.SetText(lastOut);
    });
    // For the columns A and B this builds "A=nc_edit(A),B=nc_edit(B)" and "A IS NOT nc_edit(A)
    // COLLATE BINARY OR B IS NOT ...". IS NOT treats two nulls as equal, and BINARY makes a change
    // of case alone count as a change.
    std::string sets, changes;
    for (const std::string& column : columns) {
        sets += (sets.empty() ? "" : ",") + column + "=nc_edit(" + column + ")";
        changes +=
            (changes.empty() ? "" : " OR ") + column + " IS NOT nc_edit(" + column + ") COLLATE BINARY";
    }
    // Execute returns the number of records updated, which the appended change test limits to
    // those whose text differs.
    try {
        return db.Execute("UPDATE " + TableOf(target) + " SET " + sets + Where(target) + " AND (" + changes +
                          ")");
    } catch (const CEngineError&) {
        // A refusal from edit takes the place of the engine's text; otherwise the engine error
        // propagates unchanged.
        f.RaiseRefusal();
        throw;
    }
}

int64_t UpdateText(CDatabase& db, const CEditTarget& target, const std::string& column,
                   const std::function<std::string(const std::string&)>& edit) {
    return UpdateTexts(db, target, {column}, edit);
}

// A Collections record's species name must be one of the work names: the relation refuses others.
bool WritesSpeciesName(const CEditTarget& t, const CFieldDescriptor& f) {
    // True only for the SpeciesName field of Collections, the one write the work-names relation
    // can refuse.
    return t.set == DataSet::Collections && f.PlainName() == "SpeciesName";
}

CRefusalNC NotAWorkName(const std::string& name, int64_t id) {
    return {"The species name \"" + name + "\" of the record with ID " + std::to_string(id) +
            " is not a work name.\nAdd it to the work names first; nothing was changed."};
}

// Runs update, which writes newValue (an expression over the record, its parameters set by bind)
// into field. Where the relation refuses a species name, the refusal names the first record whose
// new name the work names lack, rather than the engine's bare text.
int64_t NamingMissingWorkNames(const CEditTarget& t, const CFieldDescriptor& f, const std::string& newValue,
                               const std::function<void(CStatement&)>& bind,
                               const std::function<int64_t()>& update) {
    // The original error is rethrown unless it is a related-record failure on a species-name
    // write.
    try {
        return update();
    } catch (const CEngineError& e) {
        if (e.Number() != EngineErrorNo::RelatedRecord || !WritesSpeciesName(t, f)) throw;
        // Evaluates the same new-value expression, bound with the same parameters, to find the
        // first record whose non-empty new name is missing from WorkNames; empty names are not
        // looked up.
        CStatement first(t.db, "SELECT [ID]," + newValue + " FROM " + TableOf(t) + Where(t) + " AND " +
                                   newValue + "<>'' AND NOT EXISTS (SELECT 1 FROM [WorkNames] WHERE [Name]=" +
                                   newValue + ") LIMIT 1");
        if (bind) bind(first);
        // If no such record turns up, the failure had some other cause and the engine error is
        // rethrown.
        if (!first.Step()) throw;
        throw NotAWorkName(first.ColumnText(1), first.ColumnInt(0));
    }
}

// The text form of a value for copying: null or empty gives "", a boolean gives "x" for true and
// "" for false, an integer its decimal digits, and a real DoubleText.
std::string FromText(const CVariant& v, ValueClassOf cls) {
    if (v.IsNull() || v.Kind() == VariantKind::Empty) return {};
    switch (cls) {
    case ValueClassOf::Boolean:
        return v.AsBool() ? "x" : "";
    case ValueClassOf::Integer:
        return std::to_string(v.AsInt());
    case ValueClassOf::Real:
        // The shortest form that reads back as the same number: nothing of the value is lost.
        return DoubleText(v.AsDouble());
    default:
        return v.AsText();
    }
}

// Names the from-value's kind in the boolean refusal; Empty is tested before null, and the Boolean
// and Other classes both give "unknown".
const char* KindWord(const CVariant& v, ValueClassOf cls) {
    if (v.Kind() == VariantKind::Empty) return "empty";
    if (v.IsNull()) return "null";
    switch (cls) {
    case ValueClassOf::Integer:
        return "integer number";
    case ValueClassOf::Real:
        return "real number";
    case ValueClassOf::Text:
        return "textual";
    default:
        return "unknown";
    }
}

// Appends first, then prepends to that result. With old "a", entry "b", append separator "," and
// prepend separator ";", this gives "a,b" and then "b;a,b". When old is empty, the entry alone
// starts the text.
std::string Joined(const std::string& old, const std::string& entry, const CCopyContentsOptions& o) {
    std::string s = old;
    if (o.append) s = s.empty() ? entry : s + o.appendSeparator + entry;
    if (o.prepend) s = s.empty() ? entry : entry + o.prependSeparator + s;
    return s;
}

// The field and the value of a Set field entries run as its history entry lists them: Country = "Peru";
// a long text is cut, so that the entry stays short.
std::string SetEntryDetail(const std::string& label, const CVariant& value, bool append, bool prepend) {
    // The cut counts characters, not bytes, so a 45-character text shows its first 40 followed by
    // an ellipsis.
    constexpr int kShownCharacters = 40;
    std::string shown;
    switch (value.Kind()) {
    case VariantKind::Boolean:
        shown = value.AsBool() ? "true" : "false";
        break;
    case VariantKind::Double:
        shown = DoubleText(value.AsDouble());
        break;
    case VariantKind::Text: {
        const std::string& text = value.AsText();
        size_t end = 0;
        // Each round steps over one lead byte and all of its continuation bytes, so the cut never
        // splits a UTF-8 sequence.
        for (int n = 0; end < text.size() && n < kShownCharacters; ++n)
            do
                ++end;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
        shown = "\"" + text.substr(0, end) + (end < text.size() ? "\u2026" : "") + "\"";
        break;
    }
    default:
        shown = std::to_string(value.AsInt());
    }
    // Without joining, the entry reads as an assignment, "Country = \"Peru\""; with joining, it
    // names the direction.
    if (append && prepend) return label + ": " + shown + " prepended and appended";
    if (append) return label + ": " + shown + " appended";
    if (prepend) return label + ": " + shown + " prepended";
    return label + " = " + shown;
}

// Looks the name up among the fields of the list and tells the user when the field is not among
// them; callers simply return on nullopt.
std::optional<CFieldDescriptor> FieldOrSay(CUserInteractionNC& port, DataSet set, EditFieldList list,
                                           const std::string& name) {
    auto f = FindEditField(EditFields(port, set, list), name);
    if (!f) port.ShowMessage("The field " + name + " cannot be chosen here.");
    return f;
}

} // namespace

// kinds is indexed by the list's enumerator value, so it needs one entry per list, in enumerator
// order.
std::vector<CFieldDescriptor> EditFields(CUserInteractionNC& port, DataSet set, EditFieldList list) {
    static constexpr int kinds[] = {2, 1, 4, 5}; // the descriptor selections of the four lists
    std::vector<CFieldDescriptor> out;
    FieldDescriptors(port, Names(set).table, kinds[static_cast<int>(list)], out);
    // No field edit is about the program's own marks.
    std::erase_if(out, [](const CFieldDescriptor& f) { return IsProgramOwnedField(f.name); });
    // A record keeps its occurrence identifier for life: no edit writes it, a copy may read it.
    if (list != EditFieldList::Copy)
        std::erase_if(out, [](const CFieldDescriptor& f) { return f.PlainName() == kOccurrenceIdField; });
    return out;
}

// Matches case-insensitively, either the plain name (brackets stripped) or the label; the first
// match in field order wins.
std::optional<CFieldDescriptor> FindEditField(const std::vector<CFieldDescriptor>& fields,
                                              const std::string& name) {
    const std::string plain = Upper(StripBrackets(name));
    for (const auto& f : fields)
        if (Upper(f.PlainName()) == plain || Upper(f.label) == Upper(name)) return f;
    return std::nullopt;
}

// A dialog's separator choice is an index into this list; SeparatorText turns the chosen entry
// into the characters written.
const std::vector<std::string>& SetEntrySeparators() {
    static const std::vector<std::string> list = {"none", "space", ".", ",", ";", "_", "|", "return"};
    return list;
}

const std::vector<std::string>& CopySeparators() {
    static const std::vector<std::string> list = {"none", "space", ".", ",", ";",     "_",
                                                  "|",    "(",     ")", "'", "return"};
    return list;
}

// "none" gives an empty separator, "space" a blank and "return" CR LF; any other choice is written
// as it stands.
std::string SeparatorText(const std::string& choice) {
    if (choice == "none") return {};
    if (choice == "space") return " ";
    if (choice == "return") return "\r\n";
    return choice;
}

// Integer fields get the 16-bit range, except Duplicates (0 to kMaxDuplicates) and Altitude, whose
// lower bound is the -999 unknown mark. Long fields get ±2147483647 unless they are
// CoordinateUncertainty. Every other type, text and reals included, is limited only for Latitude
// and Longitude, else to ±LargestDouble.
CValueRange FieldValueRange(const CFieldDescriptor& f) {
    const std::string name = f.PlainName();
    switch (f.type) {
    case FieldType::Integer:
        if (name == "Duplicates") return {0, kMaxDuplicates};
        return {name == "Altitude" ? -999.0 : -32768.0, 32767.0};
    case FieldType::Long:
        if (name == "CoordinateUncertainty") return {0, kMaxCoordinateUncertainty};
        return {-2147483647.0, 2147483647.0};
    case FieldType::Byte:
        return {0, 255};
    default:
        if (name == "Latitude") return {-90, 90};
        if (name == "Longitude") return {-180, 180};
        return {-LargestDouble, LargestDouble};
    }
}

// An empty result means the text fits. Only Text fields with a positive size are checked, so a
// Memo never refuses; the length is counted in characters.
std::string TooLongMessage(const CFieldDescriptor& f, const std::string& text) {
    if (f.type != FieldType::Text || f.size <= 0 || Characters(text) <= f.size) return {};
    return "The string you want to insert in the field has too many characters.\nField: \t" + f.label +
           "\nLength(max): \t" + std::to_string(f.size) + "\nValue: \t" + text + "\nLength(current): \t" +
           std::to_string(Characters(text)) + "\n";
}

COutcomeNC SetFieldEntries(CUserInteractionNC& port, const CEditTarget& target, const CSetFieldOptions& o) {
    const auto f = FieldOrSay(port, target.set, EditFieldList::SetEntries, o.field);
    if (!f) return {};
    const ValueClassOf cls = ClassOf(f->type);
    const CValueRange range = FieldValueRange(*f);
    CVariant value;
    // typed receives the accepted form of the input, which the integer and real cases read back
    // instead of o.value.
    CheckTypedValueRequest check{.text = o.value, .lowerBound = range.lower, .upperBound = range.upper};
    check.field = f->label;
    std::string typed = o.value; // a decimal comma becomes a point
    check.accepted = &typed;
    switch (cls) {
    case ValueClassOf::Boolean: {
        check.iArt = ValueClass::BOOL___;
        if (!CheckTypedValue(port, check)) return {};
        // Reads o.value itself: "true", "yes" or "1", in any case, give true; every other accepted
        // input gives false.
        const std::string up = Upper(o.value);
        value = CVariant::FromBool(up == "TRUE" || up == "YES" || up == "1");
        break;
    }
    case ValueClassOf::Integer: {
        check.iArt = ValueClass::INTEGER;
        int64_t n = 0;
        // Both the check and ReadInteger must succeed; either failure ends the edit without a run.
        if (!CheckTypedValue(port, check) || ReadInteger(typed, n) != NumberRead::Ok) return {};
        value = CVariant::FromLong(n);
        break;
    }
    case ValueClassOf::Real: {
        check.iArt = ValueClass::RATIONAL;
        double d = 0;
        if (!CheckTypedValue(port, check) || ReadDouble(typed, d) != NumberRead::Ok) return {};
        value = CVariant::FromDouble(d);
        break;
    }
    case ValueClassOf::Text:
        // Checks the entry alone; the length of a joined text is checked against the records
        // inside the run.
        if (const std::string tooLong = TooLongMessage(*f, o.value); !tooLong.empty()) {
            port.ShowMessage(tooLong);
            return {};
        }
        value = CVariant::FromText(o.value);
        // Field rules apply only to a non-empty plain replacement, so a joined or empty entry is
        // written as typed.
        if (!o.value.empty() && !o.append && !o.prepend) {
            // A field with rules of its own takes only what they allow, in their spelling.
            const CRuledValueNC ruled = RuledFieldValue(f->PlainName(), o.value);
            if (!ruled.refusal.empty()) {
                port.ShowMessage("A value of " + f->label + " " + ruled.refusal + ".\n" + f->label + ": " +
                                 o.value);
                return {};
            }
            value = CVariant::FromText(ruled.value);
        }
        break;
    case ValueClassOf::Other:
        port.ShowMessage("Error 857917: The data type: nType = " + std::to_string(static_cast<int>(f->type)));
        return {};
    }
    // Joining applies to text fields only; for the other classes the append and prepend flags are
    // ignored.
    const bool joins = cls == ValueClassOf::Text && (o.append || o.prepend);
    const std::string col = f->name;
    // ?1 the entry, ?2 and ?3 the separators: the values never become part of the statement.
    std::string expr = "?1";
    // Append wraps the column and prepend then wraps that result. With both chosen, an empty field
    // becomes the entry alone, and otherwise the entry, ?3 and the appended text "old ?2 entry".
    if (joins) {
        expr = col;
        if (o.append) expr = "CASE WHEN coalesce(" + expr + ",'')='' THEN ?1 ELSE " + expr + "||?2||?1 END";
        if (o.prepend) expr = "CASE WHEN coalesce(" + expr + ",'')='' THEN ?1 ELSE ?1||?3||" + expr + " END";
    }
    // Binds only the parameters the expression uses: ?2 only when appending and ?3 only when
    // prepending.
    auto bind = [&](CStatement& st) {
        st.BindVariant(1, value);
        if (joins && o.append) st.BindText(2, o.appendSeparator);
        if (joins && o.prepend) st.BindText(3, o.prependSeparator);
    };
    const std::string detail = SetEntryDetail(f->label, value, joins && o.append, joins && o.prepend);
    return RunEdit(
        port, target, "Set field entries", "",
        [&](CProgressNC&) -> int64_t {
            // SQL length() of the joined expression finds any record whose result would exceed the
            // field size, and refuses before the UPDATE runs.
            if (joins && f->size > 0) {
                // A joined text longer than the field is refused before anything is written.
                CStatement longest(target.db, "SELECT " + expr + " FROM " + TableOf(target) + Where(target) +
                                                  " AND length(" + expr + ")>" + std::to_string(f->size) +
                                                  " LIMIT 1");
                bind(longest);
                if (longest.Step()) throw CRefusalNC{TooLongMessage(*f, longest.ColumnText(0))};
            }
            // The IS NOT test limits the write and the count to records whose value actually
            // changes; RecordsAffected gives that count.
            return NamingMissingWorkNames(target, *f, expr, bind, [&] {
                CStatement update(target.db, "UPDATE " + TableOf(target) + " SET " + col + "=" + expr +
                                                 Where(target) + " AND " + col + " IS NOT " + expr +
                                                 " COLLATE BINARY");
                bind(update);
                update.Step();
                return target.db.RecordsAffected();
            });
        },
        detail);
}

COutcomeNC CopyContents(CUserInteractionNC& port, const CEditTarget& target, const CCopyContentsOptions& o) {
    const auto from = FieldOrSay(port, target.set, EditFieldList::Copy, o.fromField);
    // The to-field is looked up only when the from-field exists, so at most one message is shown.
    const auto to = from ? FieldOrSay(port, target.set, EditFieldList::Copy, o.toField) : std::nullopt;
    if (!to) return {};
    if (to->PlainName() == "ID") {
        port.ShowMessage("Sorry, the field ID can't be a to-field.");
        return {};
    }
    if (to->PlainName() == kOccurrenceIdField) {
        port.ShowMessage("Sorry, the field OccurrenceID can't be a to-field.");
        return {};
    }
    const ValueClassOf fromClass = ClassOf(from->type), toClass = ClassOf(to->type);
    const bool textual = toClass == ValueClassOf::Text;
    const bool joins = textual && (o.append || o.prepend);
    const CValueRange range = FieldValueRange(*to);
    {
        // An empty selection stops here, before a backup is made.
        CStatement any(target.db, "SELECT 1 FROM " + TableOf(target) + Where(target) + " LIMIT 1");
        if (!any.Step()) {
            port.ShowMessage("Error 298293: no record");
            return {};
        }
    }
    std::string backupName;
    // The backup is made before any write, and a failed backup ends the edit.
    if (o.backup && !MakeBackupCopy(port, target.db.Path(), backupName)) return {};
    // The new value of one record, or a refusal.
    auto converted = [&](const CVariant& fromValue, const CVariant& toValue) -> CVariant {
        // A null from-value skips the same-class shortcut and goes through its text, which is
        // empty. An integer target reads a leading integer: out of range gives ±HUGE_VAL, which
        // the range check refuses, and unreadable text gives 0.
        const std::string text = FromText(fromValue, fromClass);
        if (joins) return CVariant::FromText(Joined(FromText(toValue, toClass), text, o));
        if (!fromValue.IsNull() && fromClass == toClass) return fromValue;
        switch (toClass) {
        case ValueClassOf::Text:
            return CVariant::FromText(text);
        case ValueClassOf::Boolean:
            throw CRefusalNC{
                std::string("The to-field is of type boolean whereas the the from-field is of type ") +
                KindWord(fromValue, fromClass) + ".\nData of this types can't be copied."};
        case ValueClassOf::Integer: {
            int64_t n = 0;
            const NumberRead read = ReadLeadingInteger(text, n);
            if (read == NumberRead::OutOfRange)
                return CVariant::FromDouble(Trim(text).starts_with('-') ? -HUGE_VAL : HUGE_VAL);
            return CVariant::FromLong(read == NumberRead::Ok ? n : 0);
        }
        case ValueClassOf::Real:
            return CVariant::FromDouble(LeadingDouble(text));
        default:
            throw CRefusalNC{"Data of this types can't be copied."};
        }
    };
    // A text is checked against the field size and a number against the field range; a refusal
    // ends the whole run at that record.
    auto newValue = [&](const CVariant& fromValue, const CVariant& toValue) {
        CVariant v = converted(fromValue, toValue);
        if (v.Kind() == VariantKind::Text) {
            if (std::string tooLong = TooLongMessage(*to, v.AsText()); !tooLong.empty())
                throw CRefusalNC{std::move(tooLong)};
        } else if ((toClass == ValueClassOf::Integer || toClass == ValueClassOf::Real) && !v.IsNull() &&
                   !InRange(v.AsDouble(), range)) {
            throw CRefusalNC{to->label + ": " + RangeMessage(v.AsDouble(), range)};
        }
        return v;
    };
    return RunEdit(port, target, "Copy contents", "", [&](CProgressNC& progress) -> int64_t {
        // Reads rowid and both fields of every selected record; each changed record is then
        // written by its rowid.
        CStatement walk(target.db, "SELECT rowid," + from->name + "," + to->name + " FROM " +
                                       TableOf(target) + Where(target));
        CStatement write(target.db, "UPDATE " + TableOf(target) + " SET " + to->name + "=?1 WHERE rowid=?2");
        int64_t walked = 0, changed = 0;
        while (walk.Step()) {
            const CVariant fromValue = VariantFromColumn(walk, 1, from->type);
            const CVariant toValue = VariantFromColumn(walk, 2, to->type);
            const CVariant v = newValue(fromValue, toValue);
            // Null equals only null; text is compared as text and every other kind as a double.
            // Only records that differ are written and counted.
            const bool same = v.IsNull() ? toValue.IsNull()
                                         : !toValue.IsNull() && (v.Kind() == VariantKind::Text
                                                                     ? v.AsText() == toValue.AsText()
                                                                     : v.AsDouble() == toValue.AsDouble());
            if (!same) {
                write.Reset();
                write.BindVariant(1, v);
                write.BindInt(2, walk.ColumnInt(0));
                try {
                    write.Step();
                } catch (const CEngineError& e) {
                    if (e.Number() != EngineErrorNo::RelatedRecord || !WritesSpeciesName(target, *to)) throw;
                    throw NotAWorkName(v.AsText(), walk.ColumnInt(0)); // Collections' ID is its rowid
                }
                ++changed;
            }
            // Reports progress once every 256 records walked, not once per record.
            if (++walked % 256 == 0) progress.StepOrStop(walked);
        }
        return changed;
    });
}

// A divisor with absolute value below kSmallestDivisor leaves v unchanged. For an integer field
// the result is rounded half away from zero: 7 / 2 = 3.5 becomes 4.
double CalculatedValue(FieldType type, CalcOperation op, double v, double c) {
    double r = v;
    switch (op) {
    case CalcOperation::Add:
        r = v + c;
        break;
    case CalcOperation::Subtract:
        r = v - c;
        break;
    case CalcOperation::Multiply:
        r = v * c;
        break;
    case CalcOperation::Divide:
        if (std::fabs(c) >= kSmallestDivisor) r = v / c;
        break;
    }
    return ClassOf(type) == ValueClassOf::Integer ? std::round(r) : r;
}

COutcomeNC CalculateFieldEntries(CUserInteractionNC& port, const CEditTarget& target,
                                 const CCalculateOptions& o) {
    const auto f = FieldOrSay(port, target.set, EditFieldList::Calculate, o.field);
    if (!f) return {};
    // A constant that is NaN or infinite is refused before any run starts.
    if (!std::isfinite(o.constant)) {
        port.ShowMessage("No numeric value: '" + DoubleText(o.constant) + "' !");
        return {};
    }
    const CValueRange range = FieldValueRange(*f);
    const bool whole = ClassOf(f->type) == ValueClassOf::Integer;
    // An altitude of -999 means "not known": no calculation makes it known.
    const std::optional<double> unknown =
        f->PlainName() == "Altitude" ? std::optional<double>(-999.0) : std::nullopt;
    return RunEdit(port, target, "Calculate field entries", "", [&](CProgressNC&) -> int64_t {
        // A division by (nearly) zero leaves every value as it is: there is nothing to write or check.
        if (o.operation == CalcOperation::Divide && std::fabs(o.constant) < kSmallestDivisor) return 0;
        // nc_calc takes the value and the record's [ID]; the ID is read only to name the record in
        // a refusal.
        CEditFunction calc(
            target.db, "nc_calc",
            [&](CSqlCall& call, CSqlArgument v) {
                const StorageKind kind = v.Kind();
                // Only numbers are calculated; any other value (null) stays as it is.
                if (kind != StorageKind::Integer && kind != StorageKind::Real) return call.SetArgument(0);
                // An altitude of -999 is returned untouched, so the IS NOT test leaves that record
                // unwritten.
                if (unknown && v.Double() == *unknown) return call.SetArgument(0);
                const double r = CalculatedValue(f->type, o.operation, v.Double(), o.constant);
                // An out-of-range result refuses and fails the UPDATE; the catch below raises that
                // refusal in place of the engine's text.
                if (!InRange(r, range))
                    throw CRefusalNC{f->label + " (record with ID " + std::to_string(call.Argument(1).Int()) +
                                     "): " + RangeMessage(r, range)};
                // r has already been rounded for an integer field, so the cast drops nothing.
                if (whole)
                    call.SetInt(static_cast<int64_t>(r));
                else
                    call.SetDouble(r);
            },
            2);
        // No BINARY collation is needed here, because the compared values are numbers.
        const std::string value = "nc_calc(" + f->name + ",[ID])";
        try {
            return target.db.Execute("UPDATE " + TableOf(target) + " SET " + f->name + "=" + value +
                                     Where(target) + " AND " + f->name + " IS NOT " + value);
        } catch (const CEngineError&) {
            calc.RaiseRefusal();
            throw;
        }
    });
}

COutcomeNC TrimFieldValues(CUserInteractionNC& port, const CEditTarget& target, const std::string& field) {
    const auto f = FieldOrSay(port, target.set, EditFieldList::Text, field);
    if (!f) return {};
    // trim with ' ' removes only blanks from both ends; tabs and line breaks stay.
    const std::string trimmed = "trim(" + f->name + ",' ')";
    return RunEdit(port, target, "Trim field values", "Error 751929:\n", [&](CProgressNC&) -> int64_t {
        // The trimmed text contains no parameters, so no bind is passed.
        return NamingMissingWorkNames(target, *f, trimmed, {}, [&] {
            return target.db.Execute("UPDATE " + TableOf(target) + " SET " + f->name + "=" + trimmed +
                                     Where(target) + " AND " + f->name + " IS NOT " + trimmed +
                                     " COLLATE BINARY");
        });
    });
}

// The case is changed inside the engine by UpdateText; only values whose text actually changes are
// counted.
COutcomeNC ChangeFieldCase(CUserInteractionNC& port, const CEditTarget& target, const CChangeCaseOptions& o) {
    const auto f = FieldOrSay(port, target.set, EditFieldList::Text, o.field);
    if (!f) return {};
    auto changed = [&](const std::string& s) { return ChangeCaseText(s, o.upper, o.firstUpper); };
    // A work name's new case reaches the Collections records that carry it, as a rename does.
    const bool workNames = target.set == DataSet::WorkNames && f->PlainName() == "Name";
    return RunEdit(port, target, "Change field characters case", "Error 851029:\n", [&](CProgressNC&) {
        std::vector<std::pair<std::string, std::string>> renamed;
        // The old names have to be read before the update overwrites them; only names whose case
        // actually changes are kept as renames.
        if (workNames) {
            CStatement names(target.db, "SELECT " + f->name + " FROM " + TableOf(target) + Where(target) +
                                            " AND " + f->name + " IS NOT NULL");
            while (names.Step()) {
                std::string name = names.ColumnText(0);
                std::string now = changed(name);
                if (now != name) renamed.emplace_back(std::move(name), std::move(now));
            }
        }
        const int64_t n = UpdateText(target.db, target, f->name, changed);
        // Each rename is carried to Collections only after the WorkNames update has been written.
        for (const auto& [before, after] : renamed)
            CarryWorkNameToCollections(target.db, before, after);
        return n;
    });
}

namespace {

// Collects what the date rewriting would show, so that one list is shown at the end rather
// than a message box per record.
class CCollectingPort : public CUserInteractionNC {
public:
    // Keeps only the last message; questions answer Cancel, no file is chosen and no dialog runs,
    // so the rewriting never waits on the user.
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override { last = text; }
    Answer Ask(const std::string&, const std::string&, Buttons, MessageIcon) override {
        return Answer::Cancel;
    }
    std::optional<std::string> ChooseFile(const FileDialogRequest&) override { return std::nullopt; }
    bool RunDialog(CDialogModel&) override { return false; }
    std::string last;
};

} // namespace

// Only Collections records are handled; any other set only gets a message.
COutcomeNC StandardiseDates(CUserInteractionNC& port, const CEditTarget& target, bool backup) {
    if (target.set != DataSet::Collections) {
        port.ShowMessage("Error 220388: Something to do!");
        return {};
    }
    std::string backupName;
    if (backup && !MakeBackupCopy(port, target.db.Path(), backupName)) return {};
    // The collection date and the determination date are written alike.
    const std::vector<CFieldDescriptor> fields = EditFields(port, target.set, EditFieldList::Text);
    std::vector<CFieldDescriptor> dates;
    for (const char* name : {"Date", "DeterminationDate"}) {
        const auto f = FindEditField(fields, name);
        // If either date field is not among the text fields, the edit returns without a message.
        if (!f) return {};
        dates.push_back(*f);
    }
    // Both maps are keyed by the old date text, so each distinct refused text is listed once,
    // however many records carry it.
    std::map<std::string, std::string> refused; // date text -> why it stayed
    std::map<std::string, int64_t> left;        // date text -> records that keep it
    CCollectingPort quiet;
    const COutcomeNC r = RunEdit(port, target, "Standardise date format", "", [&](CProgressNC&) {
        std::vector<std::string> columns;
        for (const CFieldDescriptor& f : dates)
            columns.push_back(f.name);
        const int64_t changed = UpdateTexts(target.db, target, columns, [&](const std::string& old) {
            // Cleared before each call, so a message from an earlier text is never attached to
            // this one.
            quiet.last.clear();
            std::string date = StandardiseDate(quiet, old);
            if (date == old) {
                // emplace keeps the first reason given for a text.
                if (!quiet.last.empty()) refused.emplace(old, quiet.last);
                return old;
            }
            // Both dates are of one size.
            if (!TooLongMessage(dates.front(), date).empty()) {
                refused.emplace(old, "The new date could not be inserted:\nOld date: " + old +
                                         "\nNew date: " + date + "\nDetails:\nlonger than " +
                                         std::to_string(dates.front().size) + " characters");
                return old;
            }
            return date;
        });
        // Counts, per column and per distinct text, the records that still hold a refused text,
        // summing the two columns into left.
        if (!refused.empty()) {
            // The records that keep a refused text, counted where they are. A rewritten date never
            // equals one: what the rewriting writes holds neither "." nor "/".
            CEditFunction isRefused(target.db, "nc_refused", [&](CSqlCall& call, CSqlArgument v) {
                call.SetInt(!v.IsNull() && refused.count(std::string(v.Text())) > 0 ? 1 : 0);
            });
            for (const std::string& column : columns) {
                CStatement count(target.db, "SELECT " + column + ",count(*) FROM " + TableOf(target) +
                                                Where(target) + " AND nc_refused(" + column + ") GROUP BY " +
                                                column + " COLLATE BINARY");
                while (count.Step())
                    left[count.ColumnText(0)] += count.ColumnInt(1);
            }
        }
        return changed;
    });
    // The list is shown only when the run completed and some text was left as it was.
    if (r.IsDone() && !left.empty()) {
        int64_t records = 0;
        for (const auto& entry : left)
            records += entry.second;
        std::string text =
            CountText(records, "date was left as it was:\n", "dates were left as they were:\n");
        size_t shown = 0;
        for (const auto& [date, n] : left) {
            // At most ten texts are listed: with 13 left, ten are shown and then "... and 3
            // more.".
            if (++shown > 10) {
                text += "\n... and " + std::to_string(left.size() - 10) + " more.";
                break;
            }
            // The record count is shown only for a text that more than one record keeps; every key
            // of left is also a key of refused, because only refused texts were counted.
            text += "\n'" + date + "'" + (n > 1 ? " (" + CountText(n, "record", "records") + ")" : "") +
                    ": " + refused[date];
        }
        port.ShowMessage(text, "Standardise date format", MessageIcon::Warning);
    }
    return r;
}

} // namespace nc
