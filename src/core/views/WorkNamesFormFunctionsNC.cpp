/*
 * Implements the Work names form: loading the current record into form data, saving with rename
 * checks, adding new or copied names, deleting unlinked names, replacing a name, setting the
 * pick-list flag over the filter, and listing names with their character lengths. Every command
 * works on the CWorkNamesSetNC it is given (its current record, filter and sort) and on that set's
 * database through CStatement queries. After changing data, the commands requery the set, find the
 * affected record again by its ID, and tell the other views through the document with a Notice
 * code and a CZelle hint. WorkNamesFormInitialUpdate opens or requeries the set with the stored
 * filter and sort.
 */
#include "core/views/WorkNamesFormFunctionsNC.h"
#include "core/history/RecordedRunNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/app/ConfirmationNC.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/db/CForwardSet.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/filter/TextFileLinesNC.h"
#include "core/port/CUserInteractionNC.h"
#include "core/port/CountTextNC.h"
#include "core/views/RecordViewRulesNC.h"

#include <cctype>
#include <limits>

namespace nc {

namespace {

// The most characters (counted as by Utf8Length) a name made by New or Copy may have: copies are
// cut to it, and a longer free name is refused.
constexpr size_t kNameSize = 110;

// Sends a notice to all views of the document; without a document nothing is sent. The filter
// always goes along in the hint.
void Notify(const CCommandContextNC& ctx, CWorkNamesSetNC& set, int code) {
    if (!ctx.doc) return;
    CZelle hint;
    // The ID, bookmark and name are filled only when there is a current, undeleted record, so no
    // fields are read from a position without one.
    if (set.IsOpen() && !set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) {
        hint.id = set.m_ID;
        hint.bookmark = set.GetBookmark();
        hint.texts[HintText::SpeciesName] = set.m_Name;
    }
    hint.texts[HintText::Filter] = set.GetFilter();
    ctx.doc->UpdateAllViews(ctx.sender, code, hint);
}

// True when a row with this name exists; Step reports whether the query gave a row.
bool HasWorkName(CDatabase& db, const std::string& name) {
    CStatement find(db, "SELECT 1 FROM [WorkNames] WHERE [Name]=?1");
    find.BindText(1, name);
    return find.Step();
}

// Makes the record with the ID current, widening the filter by extra when it is outside it.
bool ShowRecord(CWorkNamesSetNC& set, int64_t id, const std::string& extra) {
    // Requery first so that a record just inserted or renamed is part of the set.
    set.Requery();
    const std::string criterion = "[ID]=" + std::to_string(id);
    if (set.FindFirst(criterion)) return true;
    // The extra criterion is ORed onto the filter, which is kept in parentheses so the OR cannot
    // bind inside it: filter "[Selection]=TRUE" with extra "[ID]=42" becomes "([Selection]=TRUE)
    // OR [ID]=42". With an empty filter the second FindFirst only repeats the first.
    if (!set.GetFilter().empty()) {
        set.SetFilter("(" + set.GetFilter() + ") OR " + extra);
        set.Requery();
    }
    return set.FindFirst(criterion);
}

// Counts UTF-8 lead bytes (every byte not of the form 10xxxxxx). When the character after the
// first `characters` ones begins, the text before it is returned, so a multibyte character is
// never split. Example: "abc" with 2 gives "ab", because at i=2 the count has reached 2.
std::string CutToCharacters(const std::string& text, size_t characters) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == characters)
            return text.substr(0, i);
    return text;
}

} // namespace

int64_t WorkNameUsage(CDatabase& db, const std::string& name) {
    CStatement st(db, "SELECT count(*) FROM [Collections] WHERE [SpeciesName]=?1");
    st.BindText(1, name);
    // count(*) always yields one row; 0 covers only the case of no row at all.
    return st.Step() ? st.ColumnInt(0) : 0;
}

std::string WorkNameUsageText(int64_t records) {
    return records == 0 ? "Used by no Collections record"
                        : "Used by " + CountText(records, "Collections record", "Collections records");
}

