/*
 * Carries out the selection and deletion commands of a record set: marking or unmarking the
 * filter's records, toggling one record's mark, marking a random number of them, and deleting one
 * record, every shown record or duplicate Collections records. The bulk commands do their work
 * inside RunRecorded, which hands each one a progress with StepOrStop and returns an outcome. A
 * stopped run can put back the filter and position saved in CShownState; a finished one requeries
 * or moves the set and tells the document's other views through Notify. Deletions first ask a
 * question or a confirmation word and can make a backup copy before anything is written. A single
 * static CSubtractiveRandomNC supplies the random draws for every random select.
 */
#include "core/views/SelectionDeletionNC.h"
#include "core/history/RecordedRunNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/app/ConfirmationNC.h"
#include "core/app/RecordStatusNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CProgressNC.h"
#include "core/db/CRecordSet.h"
#include "core/db/NumberConversions.h"
#include "core/db/TableDefinitions.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/RechenFunktionen.h"
#include "core/port/CountTextNC.h"
#include "core/views/RecordViewRulesNC.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

namespace nc {

namespace {

// The generator's modulus: table values stay from 0 to kBig - 1, and a draw is a value divided by
// kBig.
constexpr long kBig = 1000000000;
constexpr long kSeed = 161803398;

// The hint names the current record by bookmark and ID only when the set stands on a live record.
// The filter always goes along, so views can follow a changed filter.
void Notify(CRecordSet& set, CViewNC* sender, int code) {
    if (!sender || !sender->GetDocument()) return;
    CZelle hint;
    if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) {
        hint.bookmark = set.GetBookmark();
        hint.id = set.GetFieldValue("ID").AsInt();
    }
    hint.texts[HintText::Filter] = set.GetFilter();
    sender->GetDocument()->UpdateAllViews(sender, code, hint);
}

std::string TableOf(const CRecordSet& set) {
    return Bracket(set.TableName());
}

// Asks until the typed word equals the configured confirmation word; false only when the dialog is
// cancelled. The password is cleared each round, so a wrong entry is not offered again.
bool AskWord(CUserInteractionNC& port, CSettingsStoreNC& settings, CConfirmDialogModel& m,
             const std::string& wrong) {
    for (;;) {
        m.password.clear();
        if (!port.RunDialog(m)) return false;
        if (m.password == ConfirmationWord(settings)) return true;
        port.ShowMessage(wrong);
    }
}

// The part of the bulk deletions' texts about the backup and the confirmation word.
std::string BackupAndWordText(const std::string& word) {
    return "If the backup check box is marked then a backup file will be created. "
           "You will find the backup file as <name>Backup1.mdb (or 2,3 and so on) "
           "in the same folder where your original database <name>.mdb is located.\n\n"
           "Do you really want this now? To ensure your wish, you will get a password box. "
           "Use the password '" +
           word + "'.";
}

// True when no backup is wanted or the copy was made; the path of the copy is not kept.
bool MakeBackupIf(CUserInteractionNC& port, bool wanted, CDatabase& db) {
    std::string backup;
    return !wanted || MakeBackupCopy(port, db.Path(), backup);
}

// What a command shows of its set, kept to be put back when the user stops it.
struct CShownState {
    // The bookmark is kept only for a live record; without one, Restore goes to the first record
    // of a non-empty set.
    explicit CShownState(const CRecordSet& set) : filter(set.GetFilter()) {
        if (!set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) bookmark = set.GetBookmark();
    }
    // After a stop: the transaction rolled back, so the records are as they were.
    void Restore(CRecordSet& set) const {
        // Requeries only when the filter differs, so a stop that left the filter alone does not
        // read the keyset again.
        if (set.GetFilter() != filter) {
            set.SetFilter(filter);
            set.Requery();
        }
        if (bookmark && set.HasBookmark(*bookmark))
            set.SetBookmark(*bookmark);
        else if (set.GetRecordCount() > 0)
            set.MoveFirst();
    }
    std::string filter;
    std::optional<int64_t> bookmark;
};

} // namespace

