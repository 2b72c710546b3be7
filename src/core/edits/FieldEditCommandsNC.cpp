/*
 * Runs the field-editing commands on the view's record set: setting a constant, copying one field
 * into another, calculating, trimming, changing letter case and standardising dates. Each command
 * checks that the set is of an allowed data set and fills a dialog model from stored settings,
 * clamping stored list positions to the current lists. After the dialog it clamps and stores the
 * choices again and builds an options struct. It then runs the edit through RunOnView, which keeps
 * the shown record, requeries when records changed and notifies the document's views, and finally
 * shows the count of changed records.
 */
#include "core/edits/FieldEditCommandsNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/app/ConfirmationNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CRecordSet.h"
#include "core/db/NumberConversions.h"
#include "core/db/TextFunctions.h"
#include "core/filter/RechenFunktionen.h"
#include "core/port/CountTextNC.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>

namespace nc {

namespace {

// Setting and copying use fixed sections; the calculate, trim and case commands build theirs from
// the table word, so that each table keeps its own choices.
constexpr const char* kSetSection = "SetFieldEntryCollections";
constexpr const char* kCopySection = "Collections_CopyContent";

// Returns index when it lies in [none, size), otherwise none; e.g. index 5 with size 3 gives 0,
// and with none = -1 a stored -1 stays -1. With an empty list the result is always none.
int Clamped(int index, size_t size, int none = 0) {
    return index >= none && index < static_cast<int>(size) ? index : none;
}

// A position outside the list, such as the -1 the copy command uses for "no separator", gives an
// empty separator.
std::string Separator(const std::vector<std::string>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size())
               ? SeparatorText(list[static_cast<size_t>(index)])
               : std::string();
}

// Dereferences the set's kind, so callers first pass IsDataSet, which requires a kind.
CEditTarget TargetOf(CRecordSet& set) {
    return {*set.Database(), *set.Kind(), set.GetFilter()};
}

// Where the view was before an edit: shown again afterwards, if the record is still in the filter.
class CShownRecord {
public:
    // A bookmark is taken only while the set stands on a live record; otherwise it stays 0.
    explicit CShownRecord(CRecordSet& set) : m_set(set) {
        if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) m_bookmark = set.GetBookmark();
    }
    // After a change: the set reads the filter anew (a record may have left it).
    void Return(bool changed) {
        // Requerying first lets the set drop records that have left the filter, so the bookmark
        // check below runs against the new contents; an empty set is left where it is.
        if (changed) m_set.Requery();
        if (m_bookmark && m_set.HasBookmark(m_bookmark))
            m_set.SetBookmark(m_bookmark);
        else if (m_set.GetRecordCount() > 0)
            m_set.MoveFirst();
    }

private:
    CRecordSet& m_set;
    // 0 means no record was shown before the edit.
    int64_t m_bookmark = 0;
};

// Sends a notice with a hint to every view of the document, the sender passed along; with no
// document, from the context or from the sender, nothing is sent.
void Tell(const CCommandContextNC& ctx, CRecordSet& set, int code) {
    CNerivoCollectionsDoc* doc = ctx.doc ? ctx.doc : ctx.sender ? ctx.sender->GetDocument() : nullptr;
    if (!doc) return;
    CZelle hint;
    // Bookmark and ID are set only for a live current record, so views get the record to show or,
    // otherwise, only the filter.
    if (set.GetRecordCount() > 0 && !set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) {
        hint.bookmark = set.GetBookmark();
        hint.id = set.GetFieldValue("ID").AsInt();
    }
    hint.texts[HintText::Filter] = set.GetFilter();
    doc->UpdateAllViews(ctx.sender, code, hint);
}