CWorkNamesFormData LoadWorkNamesForm(CWorkNamesSetNC& set) {
    CWorkNamesFormData d;
    // Built before the record check, so it shows even without a current record. The position is
    // zero-based: 12 records at position 0 give "12 | 1".
    d.shortInfo =
        std::to_string(set.GetRecordCount()) + " | " + std::to_string(set.GetAbsolutePosition() + 1);
    // Without a loaded current record the other fields keep their defaults: an empty name and
    // usage, and false flags.
    if (set.IsBOF() || set.IsEOF() || set.IsDeleted() || !set.CurrentLoaded()) return d;
    d.name = set.m_Name;
    d.selection = set.m_Selection;
    if (set.Database()) d.usage = WorkNameUsageText(WorkNameUsage(*set.Database(), d.name));
    d.picklist = set.m_PicklistSpecies;
    return d;
}

void WorkNamesFormInitialUpdate(CUserInteractionNC& port, CSettingsStoreNC& settings,
                                CNerivoCollectionsDoc& doc, const std::string& path) {
    CWorkNamesSetNC& set = doc.WorkNames();
    // A two-step look-up: first the key of the chosen filter kind (default "FilterNoWorkNames"),
    // then the filter text stored under that key (default empty).
    const std::string kind =
        settings.GetText("FilterCriterion", "FilterWorkNamesKindOf", "FilterNoWorkNames");
    set.SetFilter(settings.GetText("FilterCriterion", kind, ""));
    // Until the user sorts them otherwise, work names are in alphabetical order.
    set.SetSort(settings.GetText("SortCriterion", "SortGeneralWorkNames", kWorkNamesDefaultSort));
    try {
        if (set.IsOpen())
            set.Requery();
        else
            set.Open(doc.Database(path));
    } catch (const CEngineError& e) {
        // A stored filter the engine does not accept (an old or damaged settings file).
        port.ShowMessage("Error 124579:\n" + e.Description());
        // The filter and sort are cleared and the set is opened once more; an error on this second
        // try is not caught here.
        set.SetFilter("");
        set.SetSort("");
        if (set.IsOpen())
            set.Requery();
        else
            set.Open(doc.Database(path));
    }
    doc.m_workNamesChanged = false;
}

bool WorkNamesFormOnUpdate(CNerivoCollectionsDoc& doc, const CViewNC* sender, int code, const CZelle& hint) {
    CWorkNamesSetNC& set = doc.WorkNames();
    if (!set.IsOpen()) return false;
    const bool fromWorkNames = sender && sender->Kind() == ViewKind::WorkNamesList;
    switch (code) {
    case Notice::NameChanged:
    case Notice::RecordChanged:
    case Notice::RecordsDeleted:
    case Notice::RecordsAdded: {
        // A save in the Collections form may have added or changed a work name: count again.
        const int64_t id = set.IsBOF() || set.IsEOF() || set.IsDeleted() ? 0 : set.m_ID;
        set.Requery();
        if (!set.FindFirst("[ID]=" + std::to_string(id)) && set.GetRecordCount() > 0) set.MoveFirst();
        return true;
    }
    case Notice::FilterChanged:
    case Notice::SortChanged:
    case Notice::RecordMoved:
        // Filter, sort and move notices matter here only when they come from the work names list.
        if (!fromWorkNames) return false;
        // The sender's bookmark is restored if the set still holds it; otherwise a set standing
        // off either end moves to its first record.
        if (hint.bookmark != 0 && set.HasBookmark(hint.bookmark))
            set.SetBookmark(hint.bookmark);
        else if ((set.IsBOF() || set.IsEOF()) && set.GetRecordCount() > 0)
            set.MoveFirst();
        return true;
    default:
        return false;
    }
}