// Returns a draw from 0 up to below 1. A negative seed, or the first call, builds the table from
// the seed and sets seed to 1, so later calls with that variable continue the sequence. A seed of
// 0 or more on a built table changes nothing.
double CSubtractiveRandomNC::Next(int& seed) {
    if (seed < 0 || !m_ready) {
        long mj = std::labs(kSeed - std::labs(static_cast<long>(seed)));
        mj %= kBig;
        m_table[55] = mj;
        long mk = 1;
        // 21 and 55 share no factor, so ii visits every index from 1 to 54 once. Index 0 of the
        // table is never used.
        for (int i = 1; i <= 54; ++i) {
            const int ii = (21 * i) % 55;
            m_table[static_cast<size_t>(ii)] = mk;
            mk = mj - mk;
            if (mk < 0) mk += kBig;
            mj = m_table[static_cast<size_t>(ii)];
        }
        // Four passes subtract from each entry the entry 31 places on (cyclically over 1..55),
        // spreading the seed through the whole table before the first draw.
        for (int k = 1; k <= 4; ++k)
            for (int i = 1; i <= 55; ++i) {
                m_table[static_cast<size_t>(i)] -= m_table[static_cast<size_t>(1 + (i + 30) % 55)];
                if (m_table[static_cast<size_t>(i)] < 0) m_table[static_cast<size_t>(i)] += kBig;
            }
        // m_next and m_nextp stay 31 apart, and each cycles from 1 to 55. The first draw is
        // therefore entry 1 minus entry 32, stored back in entry 1.
        m_next = 0;
        m_nextp = 31;
        seed = 1;
        m_ready = true;
    }
    if (++m_next == 56) m_next = 1;
    if (++m_nextp == 56) m_nextp = 1;
    long mj = m_table[static_cast<size_t>(m_next)] - m_table[static_cast<size_t>(m_nextp)];
    if (mj < 0) mj += kBig;
    m_table[static_cast<size_t>(m_next)] = mj;
    return static_cast<double>(mj) * (1.0 / static_cast<double>(kBig)); // as published: times 1/modulus
}

CRandomSelectDialogModel::CRandomSelectDialogModel() {
    title = "Random select";
    information = "\nThe function selects randomly as many records as indicated by the given number.\n\n"
                  "Please determine how many records you want to see with a 'true' selection item.";
    prompt = "Type in any positive number to set the number of selected records.";
}

// Sets or clears Selection on every record of the filter in one recorded run; the work reports no
// count. Only a stop restores the shown state; any other failure leaves the set as the run left
// it.
bool SelectRecordsCommand(const CCommandContextNC& ctx, CRecordSet& set, SelectionChange change) {
    auto& [port, settings, doc, sender] = ctx;
    if (!set.IsOpen()) return false;
    CDatabase& db = *set.Database();
    const CShownState shown(set);
    const std::string caption = change == SelectionChange::Select ? "Select records" : "Deselect records";
    const COutcomeNC outcome = RunRecorded(
        port, db, CRecordedRunNC(caption, set.TableName(), set.GetFilter()), [&](CRecordedWorkNC&) {
            SetFieldInFilter(port, set, "Selection",
                             {.value = change == SelectionChange::Select, .requery = true});
            return 0;
        });
    if (!outcome.IsDone()) {
        if (outcome.kind == OutcomeKind::Stopped) shown.Restore(set);
        return false;
    }
    Notify(set, sender, Notice::FilterChanged);
    return true;
}

bool ToggleSelectionCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    // Needs a live current record: on an empty set, at either end or on a deleted record, nothing
    // changes.
    if (!set.IsOpen() || set.IsBOF() || set.IsEOF() || set.IsDeleted()) return false;
    try {
        set.Edit();
        set.SetFieldValue("Selection", CVariant::FromBool(!set.GetFieldValue("Selection").AsBool()));
        set.Update();
    } catch (const CEngineError& e) {
        // Ends the edit that Edit began, so the set does not stay in edit mode after the failure.
        set.CancelUpdate();
        ctx.port.ShowMessage("Error 147956: Cannot update [" + set.TableName() +
                             "]\nDB-Error description:\n" + e.Description());
        return false;
    }
    CZelle hint;
    // Read after Update, so the hint names the record as stored.
    hint.id = static_cast<decltype(hint.id)>(set.GetFieldValue("ID").AsInt());
    hint.bookmark = set.GetBookmark();
    if (ctx.doc) ctx.doc->UpdateAllViews(ctx.sender, Notice::RecordChanged, hint);
    return true;
}

