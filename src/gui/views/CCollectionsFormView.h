#pragma once
// The Collections form: one record at a time, typing help for the species
// name, Save with the work-name rules, New, Copy, Undo and moves.
#include "core/app/CCommandContextNC.h"
#include "core/app/CViewNC.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/views/CollectionsFormFunctionsNC.h"
#include "gui/views/ViewActionsNC.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;

namespace Ui {
class CCollectionsFormView;
}

namespace nc {

struct CAppContextNC;
class CNerivoCollectionsDoc;

class CCollectionsFormView : public QWidget, public CViewNC {
    Q_OBJECT
public:
    CCollectionsFormView(CAppContextNC& context, CNerivoCollectionsDoc& doc, QWidget* parent = nullptr);
    ~CCollectionsFormView() override;

    void OnUpdate(CViewNC* sender, int code, const CZelle& hint) override;
    std::string ViewClassName() const override { return "CCollectionsFormView"; }
    void ActivateFrame() override;
    QList<QAction*> ViewActions() const { return m_actions; }

    bool IsModified() const;
    CCollectionsFormData Data() const;
    Ui::CCollectionsFormView& Form() { return *m_ui; }
    // Page up and down: the rows of an open Collections list view of the document, or 20.
    int PageRows() const;
    // False while the record could not be read (the file locked): nothing of it is shown or saved.
    bool IsReadable() const { return m_readable; }
    // Ctrl Q: show the list of the same table.
    std::function<void()> showList;

    // The commands.
    bool Save();
    void NewRecord(bool reset);
    void Undo();
    void MoveBy(int n);
    void ToggleSelection();
    void Jump(JumpKind kind);
    CCommandContextNC Context();
    // Takes the row of record buttons (moves, New, Copy, Undo, Save) out of the form into a
    // bar of its own, which the window keeps in view below the scrolling fields.
    QWidget* DetachButtonRow();

    QAction* saveAction = nullptr;
    QAction* undoAction = nullptr;
    QAction* firstAction = nullptr;
    QAction* previousAction = nullptr;
    QAction* nextAction = nullptr;
    QAction* lastAction = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void Show(const CCollectionsFormData& d);
    void SetModified(bool modified);
    void SetReadable(bool readable);
    // A command works from the record as it is now; false when it is gone or cannot be read.
    bool Reread();
    void UpdateCommands();
    void UpdateInfoLines();
    void OnSpeciesEdited(const QString& text);
    void ShowProposals(const CTypingHelp& help);
    void ApplyTypingHelp(const CTypingHelp& help);
    void NotifyMoved();
    QAction* AddAction(const QString& text, const QKeySequence& key, std::function<void()> f,
                       const char* menu = kRecordsMenu);

    CAppContextNC& m_context;
    CNerivoCollectionsDoc& m_doc;
    std::unique_ptr<Ui::CCollectionsFormView> m_ui;
    QList<QAction*> m_actions;
    QList<QAction*> m_cleanOnly; // enabled only while nothing is modified
    std::vector<QLabel*> m_proposals;
    std::string m_lastSpecies;
    bool m_loading = false;
    bool m_readable = true;
};

} // namespace nc