// Runs an edit on the view's set and shows the view's record again; true when it completed.
bool RunOnView(const CCommandContextNC& ctx, CRecordSet& set, int notice,
               const std::function<COutcomeNC(const CEditTarget&)>& edit, COutcomeNC& result) {
    // Taken before the edit, so that the remembered position predates any change the edit makes.
    CShownRecord shown(set);
    {
        CWaitCursor wait(ctx.port);
        result = edit(TargetOf(set));
    }
    // Any changed record triggers the requery, even when the edit did not complete; views are told
    // only of a completed edit.
    shown.Return(result.changed > 0);
    if (result.IsDone()) Tell(ctx, set, notice);
    return result.IsDone();
}

// Gives "Done," on one line, then the count phrase from CountText, then " been changed.".
std::string ChangedText(int64_t n) {
    return "Done,\n" + CountText(n, "record has", "records have") + " been changed.";
}

// Two spellings because the set-field section stores lower case and the copy section upper case,
// and each command compares its stored text against the same spelling.
std::string Bool(bool b, bool upper) {
    return upper ? (b ? "TRUE" : "FALSE") : (b ? "true" : "false");
}

// The table name of the set's kind, used to give each table its own settings section.
std::string TableWord(const CRecordSet& set) {
    return Names(*set.Kind()).table;
}

// True only for an open set with a kind that is in the allowed list.
bool IsDataSet(const CRecordSet& set, std::initializer_list<DataSet> allowed) {
    return set.IsOpen() && set.Kind() &&
           std::find(allowed.begin(), allowed.end(), *set.Kind()) != allowed.end();
}

// Trim and change case share their dialog: the field list of the set's text fields.
bool AskTextField(const CCommandContextNC& ctx, CRecordSet& set, const std::string& section,
                  CFieldCaseDialogModel& m) {
    // The field list is filled before the stored choice is read, so the clamp below uses the
    // current number of text fields.
    m.fields = EditFields(ctx.port, *set.Kind(), EditFieldList::Text);
    if (m.fields.empty()) {
        ctx.port.ShowMessage("Message 789519: No fields to choose from!");
        return false;
    }
    m.fieldIndex = Clamped(ctx.settings.GetInt(section, "ComboBoxFieldOne", 0), m.fields.size());
    if (!ctx.port.RunDialog(m)) return false;
    // Clamped again because the dialog may hand back any position.
    m.fieldIndex = Clamped(m.fieldIndex, m.fields.size());
    ctx.settings.WriteInt(section, "ComboBoxFieldOne", m.fieldIndex);
    return true;
}

} // namespace

// A boolean field gets a choice of terms, every other type a typed value.
std::string SetEntryValueLabel(const CFieldDescriptor& field) {
    return field.type == FieldType::Boolean ? "Choose a value" : "Enter a value";
}

// Chosen by the value kind, not the field type; any kind but boolean, numeric or text gets an
// error text.
std::string SetEntryExplanation(const CFieldDescriptor& field) {
    switch (field.valueKind) {
    case ValueKind::Boolean:
        return "At the moment a boolean field is selected. Only the entries true and false are possible."
               "If this is the field you want please choose true or false and press [OK].";
    case ValueKind::Numeric:
        return "At the moment a field with numerical input is selected. Characteres other than 0,...,9,-,. "
               "will be rejected."
               "If this is the field you want please type in your numerical input and press [OK].";
    case ValueKind::Text:
        return "At the moment a field with textual input is selected."
               "If this is the field you want, please type in your input. Textual input can substitute the "
               "current entry in the field. If you want this first setting or overwriting, please keep sure "
               "that neither \u2018Append\u2019 nor \u2018Prepend\u2019 is ticked. If you want the new text "
               "at the "
               "end (begin) of the old text, please tick \u2018Append\u2019 (\u2018Prepend\u2019). Then a "
               "pick "
               "list opens and you can choose the separator character between the old text and the new text."
               "Confirm your entries with [OK].";
    default:
        return "Error 771896: A strange kind of value.";
    }
}

// Appending and prepending are offered only for a Text or Memo target field.
bool OffersJoining(const CFieldDescriptor& toField) {
    return toField.type == FieldType::Text || toField.type == FieldType::Memo;
}