bool RandomSelectCommand(const CCommandContextNC& ctx, CRecordSet& set, CRandomSelectOptions options) {
    auto& [port, settings, doc, sender] = ctx;
    const bool fromList = options.fromList;
    int seed = options.seed;
    // The run first clears the marks of the filter's records and then reads the same filter again.
    // A filter on Selection would therefore draw from other records than the ones it cleared.
    if (set.GetFilter().find("[Selection]") != std::string::npos) {
        port.ShowMessage("The field 'Selection' is part of the filter expression.\n"
                         "Unfortunately it is impossible to set a random selection\n"
                         "when the selection field is involved.");
        return false;
    }
    const std::string section = StripBrackets(TableOf(set));
    CRandomSelectDialogModel m;
    // The last count used for this table, stored under the table's name without brackets.
    m.distance = std::to_string(settings.GetInt(section, "RandomSelect", 0));
    int n = 0;
    for (;;) {
        if (!port.RunDialog(m)) return false;
        CheckTypedValueRequest r;
        r.text = Trim(m.distance);
        r.iArt = ValueClass::INTEGER;
        r.lowerBound = 1;
        r.showMessages = false;
        // The count becomes an int: a larger number is refused, not cut.
        const bool positive = CheckTypedValue(port, r);
        // CheckTypedValue accepts integers from 1 up, whatever their size. ReadInteger then fails
        // on a number beyond an int, which is how the two messages are told apart.
        if (positive && ReadInteger(r.text, n) == NumberRead::Ok) break;
        port.ShowMessage(positive ? "The number is too large: at most " + std::to_string(INT32_MAX) +
                                        " records can be selected.\nPlease try again."
                                  : "The input is not a positive number.\nPlease try again.");
    }
    CWaitCursor wait(port);
    settings.WriteInt(section, "RandomSelect", n);
    // A zero seed is taken from the clock: at 10:20:30 it is -(10+20+30) = -60. A negative seed
    // makes Next build its table anew. A sum of 0 at midnight becomes -1, because 0 would not
    // rebuild a ready generator.
    if (seed == 0) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        seed = -(local.tm_hour + local.tm_min + local.tm_sec);
        if (seed == 0) seed = -1;
    }
    static CSubtractiveRandomNC generator; // the generator's state lives for the whole run
    CDatabase& db = *set.Database();
    const CShownState shown(set);
    const int64_t records = EstimatedRecords(db, set.TableName());
    int64_t among = 0; // the records of the filter the marks were drawn from
    // The old marks go and the new ones come in one transaction: never the one without the other.
    const COutcomeNC outcome = RunRecorded(
        port, db, CRecordedRunNC("Random select", set.TableName(), set.GetFilter()).Total(records + n),
        [&](CRecordedWorkNC& w) -> int64_t {
            // Clearing first means that a record marked earlier and not drawn this time ends up
            // unmarked.
            SetFieldInFilter(port, set, "Selection", {.value = false, .requery = true});
            std::vector<int64_t> keys;
            {
                // The keys are read in the set's filter and sort order, so offset k is the k-th
                // shown record. The same negative seed on unchanged records marks the same
                // records.
                std::string sql = "SELECT rowid FROM " + TableOf(set);
                if (!set.GetFilter().empty()) sql += " WHERE (" + set.GetFilter() + ")";
                if (!set.GetSort().empty())
                    sql += " ORDER BY " + KeysetSortText(set.GetFilter(), set.GetSort());
                CStatement st(db, sql);
                while (st.Step())
                    keys.push_back(st.ColumnInt(0));
            }
            const auto h = static_cast<int64_t>(keys.size());
            among = h;
            std::vector<bool> chosen(static_cast<size_t>(h), false);
            CStatement mark(db, "UPDATE " + TableOf(set) + " SET [Selection]=TRUE WHERE rowid=?1");
            int64_t done = 0;
            // Draws repeat until min(n, h) distinct offsets are marked, and a taken offset is
            // simply drawn again. With n = 5 and h = 3, all three records are marked; with h = 0,
            // nothing is drawn.
            while (done < std::min<int64_t>(n, h)) {
                const auto offset =
                    static_cast<int64_t>(std::trunc(generator.Next(seed) * static_cast<double>(h)));
                if (chosen[static_cast<size_t>(offset)]) continue;
                chosen[static_cast<size_t>(offset)] = true;
                mark.Reset();
                mark.BindInt(1, keys[static_cast<size_t>(offset)]);
                mark.Step();
                ++done;
                // The progress counts on from the estimated record count towards the total of
                // records + n set above. Only every 256th mark checks for a stop.
                if (done % 256 == 0) w.progress.StepOrStop(records + done);
            }
            return done;
        });
    // Any failure other than a stop reads the current record again with Move(0) instead of
    // restoring the position.
    if (!outcome.IsDone()) {
        if (outcome.kind == OutcomeKind::Stopped)
            shown.Restore(set);
        else
            set.Move(0);
        return false;
    }
    set.Move(0);
    // A run from the list also gets a count message; other runs tell the views ContentsCopied.
    Notify(set, sender, fromList ? Notice::RecordChanged : Notice::ContentsCopied);
    if (fromList)
        port.ShowMessage("Random select: " + GroupedCount(outcome.changed) + " of " +
                             CountText(among, "record", "records") + " marked",
                         "Random select");
    return true;
}

