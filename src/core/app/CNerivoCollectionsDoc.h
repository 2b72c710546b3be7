#pragma once
// The document of a group of data views: the record sets of the current
// database (opened when the first view needs them), the flags of unsaved form
// edits, and the views, which it tells about each other's changes.
#include "core/app/CViewNC.h"
#include "core/db/CCollectionsSet.h"
#include "core/db/CWorkNamesSetNC.h"
#include "core/engine/CDatabase.h"

#include <string>
#include <vector>

namespace nc {

class CUserInteractionNC;

class CNerivoCollectionsDoc {
public:
    CNerivoCollectionsDoc() = default;
    ~CNerivoCollectionsDoc();
    CNerivoCollectionsDoc(const CNerivoCollectionsDoc&) = delete;
    CNerivoCollectionsDoc& operator=(const CNerivoCollectionsDoc&) = delete;

    void AddView(CViewNC* view);
    void RemoveView(CViewNC* view);
    const std::vector<CViewNC*>& Views() const { return m_views; }
    // Tells every view but the sender; the list is copied, so views may come and go meanwhile.
    void UpdateAllViews(CViewNC* sender, int code, const CZelle& hint);

    // The database the sets work on: opened on path when first needed (raises CEngineError).
    CDatabase& Database(const std::string& path);
    CDatabase& Database() { return m_db; }
    // The sets, opened with their default SQL (and present filter and sort) when first asked for.
    CCollectionsSet& CollectionsSet(const std::string& path);
    CWorkNamesSetNC& WorkNamesSet(const std::string& path);
    CCollectionsSet& Collections() { return m_collections; }
    CWorkNamesSetNC& WorkNames() { return m_workNames; }
    // The Collections form's pick list of work names: a set of its own, so that its filter and
    // position never disturb the Work names views.
    CWorkNamesSetNC& PickList() { return m_pickList; }
    // Closes the sets and the connection now, not when the last window has gone: a file
    // about to be moved must have no connection left.
    void CloseDatabase();

    bool m_collectionsChanged = false;
    bool m_workNamesChanged = false;

    // True (after telling the user and showing the form) while a form holds an edit
    // that is neither saved nor undone.
    bool HasUnsavedChanges(CUserInteractionNC& port);
    // Before the windows of the document close: each form that holds an open edit is shown and
    // asks Save, Discard or Cancel. True when the windows may close: every edit was saved or
    // discarded. A refused save (its message shown) and Cancel keep the edit and answer false.
    bool SaveOrDiscardEdits(CUserInteractionNC& port);

private:
    CDatabase m_db;
    CCollectionsSet m_collections;
    CWorkNamesSetNC m_workNames;
    CWorkNamesSetNC m_pickList;
    std::vector<CViewNC*> m_views;
};

} // namespace nc
