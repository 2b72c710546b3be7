#include "core/views/SelectionDeletionNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/db/BackupCopies.h"
#include "core/db/CEngineError.h"
#include "core/db/CRecordSet.h"
#include "core/db/CStatement.h"
#include "core/db/TableDefinitions.h"
#include "core/db/TextFunctions.h"
#include "core/filter/FilterFunctionsNC.h"
#include "core/filter/RechenFunktionen.h"
#include "core/views/RecordViewRulesNC.h"

#include <cmath>
#include <ctime>
#include <vector>

namespace nc {

namespace {

constexpr long kBig = 1000000000;
constexpr long kSeed = 161803398;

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

bool MakeBackupIf(CUserInteractionNC& port, bool wanted, CDatabase& db) {
    std::string backup;
    return !wanted || MakeBackupCopy(port, db.Path(), backup);
}

} // namespace

double CSubtractiveRandomNC::Next(int& seed) {
    if (seed < 0 || !m_ready) {
        long mj = std::labs(kSeed - std::labs(static_cast<long>(seed)));
        mj %= kBig;
        m_table[55] = mj;
        long mk = 1;
        for (int i = 1; i <= 54; ++i) {
            const int ii = (21 * i) % 55;
            m_table[static_cast<size_t>(ii)] = mk;
            mk = mj - mk;
            if (mk < 0) mk += kBig;
            mj = m_table[static_cast<size_t>(ii)];
        }
        for (int k = 1; k <= 4; ++k)
            for (int i = 1; i <= 55; ++i) {
                m_table[static_cast<size_t>(i)] -= m_table[static_cast<size_t>(1 + (i + 30) % 55)];
                if (m_table[static_cast<size_t>(i)] < 0) m_table[static_cast<size_t>(i)] += kBig;
            }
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

std::string ConfirmationWord(CSettingsStoreNC& settings) {
    return settings.GetText("Confirmation", "Word", "Efface");
}

CRandomSelectDialogModel::CRandomSelectDialogModel() {
    title = "Random select";
    information = "\nThe function selects randomly as many records as indicated by the given number.\n\n"
                  "Please determine how many records you want to see with a 'true' selection item.";
    prompt = "Type in any positive number to set the number of selected records.";
}

bool SelectRecordsCommand(CUserInteractionNC& port, CRecordSet& set, bool value, CViewNC* sender) {
    SetFieldInFilter(port, value, set, "Selection", true);
    Notify(set, sender, Notice::FilterChanged);
    return true;
}

bool RandomSelectCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                         CViewNC* sender, bool fromList, int seed) {
    if (set.GetFilter().find("[Selection]") != std::string::npos) {
        port.ShowMessage("The field 'Selection' is part of the filter expression.\n"
                         "Unfortunately it is impossible to set a random selection\n"
                         "when the selection field is involved.");
        return false;
    }
    const std::string section = StripBrackets(TableOf(set));
    CRandomSelectDialogModel m;
    m.distance = std::to_string(settings.GetInt(section, "RandomSelect", 0));
    int n = 0;
    for (;;) {
        if (!port.RunDialog(m)) return false;
        CheckTypedValueRequest r;
        r.text = Trim(m.distance);
        r.iArt = ValueClass::INTEGER;
        r.lowerBound = 1;
        r.showMessages = false;
        if (CheckTypedValue(port, r)) {
            n = std::atoi(r.text.c_str());
            break;
        }
        port.ShowMessage("The input is not a positive number.\nPlease try again.");
    }
    CWaitCursor wait(port);
    SetFieldInFilter(port, false, set, "Selection", true);
    settings.WriteInt(section, "RandomSelect", n);
    CDatabase& db = *set.Database();
    std::vector<int64_t> keys;
    {
        std::string sql = "SELECT rowid FROM " + TableOf(set);
        if (!set.GetFilter().empty()) sql += " WHERE (" + set.GetFilter() + ")";
        if (!set.GetSort().empty()) sql += " ORDER BY " + KeysetSortText(set.GetFilter(), set.GetSort());
        CStatement st(db, sql);
        while (st.Step())
            keys.push_back(st.ColumnInt(0));
    }
    const auto h = static_cast<int64_t>(keys.size());
    if (seed == 0) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        seed = -(local.tm_hour + local.tm_min + local.tm_sec);
        if (seed == 0) seed = -1;
    }
    static CSubtractiveRandomNC generator; // the generator's state lives for the whole run
    std::vector<bool> chosen(static_cast<size_t>(h), false);
    {
        CTransaction tx(db);
        CStatement mark(db, "UPDATE " + TableOf(set) + " SET [Selection]=TRUE WHERE rowid=?1");
        for (int64_t done = 0; done < std::min<int64_t>(n, h);) {
            const auto offset =
                static_cast<int64_t>(std::trunc(generator.Next(seed) * static_cast<double>(h)));
            if (chosen[static_cast<size_t>(offset)]) continue;
            chosen[static_cast<size_t>(offset)] = true;
            mark.Reset();
            mark.BindInt(1, keys[static_cast<size_t>(offset)]);
            mark.Step();
            ++done;
        }
        tx.Commit();
    }
    set.Move(0);
    Notify(set, sender, fromList ? Notice::RecordChanged : Notice::ContentsCopied);
    if (fromList) port.ShowMessage("Done");
    return true;
}

bool DeleteRecordCommand(CUserInteractionNC& port, CRecordSet& set, CViewNC* sender) {
    if (set.GetRecordCount() == 0) {
        port.ShowMessage("There is no record to be deleted.");
        return false;
    }
    if (set.GetRecordCount() == 1) {
        port.ShowMessage("The only record cannot be deleted.");
        return false;
    }
    if (port.Ask("Are you sure to delete the current record?\nThere isn't an undo-action for this.",
                 "Delete record", Buttons::YesNo, MessageIcon::Question) != Answer::Yes)
        return false;
    try {
        set.Delete();
    } catch (const CEngineError& e) {
        port.ShowMessage(e.Description());
        return false;
    }
    set.MoveNext();
    if (set.IsEOF()) set.MoveLast();
    Notify(set, sender, Notice::RecordsDeleted);
    return true;
}

bool DeleteAllShownCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                           CViewNC* sender) {
    const std::string word = ConfirmationWord(settings);
    CConfirmDialogModel m;
    m.title = "Delete all records in the current filter";
    m.text = "The function deletes all records in the current filter.\n\n" + BackupAndWordText(word);
    m.helpTopic = "DeleteAllRecords.htm";
    if (!AskWord(port, settings, m, "Error: The password is wrong, please try again.")) return false;
    if (set.GetFilter().empty()) {
        port.ShowMessage(
            "The filter criterion is empty.\nThis must be a mistake.\nYou don't want to delete all records!\n"
            "Please, set a filter and try again.");
        return false;
    }
    CWaitCursor wait(port);
    CDatabase& db = *set.Database();
    if (!MakeBackupIf(port, m.backup, db)) return false;
    try {
        db.Execute("DELETE FROM " + TableOf(set) + " WHERE (" + set.GetFilter() + ")", true);
    } catch (const CEngineError& e) {
        port.ShowMessage(e.Description());
        return false;
    }
    set.SetFilter("");
    set.Requery();
    if (set.GetRecordCount() == 0 && set.TableName() == "Collections")
        AddUnspecifiedRecord(port, set, "unspecified");
    set.MoveFirst();
    settings.WriteText("FilterCriterion", "FilterCollectionsKindOf", "FilterNoCollections");
    settings.WriteText("FilterCriterion", "FilterNoCollections", "");
    Notify(set, sender, Notice::RecordsDeleted);
    port.ShowMessage("Done");
    return true;
}