// Positions into m.fields, in view order or by upper-cased label; the stable sort keeps equal
// labels in view order, e.g. labels "b","A","a" give 1, 2, 0.
std::vector<int> CalculateFieldOrder(const CCalculateDialogModel& m) {
    std::vector<int> order(m.fields.size());
    std::iota(order.begin(), order.end(), 0);
    if (m.alphabetical)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return Upper(m.fields[static_cast<size_t>(a)].label) <
                   Upper(m.fields[static_cast<size_t>(b)].label);
        });
    return order;
}

// The typed text is trimmed, a decimal comma becomes a point, and the result is kept only when it
// passes the silent rational check and reads as a double; e.g. "1,5" yields "1.5". Otherwise
// previous is read, or 0 when unreadable, and formatted with GeneralText to 6 digits.
std::string CheckedConstant(CUserInteractionNC& port, const std::string& typed, const std::string& previous) {
    double d = 0;
    const std::string number = DecimalPointText(Trim(typed)); // a decimal comma is taken as a point
    if (CheckTypedValue(port, {.text = number, .iArt = ValueClass::RATIONAL, .showMessages = false}) &&
        ReadDouble(number, d) == NumberRead::Ok)
        return number;
    double before = 0;
    if (ReadDouble(previous, before) != NumberRead::Ok) before = 0;
    return GeneralText(before, 6);
}

bool SetFieldEntriesCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    // The context's members unpacked by reference under short names.
    auto& [port, settings, doc, sender] = ctx;
    if (!IsDataSet(set, {DataSet::Collections})) {
        port.ShowMessage("Error 220388: Something to do!");
        return false;
    }
    CSetFieldEntryDialogModel m;
    m.fields = EditFields(port, DataSet::Collections, EditFieldList::SetEntries);
    if (m.fields.empty()) {
        port.ShowMessage("Message 789519: No fields to choose from!");
        return false;
    }
    m.information =
        "This function sets a constant value in a field of your choice in all records seen by the current "
        "filter. This is convenient if you want to change many records with a single action. But be "
        "cautious. " +
        FilterRecordsLine(set.GetRecordCount(), "changed") +
        " The command can be undone with Edit > Undo.\n\n"
        "The field is selectable in the first combo box that provides all non-key fields. "
        "The value can be inserted in the second field. For defined terms there will be offered all possible "
        "terms. For free input (textual or numeric) there will be an edit field. The entry will be put in "
        "the "
        "respective field of all records which are in the current filter.";
    m.fieldIndex = Clamped(settings.GetInt(kSetSection, "FieldIndex", 0), m.fields.size());
    // Only a stored 1 selects the second term; anything else, including the -1 written for
    // non-boolean fields, gives 0.
    m.booleanTerm = settings.GetInt(kSetSection, "DefTerm_Index", 0) == 1 ? 1 : 0;
    m.value = settings.GetText(kSetSection, "FreeTermValue", "");
    // Compared against the lower-case spelling that Bool(…, false) writes below.
    m.append = settings.GetText(kSetSection, "AppendString", "false") == "true";
    m.prepend = settings.GetText(kSetSection, "PrependString", "false") == "true";
    m.appendSeparator = Clamped(settings.GetInt(kSetSection, "SeparatorAppendIndex", 0), m.separators.size());
    m.prependSeparator =
        Clamped(settings.GetInt(kSetSection, "SeparatorPrependIndex", 0), m.separators.size());
    if (!port.RunDialog(m)) return false;
    m.fieldIndex = Clamped(m.fieldIndex, m.fields.size());
    const CFieldDescriptor& field = m.fields[static_cast<size_t>(m.fieldIndex)];
    const bool boolean = field.type == FieldType::Boolean;
    settings.WriteInt(kSetSection, "FieldIndex", m.fieldIndex);
    // Below 0: free input, as there are no defined terms; a boolean field keeps its choice.
    settings.WriteInt(kSetSection, "DefTerm_Index", boolean ? m.booleanTerm : -1);
    settings.WriteText(kSetSection, "FreeTermValue", m.value);
    settings.WriteText(kSetSection, "AppendString", Bool(m.append, false));
    settings.WriteText(kSetSection, "PrependString", Bool(m.prepend, false));
    settings.WriteInt(kSetSection, "SeparatorAppendIndex", m.appendSeparator);
    settings.WriteInt(kSetSection, "SeparatorPrependIndex", m.prependSeparator);
    // Appending and prepending apply only to text values; for other kinds they are dropped, though
    // the ticks are still stored.
    const bool text = field.valueKind == ValueKind::Text;
    const CSetFieldOptions options{.field = field.name,
                                   .value = boolean ? (m.booleanTerm == 1 ? "false" : "true") : m.value,
                                   .append = text && m.append,
                                   .prepend = text && m.prepend,
                                   .appendSeparator = Separator(m.separators, m.appendSeparator),
                                   .prependSeparator = Separator(m.separators, m.prependSeparator)};
    // RunOnView requeries, returns to the shown record and notifies the views; a run that did not
    // complete ends the command without a message.
    COutcomeNC r;
    if (!RunOnView(
            ctx, set, Notice::RecordChanged,
            [&](const CEditTarget& t) { return SetFieldEntries(port, t, options); }, r))
        return false;
    port.ShowMessage(ChangedText(r.changed));
    return true;
}