bool SaveWorkNamesForm(const CCommandContextNC& ctx, CWorkNamesSetNC& set, const CWorkNamesFormData& data) {
    CUserInteractionNC& port = ctx.port;
    if (!set.IsOpen() || set.IsBOF() || set.IsEOF() || set.IsDeleted()) {
        port.ShowMessage("Error 718156: Record could not be found!");
        return false;
    }
    const std::string oldName = set.m_Name;
    const int64_t id = set.m_ID;
    CDatabase& db = *set.Database();
    const std::string name = Trim(data.name);
    // The untrimmed input is compared with the stored name, so " Rosa" against "Rosa" counts as a
    // rename and is saved trimmed. The empty check is made on the trimmed name, so a name of
    // blanks is refused.
    const bool renamed = data.name != oldName;
    if (renamed) {
        if (name.empty()) {
            port.ShowMessage(
                "The name must not be empty.\nPlease type or select a name\nand retry to save the record.");
            return false;
        }
        // Looks for another record (a different ID) that the database's = matches with the new
        // name.
        CStatement find(db, "SELECT [ID],[Name] FROM [WorkNames] WHERE [Name]=?1 AND [ID]<>?2");
        find.BindText(1, name);
        find.BindInt(2, id);
        if (find.Step()) {
            // When the stored text differs from the typed one although = matched them, the second
            // message is shown. Either way nothing is saved.
            port.ShowMessage(find.ColumnText(1) == name
                                 ? "The changes you requested would create duplicate values\n"
                                   "in the species work name.\n"
                                   "Change the data in the field and try it again."
                                 : "Caution! The entered name and an already existing work name\n"
                                   "differ only in upper and lower letters. The existing name will be used.");
            return false;
        }
    }
    try {
        // The Collections records of the old name follow through the relation's cascading update.
        CTransaction tx(db, TransactionKind::Immediate);
        set.Edit();
        if (renamed) set.m_Name = name;
        set.m_Selection = data.selection;
        set.m_PicklistSpecies = data.picklist;
        set.Update();
        if (renamed) CarryWorkNameToCollections(db, oldName, name);
        tx.Commit();
    } catch (const CEngineError& e) {
        set.CancelUpdate();
        port.ShowMessage("Error 147956: Cannot update [WorkNames]\nDB-Error description:\n" +
                         e.Description());
        return false;
    }
    if (ctx.doc) ctx.doc->m_workNamesChanged = false;
    if (!renamed) {
        Notify(ctx, set, Notice::RecordChanged);
        return true;
    }
    // A rename can move the record in the sort or out of the filter, so it is found again by its
    // ID, with the filter widened by that ID.
    if (!ShowRecord(set, id, "[ID]=" + std::to_string(id))) {
        port.ShowMessage("Error 143309: record could not be saved.");
        return false;
    }
    if (ctx.doc) {
        // The NameChanged hint carries both the old and the new name with the "ChangeInWorkname"
        // marker, so receiving views can follow the rename.
        CZelle hint;
        hint.id = id;
        hint.bookmark = set.GetBookmark();
        hint.texts[HintText::OldName] = oldName;
        hint.texts[HintText::SpeciesName] = name;
        hint.texts[HintText::Marker] = "ChangeInWorkname";
        ctx.doc->UpdateAllViews(ctx.sender, Notice::NameChanged, hint);
    }
    return true;
}

std::string FreeWorkName(CDatabase& db, const std::string& start) {
    // Splits the name into a prefix and its trailing run of digits. A name without digits counts
    // from an empty number: "abc" goes on with "abc1", "abc2". Each loop step is one query.
    std::string name = start;
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    const std::string prefix = name.substr(0, digits);
    std::string number = name.substr(digits);
    while (HasWorkName(db, name)) {
        // Count the decimal text up by one, keeping its width; all nines grow by a digit.
        size_t i = number.size();
        while (i > 0 && number[i - 1] == '9')
            number[--i] = '0';
        if (i == 0)
            number.insert(number.begin(), '1');
        else
            ++number[i - 1];
        name = prefix + number;
    }
    return name;
}

bool NewWorkNameCommand(const CCommandContextNC& ctx, CWorkNamesSetNC& set, NewWorkNameKind kind) {
    std::string start = "new00";
    if (kind == NewWorkNameKind::Copy) {
        if (set.IsBOF() || set.IsEOF() || set.IsDeleted()) return false;
        // The copy's name ends in a digit, within the field's size.
        start = set.m_Name;
        // A name that does not end in a digit is cut to 109 characters and given a "0", so "Rosa"
        // starts as "Rosa0"; a name ending in a digit is only cut to 110.
        if (start.empty() || !std::isdigit(static_cast<unsigned char>(start.back())))
            start = CutToCharacters(start, kNameSize - 1) + "0";
        else
            start = CutToCharacters(start, kNameSize);
    }
    CDatabase& db = *set.Database();
    int64_t id = 0;
    try {
        const std::string name = FreeWorkName(db, start);
        // Counting can add a digit ("x99" becomes "x100"), so the length is checked again after
        // FreeWorkName.
        if (Utf8Length(name) > kNameSize) {
            ctx.port.ShowMessage("Error 789399:\nrecord not available.");
            return false;
        }
        const bool copy = kind == NewWorkNameKind::Copy;
        CStatement add(db, "INSERT INTO [WorkNames]([Name],[Selection],[PicklistSpecies]) VALUES (?1,?2,?3)");
        add.BindText(1, name);
        // A copy takes Selection from the current record, and New always starts unselected. The
        // set's fields are still those of the source record here.
        add.BindInt(2, copy && set.m_Selection ? 1 : 0);
        // PicklistSpecies is 1 for New and copied from the source for Copy.
        add.BindInt(3, !copy || set.m_PicklistSpecies ? 1 : 0);
        add.Step();
        // The new row's ID is what ShowRecord then makes current.
        id = db.LastInsertRowid();
    } catch (const CEngineError& e) {
        ctx.port.ShowMessage("Error 147956: Cannot update [WorkNames]\nDB-Error description:\n" +
                             e.Description());
        return false;
    }
    if (!ShowRecord(set, id, "[ID]=" + std::to_string(id))) {
        ctx.port.ShowMessage("Error 534201: impossible case");
        return false;
    }
    Notify(ctx, set, Notice::RecordsAdded);
    return true;
}