bool DeleteRecordCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    const bool workName = set.Kind() == DataSet::WorkNames;
    std::string name;
    // The name is read only from a live current record. Without one, name stays empty and no link
    // check is made.
    if (workName && set.GetRecordCount() > 0 && !set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) {
        name = set.GetFieldValue("Name").AsText();
        if (WorkNameIsLinked(*set.Database(), name)) {
            port.ShowMessage(kLinkedWorkNameMessage);
            return false;
        }
    }
    if (set.GetRecordCount() == 0) {
        port.ShowMessage("There is no record to be deleted.");
        return false;
    }
    // A set with a single record refuses the deletion, so this command never empties a set.
    if (set.GetRecordCount() == 1) {
        port.ShowMessage("The only record cannot be deleted.");
        return false;
    }
    if (port.Ask("Delete this record?\nThis cannot be undone.", "Delete record", Buttons::YesNo,
                 MessageIcon::Question) != Answer::Yes)
        return false;
    try {
        // Checked again where it counts: a record may have taken the name while the question was open.
        CTransaction tx(*set.Database(), TransactionKind::Immediate);
        if (workName && WorkNameIsLinked(*set.Database(), name)) {
            port.ShowMessage(kLinkedWorkNameMessage);
            return false;
        }
        set.Delete();
        tx.Commit();
    } catch (const CEngineError& e) {
        port.ShowMessage(e.Description());
        return false;
    }
    // The record after the deleted one becomes current, or the last record when the deleted one
    // was last.
    set.MoveNext();
    if (set.IsEOF()) set.MoveLast();
    Notify(set, sender, Notice::RecordsDeleted);
    return true;
}

bool DeleteAllShownCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    const bool workNames = set.Kind() == DataSet::WorkNames;
    // Checked before the password is asked and again inside the run, where a CRefusalNC ends the
    // run before any row is deleted.
    if (workNames && WorkNamesInFilterAreLinked(*set.Database(), set.GetFilter())) {
        port.ShowMessage(kLinkedWorkNameMessage);
        return false;
    }
    const std::string word = ConfirmationWord(settings);
    CConfirmDialogModel m;
    m.title = "Delete all records in the current filter";
    m.text = CountedQuestion("Delete all", set.GetRecordCount(), "shown record", "shown records") +
             "\n\nThe function deletes all records in the current filter.\n\n" + BackupAndWordText(word);
    m.helpTopic = "DeleteAllRecords.htm";
    if (!AskWord(port, settings, m, "Error: The password is wrong, please try again.")) return false;
    // Checked after the word is given. An empty filter is refused, so the DELETE below always runs
    // with a condition.
    if (set.GetFilter().empty()) {
        port.ShowMessage(
            "The filter criterion is empty.\nThis must be a mistake.\nYou don't want to delete all records!\n"
            "Please, set a filter and try again.");
        return false;
    }
    CWaitCursor wait(port);
    CDatabase& db = *set.Database();
    if (!MakeBackupIf(port, m.backup, db)) return false;
    const COutcomeNC outcome = RunRecorded(
        port, db, CRecordedRunNC("Delete all shown records", set.TableName(), set.GetFilter()),
        [&](CRecordedWorkNC&) -> int64_t {
            if (workNames && WorkNamesInFilterAreLinked(db, set.GetFilter()))
                throw CRefusalNC{kLinkedWorkNameMessage};
            // The count returned here is what outcome.changed reports in the closing message.
            return db.Execute("DELETE FROM " + TableOf(set) + " WHERE (" + set.GetFilter() + ")", true);
        });
    if (!outcome.IsDone()) return false;
    // The filter is cleared, so after the deletion the set shows the whole table.
    set.SetFilter("");
    set.Requery();
    // A Collections table left empty gets one record named unspecified, so that it is never empty.
    if (set.GetRecordCount() == 0 && set.TableName() == "Collections")
        AddUnspecifiedRecord(port, set, "unspecified");
    set.MoveFirst();
    settings.WriteText("FilterCriterion", "FilterCollectionsKindOf", "FilterNoCollections");
    settings.WriteText("FilterCriterion", "FilterNoCollections", "");
    Notify(set, sender, Notice::RecordsDeleted);
    port.ShowMessage(DoneText(outcome.changed, "record was deleted", "records were deleted"), m.title,
                     MessageIcon::Information);
    return true;
}