bool DeleteDuplicatesCommand(CUserInteractionNC& port, CSettingsStoreNC& settings, CRecordSet& set,
                             CViewNC* sender) {
    const std::string word = ConfirmationWord(settings);
    CConfirmDialogModel info;
    info.title = "Delete all duplikates in the current filter";
    info.text = "The function deletes all dublicates in the current filter.\n"
                "A duplicate of a record is a record with the same triple of the fields:\n"
                "(Species name, Latitude, Longitude)\n" +
                BackupAndWordText(word);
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
    const std::string sort = "[SpeciesName],[Latitude],[Longitude]";
    std::string sql = "SELECT rowid,[SpeciesName],[Latitude],[Longitude] FROM [Collections]";
    if (!set.GetFilter().empty()) sql += " WHERE (" + set.GetFilter() + ")";
    sql += " ORDER BY " + KeysetSortText(set.GetFilter(), sort);
    CWaitCursor wait(port);
    int64_t deleted = 0;
    bool any = false;
    try {
        CTransaction tx(db);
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
                del.Reset();
                del.BindInt(1, walk.ColumnInt(0));
                del.Step();
                ++deleted;
            }
            prevName = std::move(name);
            prevLat = lat;
            prevLon = lon;
            first = false;
        }
        walk = CStatement();
        tx.Commit();
    } catch (const CEngineError& e) {
        port.ShowMessage(e.Description());
        return false;
    }
    if (!any) {
        port.ShowMessage("There is no record in the current filter!\n");
        return false;
    }
    if (deleted == 0) {
        port.ShowMessage("No duplicates found!");
        return false;
    }
    set.Requery();
    set.MoveFirst();
    Notify(set, sender, Notice::RecordsDeleted);
    port.ShowMessage("Done");
    return true;
}

} // namespace nc