bool DeleteUnlinkedWorkNamesCommand(const CCommandContextNC& ctx, CWorkNamesSetNC& set) {
    CUserInteractionNC& port = ctx.port;
    CDatabase& db = *set.Database();
    {
        CStatement any(db, "SELECT 1 FROM [Collections] LIMIT 1");
        // With an empty Collections table every work name would count as unlinked, so nothing is
        // deleted.
        if (!any.Step()) {
            port.ShowMessage("In [Collections] exits no record.\n"
                             "This must be an error.\n"
                             "It is not possible to delete a work name in this case.\n");
            return false;
        }
    }
    // The count and the delete share this clause, so the question names exactly the rows that are
    // deleted.
    const char* const unlinked = "FROM [WorkNames] WHERE NOT EXISTS (SELECT 1 FROM [Collections] WHERE "
                                 "[Collections].[SpeciesName]=[WorkNames].[Name])";
    int64_t count = 0;
    {
        CWaitCursor wait(port);
        CStatement counting(db, std::string("SELECT COUNT(*) ") + unlinked);
        if (counting.Step()) count = counting.ColumnInt(0);
    }
    if (count == 0) {
        port.ShowMessage("Every work name is in use in [Collections]; none was deleted.",
                         "Delete unlinked work names", MessageIcon::Information);
        return false;
    }
    if (port.Ask(CountedQuestion("Delete", count, "unlinked work name", "unlinked work names") +
                     "\n\n"
                     "If a work name is only in this view\n"
                     "and in no other table or view of the data base\n"
                     "then it is of no use and it is ok to delete the record\n"
                     "because it is only a 'work name'.\n"
                     "The function looks for each record, if the name is\n"
                     "in use elsewhere, and if not, the record will be deleted.",
                 "delete all unlinked records", Buttons::OkCancel, MessageIcon::Information) != Answer::Ok)
        return false;
    CWaitCursor wait(port);
    // One statement over the whole table; the linked check is the NOT EXISTS.
    const COutcomeNC outcome =
        RunRecorded(port, db, CRecordedRunNC("Delete unlinked work names", "WorkNames"),
                    [&](CRecordedWorkNC&) { return db.Execute(std::string("DELETE ") + unlinked); });
    // The number in the closing message comes from outcome.changed, not from the earlier count.
    if (!outcome.IsDone()) return false;
    set.Requery();
    // The current record may have been deleted, so the set goes to its first record.
    if (set.GetRecordCount() > 0) set.MoveFirst();
    Notify(ctx, set, Notice::RecordsDeleted);
    port.ShowMessage(
        DoneText(outcome.changed, "unlinked work name was deleted", "unlinked work names were deleted"),
        "Delete unlinked work names", MessageIcon::Information);
    return true;
}