bool CopyContentsCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    if (!IsDataSet(set, {DataSet::Collections})) {
        port.ShowMessage("Error 837639: Invalid record set");
        return false;
    }
    CCopyContentsDialogModel m;
    m.fields = EditFields(port, DataSet::Collections, EditFieldList::Copy);
    m.information =
        "The function copies the content of one field (from-field) in another field (to-field)\n"
        "of the same record. " +
        FilterRecordsLine(set.GetRecordCount(), "changed") +
        "\n\n"
        "If the check box 'Append' ('Prepend') is selected and the to-field is a textual field\n"
        "then the content of the from-field will be appended (prepended) at the end (at the begin)\n"
        "of the existing content. Separator may be a choosen in a pick list on the left.\n";
    // Settings are read before the empty check below, which comes ahead of any indexing into
    // m.fields.
    m.fromIndex = Clamped(settings.GetInt(kCopySection, "FieldOne", 0), m.fields.size());
    m.toIndex = Clamped(settings.GetInt(kCopySection, "FieldTwo", 0), m.fields.size());
    m.append = settings.GetText(kCopySection, "Append", "FALSE") == "TRUE";
    m.prepend = settings.GetText(kCopySection, "Prepend", "FALSE") == "TRUE";
    // Stored separators default to -1 and are clamped with -1 as none, so out-of-range values mean
    // no separator.
    m.appendSeparator =
        Clamped(settings.GetInt(kCopySection, "SeparatorAppendIndex", -1), m.separators.size(), -1);
    m.prependSeparator =
        Clamped(settings.GetInt(kCopySection, "SeparatorPrependIndex", -1), m.separators.size(), -1);
    if (m.fields.empty() || !port.RunDialog(m)) return false;
    m.fromIndex = Clamped(m.fromIndex, m.fields.size());
    m.toIndex = Clamped(m.toIndex, m.fields.size());
    const CFieldDescriptor& to = m.fields[static_cast<size_t>(m.toIndex)];
    // Cleared before storing, so a non-text target also stores the ticks as unset.
    if (!OffersJoining(to)) m.append = m.prepend = false;
    settings.WriteInt(kCopySection, "FieldOne", m.fromIndex);
    settings.WriteInt(kCopySection, "FieldTwo", m.toIndex);
    settings.WriteText(kCopySection, "Append", Bool(m.append, true));
    settings.WriteText(kCopySection, "Prepend", Bool(m.prepend, true));
    settings.WriteInt(kCopySection, "SeparatorAppendIndex", m.appendSeparator);
    settings.WriteInt(kCopySection, "SeparatorPrependIndex", m.prependSeparator);
    const CCopyContentsOptions options{.fromField = m.fields[static_cast<size_t>(m.fromIndex)].name,
                                       .toField = to.name,
                                       .append = m.append,
                                       .prepend = m.prepend,
                                       .appendSeparator = Separator(m.separators, m.appendSeparator),
                                       .prependSeparator = Separator(m.separators, m.prependSeparator),
                                       .backup = m.backup};
    COutcomeNC r;
    if (!RunOnView(
            ctx, set, Notice::ContentsCopied,
            [&](const CEditTarget& t) { return CopyContents(port, t, options); }, r))
        return false;
    port.ShowMessage(ChangedText(r.changed));
    return true;
}

