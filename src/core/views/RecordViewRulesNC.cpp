/*
 * Keeps the work-name and record rules that the record views share, all through statements on the
 * set's database. A pick-list work name is found and flagged, or inserted, and links from
 * Collections to a work name are probed with LIMIT 1 queries. ReadCurrentRecord drives the private
 * ReadError helper in a loop: a record deleted elsewhere is replaced by a live neighbour until one
 * reads, and the document's other views are told once at the end. AddUnspecifiedRecord calls
 * EnsurePicklistWorkName before writing, so the species name it stores already exists among the
 * work names.
 */
#include "core/views/RecordViewRulesNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/db/CBoundRecordSet.h"
#include "core/db/CRecordSet.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/port/CUserInteractionNC.h"

namespace nc {

bool EnsurePicklistWorkName(CDatabase& db, const std::string& name) {
    CStatement find(db, "SELECT [ID] FROM [WorkNames] WHERE [Name]=?1");
    find.BindText(1, name);
    if (find.Step()) {
        const int64_t id = find.ColumnInt(0);
        // The SELECT is reset before the UPDATE runs on the same table, so it is no longer
        // mid-step while the row is written. The result is false even when the flag was already
        // set.
        find.Reset();
        CStatement set(db, "UPDATE [WorkNames] SET [PicklistSpecies]=TRUE WHERE [ID]=?1");
        set.BindInt(1, id);
        set.Step();
        return false;
    }
    find.Reset();
    CStatement add(db, "INSERT INTO [WorkNames]([Name],[PicklistSpecies]) VALUES (?1,TRUE)");
    add.BindText(1, name);
    add.Step();
    return true;
}

bool WorkNameIsLinked(CDatabase& db, const std::string& name) {
    CStatement find(db, "SELECT 1 FROM [Collections] WHERE [SpeciesName]=?1 LIMIT 1");
    find.BindText(1, name);
    return find.Step();
}

bool WorkNamesInFilterAreLinked(CDatabase& db, const std::string& filter) {
    // An empty filter becomes "1" so the WHERE stays valid. A filter is bracketed so that an OR
    // inside it cannot escape the AND that follows.
    CStatement find(db, "SELECT 1 FROM [WorkNames] WHERE " + (filter.empty() ? "1" : "(" + filter + ")") +
                            " AND [Name] IN (SELECT [SpeciesName] FROM [Collections]) LIMIT 1");
    return find.Step();
}

namespace {

// Reads the current record afresh; the engine's error number, 0 when it was read.
int ReadError(CRecordSet& set, std::string& description) {
    // Move(0) reads the current record again without moving. A bound set keeps the load error it
    // met; other sets show an error only when a field is read, hence the read of field 0.
    set.Move(0);
    if (auto* bound = dynamic_cast<CBoundRecordSet*>(&set)) {
        description = bound->LoadErrorText();
        return bound->LoadErrorNumber();
    }
    try {
        set.GetFieldValue(0);
        return 0;
    } catch (const CEngineError& e) {
        description = e.Description();
        return e.Number();
    }
}

} // namespace

std::string BusyMessage(const std::string& description) {
    return "Error 063110: The database is busy: another program is writing to it.\n"
           "The record cannot be read now: the form stays read-only\n"
           "until the record is read again (Undo, Ctrl U, or a move).\nDB-Error description:\n" +
           description;
}

RecordRead ReadCurrentRecord(CUserInteractionNC& port, CRecordSet& set, CNerivoCollectionsDoc* doc,
                             CViewNC* sender) {
    bool skipped = false;
    try {
        while (set.IsOpen() && !set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) {
            std::string description;
            const int error = ReadError(set, description);
            if (error == 0) break;
            if (error != EngineErrorNo::RecordDeleted) {
                port.ShowMessage(BusyMessage(description));
                return RecordRead::Busy;
            }
            // Several deleted records in a row give one message: the loop reads the new current
            // record again, and skipped stays true.
            if (!skipped)
                port.ShowMessage("Error 063111: The record has been deleted by another program.\n"
                                 "The next record is shown.");
            skipped = true;
            const int64_t at = set.KeysetIndex();
            int64_t next = 0;
            // Finds the key of the first live record after the gone one, else before it. A next of
            // 0 counts as none found, and then the set stays where Requery leaves it.
            for (int64_t i = at + 1; set.EnsureKeys(i) && next == 0; ++i)
                if (!set.KeyDeleted(i)) next = set.KeyAt(i);
            for (int64_t i = at - 1; i >= 0 && next == 0; --i)
                if (!set.KeyDeleted(i)) next = set.KeyAt(i);
            set.Requery(); // the gone record leaves the keyset
            if (set.HasBookmark(next)) set.SetBookmark(next);
        }
    } catch (const CEngineError& e) {
        port.ShowMessage(BusyMessage(e.Description())); // the keyset could not be read again
        return RecordRead::Busy;
    }
    if (!skipped) return RecordRead::Read;
    if (doc) {
        CZelle hint;
        if (!set.IsBOF() && !set.IsEOF()) {
            hint.bookmark = set.GetBookmark();
            // A failed ID read leaves the hint with the bookmark only.
            try {
                hint.id = set.GetFieldValue("ID").AsInt();
            } catch (const CEngineError&) {
            }
        }
        doc->UpdateAllViews(sender, Notice::RecordsDeleted, hint);
    }
    return RecordRead::Skipped;
}

void AddUnspecifiedRecord(CUserInteractionNC&, CRecordSet& set, const std::string& speciesName) {
    EnsurePicklistWorkName(*set.Database(), speciesName);
    set.AddNew();
    set.SetFieldValueText("SpeciesName", speciesName);
    set.Update();
    set.SetBookmark(set.GetLastModifiedBookmark());
}

} // namespace nc