bool ReplaceWorkNameCommand(const CCommandContextNC& ctx, CWorkNamesSetNC& set) {
    CUserInteractionNC& port = ctx.port;
    if (set.IsBOF() || set.IsEOF() || set.IsDeleted()) return false;
    CDatabase& db = *set.Database();
    std::string oldName = set.m_Name;
    // Starts as the old name. After ReplaceWorkNameInCollections succeeds, newName is looked up as
    // the name the user chose.
    std::string newName = oldName;
    if (!ReplaceWorkNameInCollections(port, db, SetCodeWorkNames, oldName, newName, false)) return false;
    CStatement find(db, "SELECT [ID] FROM [WorkNames] WHERE [Name]=?1");
    find.BindText(1, oldName);
    if (!find.Step()) {
        port.ShowMessage("Error 955838: Something wrong");
        return false;
    }
    const int64_t oldId = find.ColumnInt(0);
    // The same statement is reset and bound again to look up the new name.
    find.Reset();
    // The records now carry the new name; a record that took the old one meanwhile keeps it.
    if (!WorkNameIsLinked(db, oldName)) {
        CStatement remove(db, "DELETE FROM [WorkNames] WHERE [ID]=?1");
        remove.BindInt(1, oldId);
        remove.Step();
    }
    find.BindText(1, newName);
    if (!find.Step()) {
        port.ShowMessage("Error 955839: Something wrong");
        return false;
    }
    const int64_t newId = find.ColumnInt(0);
    // The new name's record is made current, with the filter widened by that name if it lies
    // outside it.
    if (!ShowRecord(set, newId, "[Name]=" + QuoteSql(newName))) {
        port.ShowMessage("Error 955839: Something wrong");
        return false;
    }
    // RecordsDeleted is sent because the old name's row may be gone.
    Notify(ctx, set, Notice::RecordsDeleted);
    return true;
}

bool SetVisibilityCommand(const CCommandContextNC& ctx, CWorkNamesSetNC& set, bool visible) {
    CWaitCursor wait(ctx.port);
    CDatabase& db = *set.Database();
    // The current ID is remembered, so the set can return to the same record after the requery.
    const int64_t id = set.IsBOF() || set.IsEOF() || set.IsDeleted() ? 0 : set.m_ID;
    const COutcomeNC outcome = RunRecorded(
        ctx.port, db,
        CRecordedRunNC(visible ? "Show work names" : "Hide work names", "WorkNames", set.GetFilter()),
        [&](CRecordedWorkNC&) {
            // The set's filter text becomes the WHERE clause, so exactly the records the filter
            // shows change; with an empty filter every work name changes.
            return db.Execute(std::string("UPDATE [WorkNames] SET [PicklistSpecies]=") +
                              (visible ? "TRUE" : "FALSE") +
                              (set.GetFilter().empty() ? "" : " WHERE " + set.GetFilter()));
        });
    if (!outcome.IsDone()) return false;
    set.Requery();
    if (!set.FindFirst("[ID]=" + std::to_string(id)) && set.GetRecordCount() > 0) set.MoveFirst();
    Notify(ctx, set, Notice::RecordChanged);
    return true;
}

CTableau NameAndLengthList(CDatabase& db) {
    constexpr int kWidths[] = {280, 80};
    CTableau t;
    // Places a cell: each row is 16 high with its top at 16*row. Column 0 spans 0 to 280 and
    // column 1 spans 280 to 360.
    auto put = [&](int row, int col, std::string text, int32_t placement) {
        const int left = col == 0 ? 0 : kWidths[0];
        t.SetText(row, col, std::move(text));
        t.SetNumber(row, col, placement);
        t.SetColour(row, col, 0xffffff);
        t.SetRect(row, col, {left, 16 * row, left + kWidths[col], 16 * row + 16});
    };
    // Row -1 holds the column headings, which lie above row 0.
    put(-1, 0, "name", 0);
    put(-1, 1, "length", 2);
    CForwardSet names;
    names.Open(db, "SELECT [Name] FROM [WorkNames] ORDER BY [Name]");
    for (int row = 0; !names.IsEOF(); names.MoveNext(), ++row) {
        std::string name = names.GetFieldValue(0).AsText();
        // The length is counted in characters, not in bytes.
        const size_t length = Utf8Length(name);
        put(row, 0, std::move(name), 0);
        put(row, 1, std::to_string(length), 2);
    }
    return t;
}

std::string TableauText(const CTableau& table) {
    // Joins the cells in the order ForEachText gives them: a change of row writes a newline, and a
    // further cell in the same row writes a tab. Before the first cell the row is int's minimum,
    // so the first cell gets no separator.
    std::string out;
    int row = std::numeric_limits<int>::min();
    table.ForEachText([&](const CTableau::Key& key, std::string_view text) {
        if (key.first != row && row != std::numeric_limits<int>::min()) out += "\n";
        if (key.first == row) out += "\t";
        row = key.first;
        out += text;
    });
    // Example: the cells "name", "length", "abc", "3" in rows -1 and 0 give
    // "name\tlength\nabc\t3\n". An empty table stays "".
    return out.empty() ? out : out + "\n";
}

} // namespace nc