bool CalculateFieldEntriesCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    // Any other set ends the command silently, without a message.
    if (!IsDataSet(set, {DataSet::Collections, DataSet::WorkNames})) return false;
    const std::string section = "CalculateFieldEntry" + TableWord(set);
    CCalculateDialogModel m;
    m.fields = EditFields(port, *set.Kind(), EditFieldList::Calculate);
    if (m.fields.empty()) {
        port.ShowMessage("Message 789519: No field to choose from!");
        return false;
    }
    m.information =
        "This function calculates a value in a field of your choice in all records seen by the current "
        "filter. "
        "The current value of the field of the current record will be added or multiplied by a constant "
        "value "
        "that you may insert in an edit field. "
        "This is convenient if you want to change many records with a single action. But be cautious. " +
        FilterRecordsLine(set.GetRecordCount(), "changed") +
        " The command can be undone with Edit > Undo.\n\n"
        "The field is selectable in the first combo box that provides all numeric fields. "
        "The value can be inserted in the second field. "
        "The entry will be put in the respective field of all records which are in the current filter.";
    m.fieldIndex = Clamped(settings.GetInt(section, "FieldIndex", 0), m.fields.size());
    m.operation = Clamped(settings.GetInt(section, "Operation", 0), m.operations.size());
    // The stored constant passes the same check as typed input and falls back to 0 when invalid.
    m.constant = CheckedConstant(port, settings.GetText(section, "Value", "0.0"), "0");
    // Compared against the "alphalike" spelling written below; anything else means view order.
    m.alphabetical = settings.GetText(section, "SortDirection", "viewlike") == "alphalike";
    if (!port.RunDialog(m)) return false;
    m.fieldIndex = Clamped(m.fieldIndex, m.fields.size());
    m.operation = Clamped(m.operation, m.operations.size());
    // The previous value is the typed text itself, so an invalid entry reads as unreadable and
    // falls back to 0.
    m.constant = CheckedConstant(port, m.constant, m.constant);
    double constant = 0;
    // m.constant is now either a checked number or a formatted fallback, so the read result is not
    // tested.
    ReadDouble(m.constant, constant);
    settings.WriteInt(section, "FieldIndex", m.fieldIndex);
    settings.WriteInt(section, "Operation", m.operation);
    // Stored as the formatted number, not as the raw typed text.
    settings.WriteText(section, "Value", GeneralText(constant, 6));
    settings.WriteText(section, "SortDirection", m.alphabetical ? "alphalike" : "viewlike");
    const CCalculateOptions options{.field = m.fields[static_cast<size_t>(m.fieldIndex)].name,
                                    .operation = static_cast<CalcOperation>(m.operation),
                                    .constant = constant};
    COutcomeNC r;
    if (!RunOnView(
            ctx, set, Notice::FieldEditEnded,
            [&](const CEditTarget& t) { return CalculateFieldEntries(port, t, options); }, r))
        return false;
    port.ShowMessage(ChangedText(r.changed), {}, MessageIcon::Information);
    return true;
}

