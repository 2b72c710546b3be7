#pragma once
// The Work names form: one work name at a time, Save with the rename rules, New and Copy
// with free names, Undo, moves, and the commands on the work names of the filter.
#include "core/app/CCommandContextNC.h"
#include "core/app/CViewNC.h"
#include "core/views/WorkNamesFormFunctionsNC.h"
#include "gui/views/ViewActionsNC.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;

namespace Ui {
class CWorkNamesFormViewNC;
}

namespace nc {

struct CAppContextNC;
class CNerivoCollectionsDoc;

class CWorkNamesFormViewNC : public QWidget, public CViewNC {
    Q_OBJECT
public:
    CWorkNamesFormViewNC(CAppContextNC& context, CNerivoCollectionsDoc& doc, QWidget* parent = nullptr);
    ~CWorkNamesFormViewNC() override;

    void OnUpdate(CViewNC* sender, int code, const CZelle& hint) override;
    std::string ViewClassName() const override { return "CWorkNamesFormViewNC"; }
    void ActivateFrame() override;

    bool IsModified() const;
    CWorkNamesFormData Data() const;
    Ui::CWorkNamesFormViewNC& Form() { return *m_ui; }
    // Ctrl Q: show the list of the same table.
    std::function<void()> showList;

    bool Save();
    void Undo();
    void MoveBy(int n);
    CCommandContextNC Context();

    QAction* saveAction = nullptr;
    QAction* undoAction = nullptr;
    QAction* firstAction = nullptr;
    QAction* previousAction = nullptr;
    QAction* nextAction = nullptr;
    QAction* lastAction = nullptr;

private:
    void Load();
    void SetModified(bool modified);
    void UpdateCommands();
    void NotifyMoved();
    QAction* AddAction(const QString& text, const QKeySequence& key, std::function<void()> f,
                       const char* menu = kRecordsMenu);

    CAppContextNC& m_context;
    CNerivoCollectionsDoc& m_doc;
    std::unique_ptr<Ui::CWorkNamesFormViewNC> m_ui;
    QList<QAction*> m_actions;
    QList<QAction*> m_cleanOnly; // enabled only while nothing is modified
    bool m_loading = false;
};

} // namespace nc
