/*
 * Record navigation and work-name renaming for the record views. MoveBy moves a record set and
 * hands back the new bookmark. JumpByDistance builds on it with a distance kept per data-set
 * section in the settings, and tells the document's views where the set landed. The two work-name
 * routines change SpeciesName in Collections: CarryWorkNameToCollections does it with one UPDATE
 * statement, and ReplaceWorkNameInCollections edits record by record inside a recorded run.
 */
#include "core/app/RecordRoutinesNC.h"
#include "core/history/RecordedRunNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/db/CCollectionsSet.h"
#include "core/db/CForwardSet.h"
#include "core/db/CProgressNC.h"
#include "core/db/NumberConversions.h"
#include "core/db/RecordSetTermsNC.h"
#include "core/db/TextFunctions.h"
#include "core/engine/CEngineError.h"
#include "core/engine/CStatement.h"
#include "core/port/CountTextNC.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace nc {

bool MoveBy(CUserInteractionNC& port, int n, CNerivoCollectionsDoc& doc, CRecordSet& set, int64_t& bookmark) {
    // Refused before any move so pending form edits are not left on a record the view moves away
    // from; an empty set has no record to land on.
    if (doc.HasUnsavedChanges(port)) return false;
    if (set.GetRecordCount() == 0) return false;
    // INT_MIN and INT_MAX serve as end markers, so a relative move of exactly those amounts
    // becomes a move to the first or last record.
    if (n == MoveToFirst) {
        set.MoveFirst();
    } else if (n == MoveToLast) {
        set.MoveLast();
    } else {
        set.Move(n);
        // Overshooting is held at the nearest end: from record 5 of 10, Move(20) passes EOF and
        // lands on the last record, and Move(-20) lands on the first.
        if (set.IsEOF()) set.MoveLast();
        if (set.IsBOF()) set.MoveFirst();
    }
    bookmark = set.GetBookmark();
    return true;
}

bool JumpByDistance(const CCommandContextNC& ctx, JumpKind kind, CRecordSet& set, int64_t& bookmark) {
    auto& [port, settings, docPtr, sender] = ctx;
    if (!docPtr) return false;
    CNerivoCollectionsDoc& doc = *docPtr;
    const bool ask = kind == JumpKind::Ask;
    // The jump distance is stored per data-set class name; a set kind that has no names uses an
    // empty section.
    const CDataSetNames* names = DataTableNames(set.Kind());
    const std::string section = names ? names->className : "";
    int distance = settings.GetInt(section, "Jump", 0);
    if (ask) {
        CJumpDialogModel model;
        model.distance = std::to_string(distance);
        if (!port.RunDialog(model)) return false;
        // Not a number jumps by 0; a number beyond the int the distance is stored in is refused.
        const NumberRead read = ReadInteger(Trim(model.distance), distance);
        if (read == NumberRead::OutOfRange) {
            port.ShowMessage("The distance " + Trim(model.distance) + " is too large.\nType a number from " +
                             std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX) + ".");
            return false;
        }
        if (read == NumberRead::NoNumber) distance = 0;
        // Only the asked jump writes the distance back, so a Repeat jump reuses the distance typed
        // last.
        settings.WriteInt(section, "Jump", distance);
    }
    if (!MoveBy(port, distance, doc, set, bookmark)) return false;
    CZelle hint;
    // The hint names the record the set landed on by its ID and bookmark, and carries the set code
    // as its first text.
    hint.id = set.GetFieldValue("ID").AsInt();
    hint.bookmark = bookmark;
    hint.texts[0] = std::to_string(SetCode(port, section));
    doc.UpdateAllViews(sender, -9, hint);
    return true;
}

int64_t CarryWorkNameToCollections(CDatabase& db, const std::string& oldName, const std::string& newName) {
    // The inequality is forced to binary comparison, so rows that already hold newName byte for
    // byte are left out of the update and of the count, while a row that differs only in letter
    // case is still changed.
    CStatement follow(db, "UPDATE [Collections] SET [SpeciesName]=?1 WHERE [SpeciesName]=?2 AND "
                          "[SpeciesName]<>?1 COLLATE BINARY");
    follow.BindText(1, newName);
    follow.BindText(2, oldName);
    follow.Step();
    // Read right after the single Step, so it reports the rows this UPDATE changed.
    return db.RecordsAffected();
}

bool ReplaceWorkNameInCollections(CUserInteractionNC& port, CDatabase& db, int setCode, std::string& oldName,
                                  std::string& newName, bool quiet) {
    // Only the work-names set code is handled; any other code shows the message and changes
    // nothing.
    if (setCode != SetCodeWorkNames) {
        port.ShowMessage("Error 730005: Something to do!");
        return false;
    }
    if (!quiet) {
        CErsetzenDialogModel model;
        CForwardSet names;
        // The dialog's two lists come from WorkNames in name order, with empty names left out.
        names.Open(db, "SELECT [Name] FROM [WorkNames] ORDER BY [Name]");
        for (; !names.IsEOF(); names.MoveNext()) {
            std::string n = names.GetFieldValue(0).AsText();
            if (!n.empty()) model.names.push_back(std::move(n));
        }
        // A name that is not in the list preselects the first entry, or -1 when the list is empty.
        auto indexOf = [&](const std::string& n) {
            auto it = std::find(model.names.begin(), model.names.end(), n);
            return it == model.names.end() ? (model.names.empty() ? -1 : 0)
                                           : static_cast<int>(it - model.names.begin());
        };
        model.oldIndex = indexOf(oldName);
        model.newIndex = indexOf(newName);
        if (!port.RunDialog(model)) return false;
        // An index outside the list, such as -1 when there are no names, turns into an empty name.
        auto at = [&](int i) {
            return i >= 0 && i < static_cast<int>(model.names.size()) ? model.names[static_cast<size_t>(i)]
                                                                      : "";
        };
        oldName = at(model.oldIndex);
        newName = at(model.newIndex);
    }
    CWaitCursor wait(port);
    // Checked after the dialog so that quiet calls and asked calls both refuse equal names; a
    // difference in letter case alone passes, since std::string comparison is exact.
    if (oldName == newName) {
        port.ShowMessage("There is nothing to do!\nThe names must be different.");
        return false;
    }
    CCollectionsSet parallel;
    // The filter is set before the run, so the recorded run stores the same filter that the set
    // later opens with.
    parallel.SetFilter("[SpeciesName]=" + QuoteSql(oldName));
    // Nothing is renamed unless everything is: the run rolls back on failure or Stop.
    const COutcomeNC outcome =
        RunRecorded(port, db, CRecordedRunNC("Replace work name", "Collections", parallel.GetFilter()),
                    [&](CRecordedWorkNC& w) {
                        parallel.Open(db);
                        // The count is the records read by the engine: the renaming itself adds to it through
                        // the handler.
                        int64_t done = 0;
                        for (; !parallel.IsEOF(); parallel.MoveNext()) {
                            parallel.Edit();
                            parallel.m_SpeciesName = newName;
                            parallel.Update();
                            // Gives Stop a chance every 64 records, passing 0 as the position.
                            if (++done % 64 == 0) w.progress.StepOrStop(0);
                        }
                        return done;
                    });
    // A run that is declined, stopped or failed ends here without a message from this routine.
    if (!outcome.IsDone()) return false;
    if (!quiet)
        port.ShowMessage(
            "Replace work name: " + CountText(outcome.changed, "record now reads", "records now read") +
                " \"" + newName + "\" in place of \"" + oldName + "\".",
            "Replace work name");
    return true;
}

} // namespace nc