bool TrimFieldValuesCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    if (!IsDataSet(set, {DataSet::Collections, DataSet::WorkNames})) {
        port.ShowMessage("Error 730167: Something to do!");
        return false;
    }
    CFieldCaseDialogModel m;
    m.title = "Trim field values";
    m.information =
        "For the sake of uniformity the values of some fields must not begin or end with a blank. "
        "You may determine the field. "
        "Then the function checks the records and if necessary removes the blanks. " +
        FilterRecordsLine(set.GetRecordCount(), "checked") +
        "\n\n"
        "Please choose a field";
    // Each table has its own section, so the remembered field fits that table's list.
    if (!AskTextField(ctx, set, "TrimAllEntries" + TableWord(set), m)) return false;
    COutcomeNC r;
    // The outcome is checked even when the run did not complete, to report a partial result.
    const bool done = RunOnView(
        ctx, set, Notice::RecordsDeleted,
        [&](const CEditTarget& t) {
            return TrimFieldValues(port, t, m.fields[static_cast<size_t>(m.fieldIndex)].name);
        },
        r);
    // A stopped run ends without a message; any other outcome reports done or not completed, with
    // the count of changed records.
    if (r.kind == OutcomeKind::Stopped) return false;
    port.ShowMessage((done ? "Done,\n" : "Operation not completed,\n") +
                     CountText(r.changed, "record has", "records have") + " been changed.");
    // Returns true only when the trim completed.
    return done;
}

bool ChangeFieldCaseCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    if (!IsDataSet(set, {DataSet::Collections, DataSet::WorkNames})) {
        port.ShowMessage("Error 740167: Something to do!");
        return false;
    }
    const std::string section = "ChangeFieldCharactersCase" + TableWord(set);
    CFieldCaseDialogModel m;
    m.title = "Change field characters case";
    m.information =
        "Sometimes the characters within a field must all be of upper case or all be of lower case. "
        "This function checks the records and if necessary changes the character case. "
        "You may determine the field.\n\n";
    m.prompt = "Please choose a field.\n" + FilterRecordsLine(set.GetRecordCount(), "checked");
    m.offerCase = true;
    // Without stored settings, upper case is chosen and the first letter is left lower.
    m.upper = settings.GetText(section, "Case", "upper") == "upper";
    m.firstUpper = settings.GetText(section, "FirstChar", "lower") == "upper";
    // Settings are written only after the dialog is confirmed; a cancel keeps the stored ones.
    if (!AskTextField(ctx, set, section, m)) return false;
    settings.WriteText(section, "Case", m.upper ? "upper" : "lower");
    settings.WriteText(section, "FirstChar", m.firstUpper ? "upper" : "lower");
    const CChangeCaseOptions options{.field = m.fields[static_cast<size_t>(m.fieldIndex)].name,
                                     .upper = m.upper,
                                     .firstUpper = m.firstUpper};
    COutcomeNC r;
    if (!RunOnView(
            ctx, set, Notice::FieldEditEnded,
            [&](const CEditTarget& t) { return ChangeFieldCase(port, t, options); }, r))
        return false;
    port.ShowMessage(ChangedText(r.changed));
    return true;
}

bool StandardiseDateFormatCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    if (!IsDataSet(set, {DataSet::Collections})) {
        port.ShowMessage("Error 220388: Something to do!");
        return false;
    }
    CConfirmDialogModel info;
    info.title = "Standardise date format";
    info.text = "The function checks whether the collection date and the determination date are "
                "formatted like yyyymmdd, and rewrites a date that is not."
                "\n\n" +
                FilterRecordsLine(set.GetRecordCount(), "treated") +
                "\n"
                "The process can take a little moment.\n"
                "Do you really want this now?";
    info.askPassword = false;
    // Only the file name of the backup path derived from the database path is shown.
    info.backupLabel =
        "Backup in file: " + std::filesystem::path(BackupName(set.Database()->Path())).filename().string();
    // The confirmation dialog gates the whole run; its backup choice goes to the edit as it is.
    if (!port.RunDialog(info)) return false;
    COutcomeNC r;
    if (!RunOnView(
            ctx, set, Notice::FieldEditEnded,
            [&](const CEditTarget& t) { return StandardiseDates(port, t, info.backup); }, r))
        return false;
    port.ShowMessage(ChangedText(r.changed), "Status", MessageIcon::Information);
    return true;
}

} // namespace nc
