#include "core/app/CNerivoCollectionsDoc.h"

#include "core/port/CUserInteractionNC.h"

#include <algorithm>

namespace nc {

CNerivoCollectionsDoc::~CNerivoCollectionsDoc() {
    for (auto* v : m_views)
        v->m_document = nullptr;
    CloseDatabase();
}

void CNerivoCollectionsDoc::CloseDatabase() {
    m_collections.Close();
    m_workNames.Close();
    m_pickList.Close();
    m_db.Close();
}

void CNerivoCollectionsDoc::AddView(CViewNC* view) {
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
    view->m_document = this;
}

void CNerivoCollectionsDoc::RemoveView(CViewNC* view) {
    std::erase(m_views, view);
    if (view->m_document == this) view->m_document = nullptr;
}

void CNerivoCollectionsDoc::UpdateAllViews(CViewNC* sender, int code, const CZelle& hint) {
    const std::vector<CViewNC*> views = m_views;
    for (auto* v : views)
        if (v != sender && std::find(m_views.begin(), m_views.end(), v) != m_views.end())
            v->OnUpdate(sender, code, hint);
}

CDatabase& CNerivoCollectionsDoc::Database(const std::string& path) {
    if (!m_db.IsOpen()) m_db.Open(path);
    return m_db;
}

CCollectionsSet& CNerivoCollectionsDoc::CollectionsSet(const std::string& path) {
    // The windows show the first rows at once and read the rest of a large keyset as needed.
    if (!m_collections.IsOpen()) {
        m_collections.SetReadInPieces(true);
        m_collections.Open(Database(path));
    }
    return m_collections;
}

CWorkNamesSetNC& CNerivoCollectionsDoc::WorkNamesSet(const std::string& path) {
    if (!m_workNames.IsOpen()) {
        m_workNames.SetReadInPieces(true);
        m_workNames.Open(Database(path));
    }
    return m_workNames;
}

bool CNerivoCollectionsDoc::HasUnsavedChanges(CUserInteractionNC& port) {
    std::string table;
    ViewKind form = ViewKind::CollectionsForm;
    if (m_collectionsChanged) {
        table = "[Collections]";
    } else if (m_workNamesChanged) {
        table = "[WorkNames]";
        form = ViewKind::WorkNamesForm;
    } else {
        return false;
    }
    port.ShowMessage("Data changes of " + table + " arn't saved or rejected!");
    for (auto* v : std::vector<CViewNC*>(m_views))
        if (v->Kind() == form) v->ActivateFrame();
    return true;
}

} // namespace nc