bool DeleteDuplicatesCommand(const CCommandContextNC& ctx, CRecordSet& set) {
    auto& [port, settings, doc, sender] = ctx;
    if (set.Kind() != DataSet::Collections) {
        // Work names are unique; the walk below reads Collections and must never run on another filter.
        port.ShowMessage("No duplicates found!");
        return false;
    }
    const std::string word = ConfirmationWord(settings);
    CConfirmDialogModel info;
    info.title = "Delete all duplicates in the current filter";
    info.text = FilterRecordsLine(set.GetRecordCount(), "searched for duplicates") +
                "\n\n"
                "The function deletes all duplicates in the current filter.\n"
                "A duplicate of a record is a record with the same triple of the fields:\n"
                "(Species name, Latitude, Longitude)\n" +
                BackupAndWordText(word);
    // The first dialog only informs and offers the backup. The second asks for the word without a
    // backup box, so info.backup alone decides the copy.
    info.askPassword = false;
    if (!port.RunDialog(info)) return false;
    CConfirmDialogModel pass;
    pass.title = "Delete all duplicates";
    pass.text = "Do you really want to delete all the duplicates?";
    pass.prompt = "Your password, please";
    pass.offerBackup = false;
    if (!AskWord(port, settings, pass,
                 "Error: The password is wrong. It must be >" + word + "<. Please, try again!"))
        return false;
    CDatabase& db = *set.Database();
    if (!MakeBackupIf(port, info.backup, db)) return false;
    // Equal names must be neighbours for the walk below: the column's own order ignores case and
    // would put "abrus" between two "Abrus".
    const std::string sort = "[SpeciesName] COLLATE BINARY,[Latitude],[Longitude]";
    std::string sql = "SELECT rowid,[SpeciesName],[Latitude],[Longitude] FROM [Collections]";
    if (!set.GetFilter().empty()) sql += " WHERE (" + set.GetFilter() + ")";
    sql += " ORDER BY " + KeysetSortText(set.GetFilter(), sort);
    CWaitCursor wait(port);
    int64_t deleted = 0, walked = 0;
    bool any = false;
    const COutcomeNC outcome =
        RunRecorded(port, db,
                    CRecordedRunNC("Delete all duplicates", set.TableName(), set.GetFilter())
                        .Total(EstimatedRecords(db, "Collections")),
                    [&](CRecordedWorkNC& w) {
                        CStatement walk(db, sql);
                        CStatement del(db, "DELETE FROM [Collections] WHERE rowid=?1");
                        std::string prevName;
                        double prevLat = 0, prevLon = 0;
                        bool first = true;
                        while (walk.Step()) {
                            any = true;
                            std::string name = walk.ColumnText(1);
                            const double lat = walk.ColumnDouble(2), lon = walk.ColumnDouble(3);
                            // Compared with the record just before, whether that one stays or goes.
                            if (!first && name == prevName && std::fabs(lat - prevLat) <= 0.00001 &&
                                std::fabs(lon - prevLon) <= 0.00001) {
                                // Each row is compared with the row before it, whether that row
                                // was kept or deleted. Under one name and longitude, latitudes
                                // 1.0, 1.000008 and 1.000016 delete the second and third rows,
                                // although the third is 0.000016 from the kept one.
                                del.Reset();
                                del.BindInt(1, walk.ColumnInt(0));
                                del.Step();
                                ++deleted;
                            }
                            prevName = std::move(name);
                            prevLat = lat;
                            prevLon = lon;
                            first = false;
                            // The progress counts rows walked against the estimate for the whole
                            // Collections table. Every 256th row checks for a stop.
                            if (++walked % 256 == 0) w.progress.StepOrStop(walked);
                        }
                        return deleted;
                    });
    if (!outcome.IsDone()) return false;
    // any tells an empty filter apart from one without duplicates; both return false without a
    // requery.
    if (!any) {
        port.ShowMessage("There is no record in the current filter!\n");
        return false;
    }
    if (deleted == 0) {
        port.ShowMessage("No duplicates found!");
        return false;
    }
    // Requery drops the deleted rows from the keyset before the first record is shown.
    set.Requery();
    set.MoveFirst();
    Notify(set, sender, Notice::RecordsDeleted);
    port.ShowMessage(DoneText(deleted, "duplicate was deleted", "duplicates were deleted"),
                     "Delete all duplicates", MessageIcon::Information);
    return true;
}

} // namespace nc
