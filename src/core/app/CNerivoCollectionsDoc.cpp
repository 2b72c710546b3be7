/*
 * Holds the connection and record sets of one document and opens them lazily when a view first
 * asks. It also keeps the list of registered views with back-pointers to itself. Views join
 * through AddView and receive each other's notices through UpdateAllViews. Before the windows
 * close, the unsaved-edit flags let HasUnsavedChanges and SaveOrDiscardEdits bring the owning form
 * forward. The destructor unlinks the views before it closes the database.
 */
#include "core/app/CNerivoCollectionsDoc.h"

#include "core/port/CUserInteractionNC.h"

#include <algorithm>

namespace nc {

CNerivoCollectionsDoc::~CNerivoCollectionsDoc() {
    // Views that outlive the document see null from GetDocument instead of a dangling pointer.
    for (auto* v : m_views)
        v->m_document = nullptr;
    CloseDatabase();
}

void CNerivoCollectionsDoc::CloseDatabase() {
    // The sets are closed before the connection they read through.
    m_collections.Close();
    m_workNames.Close();
    m_pickList.Close();
    m_db.Close();
}

void CNerivoCollectionsDoc::AddView(CViewNC* view) {
    // Adding a view twice keeps a single entry, but the view is still pointed at this document.
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
    view->m_document = this;
}

void CNerivoCollectionsDoc::RemoveView(CViewNC* view) {
    std::erase(m_views, view);
    // The back-pointer is cleared only if it names this document, so a view already moved to
    // another document keeps that link.
    if (view->m_document == this) view->m_document = nullptr;
}

void CNerivoCollectionsDoc::UpdateAllViews(CViewNC* sender, int code, const CZelle& hint) {
    const std::vector<CViewNC*> views = m_views;
    for (auto* v : views)
        if (v != sender && std::find(m_views.begin(), m_views.end(), v) != m_views.end())
            v->OnUpdate(sender, code, hint);
}

CDatabase& CNerivoCollectionsDoc::Database(const std::string& path) {
    // The path is used only while the database is closed; a later call with another path returns
    // the connection already open.
    if (!m_db.IsOpen()) m_db.Open(path);
    return m_db;
}

CCollectionsSet& CNerivoCollectionsDoc::CollectionsSet(const std::string& path) {
    // The windows show the first rows at once and read the rest of a large keyset as needed.
    if (!m_collections.IsOpen()) {
        // Reading in pieces is set before Open so that the first open already uses it.
        m_collections.SetReadInPieces(true);
        m_collections.Open(Database(path));
    }
    return m_collections;
}

CWorkNamesSetNC& CNerivoCollectionsDoc::WorkNamesSet(const std::string& path) {
    if (!m_workNames.IsOpen()) {
        m_workNames.SetReadInPieces(true);
        // A sort set before opening is kept; the default sort applies only when none has been set.
        if (m_workNames.GetSort().empty()) m_workNames.SetSort(kWorkNamesDefaultSort);
        m_workNames.Open(Database(path));
    }
    return m_workNames;
}

bool CNerivoCollectionsDoc::HasUnsavedChanges(CUserInteractionNC& port) {
    std::string table;
    ViewKind form = ViewKind::CollectionsForm;
    // Collections is checked first; when both flags are set, only the Collections form is reported
    // and shown.
    if (m_collectionsChanged) {
        table = "[Collections]";
    } else if (m_workNamesChanged) {
        table = "[WorkNames]";
        form = ViewKind::WorkNamesForm;
    } else {
        return false;
    }
    port.ShowMessage("Data changes of " + table + " arn't saved or rejected!");
    // Every view of the matching form kind is brought forward, iterating over a copy of the list.
    for (auto* v : std::vector<CViewNC*>(m_views))
        if (v->Kind() == form) v->ActivateFrame();
    return true;
}

bool CNerivoCollectionsDoc::SaveOrDiscardEdits(CUserInteractionNC& port) {
    struct Edit {
        bool CNerivoCollectionsDoc::*flag;
        ViewKind form;
        const char* name;
    };
    // A table of member pointers lets one loop handle both flags the same way, Collections first,
    // then Work names.
    static constexpr Edit kEdits[] = {
        {&CNerivoCollectionsDoc::m_collectionsChanged, ViewKind::CollectionsForm, "Collections"},
        {&CNerivoCollectionsDoc::m_workNamesChanged, ViewKind::WorkNamesForm, "Work names"},
    };
    for (const Edit& e : kEdits) {
        if (!(this->*e.flag)) continue;
        CViewNC* form = nullptr;
        for (CViewNC* v : m_views)
            if (v->Kind() == e.form) form = v;
        if (!form) { // the form has gone: nothing holds the edit any more
            this->*e.flag = false;
            continue;
        }
        form->ActivateFrame();
        const Answer a = port.Ask(std::string("The record shown in the ") + e.name +
                                      " form has changes that are not saved.\n"
                                      "Save them, discard them, or cancel and go on editing?",
                                  "Unsaved changes", Buttons::SaveDiscardCancel, MessageIcon::Warning);
        if (a == Answer::Save) {
            // A refused save returns at once with its flag still set, so a later call asks again.
            // The Work names form is then not asked at all.
            if (!form->SaveEdit()) return false;
        } else if (a == Answer::Discard) {
            form->DiscardEdit();
        } else {
            return false;
        }
        // The flag is cleared only after the edit was saved or discarded.
        this->*e.flag = false;
    }
    return true;
}

} // namespace nc
