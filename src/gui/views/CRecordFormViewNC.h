#pragma once
// What the two record forms share: the document and the context of their commands, the
// command actions and the row of record buttons that mirror them, the modified flag that
// locks moves and commands while an edit is open, the moves, Undo, and the filter and sort
// lines.
#include "core/app/CCommandContextNC.h"
#include "core/app/CViewNC.h"
#include "gui/app/CQuickFindTargetNC.h"
#include "gui/app/CommandCatalogueNC.h"

#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QPushButton;

namespace nc {

struct CAppContextNC;
class CNerivoCollectionsDoc;
class CRecordSet;

// The record buttons of a form, each the face of one of its actions.
struct CRecordButtonsNC {
    QPushButton* first = nullptr;
    QPushButton* previous = nullptr;
    QPushButton* next = nullptr;
    QPushButton* last = nullptr;
    QPushButton* newRecord = nullptr;
    QPushButton* copyRecord = nullptr;
    QPushButton* undo = nullptr;
    QPushButton* save = nullptr;
};

// A command on the records of the form's filter: one core command on the form's record set.
struct CFormCommandNC {
    CommandId id;
    std::function<bool(const CCommandContextNC&, CRecordSet&)> run;
    bool moves = false; // the other views follow to the record found
};

class CRecordFormViewNC : public QWidget, public CViewNC, public CQuickFindTargetNC {
    Q_OBJECT
public:
    ~CRecordFormViewNC() override;

    void ActivateFrame() override;
    bool SaveEdit() override { return Save(); }
    void DiscardEdit() override { Undo(); }
    QList<QAction*> ViewActions() const { return m_actions; }
    bool IsModified() const;
    CCommandContextNC Context();
    // Ctrl Q: show the list of the same table.
    std::function<void()> showList;

    virtual bool Save() = 0;
    // The find box over the columns of the table's list, as if the list showed the form's records.
    QuickFindResult QuickFind(const std::string& text, bool backwards) override;
    void FocusView() override;
    // Drops the edit and shows the record as stored.
    void Undo();
    void MoveBy(int n);

    QAction* saveAction = nullptr;
    QAction* undoAction = nullptr;
    QAction* firstAction = nullptr;
    QAction* previousAction = nullptr;
    QAction* nextAction = nullptr;
    QAction* lastAction = nullptr;

protected:
    // changed: the document's flag of an open edit in this form.
    CRecordFormViewNC(CAppContextNC& context, CNerivoCollectionsDoc& doc,
                      bool CNerivoCollectionsDoc::*changed, QWidget* parent);

    // Shows the current record of the set, unmodified.
    virtual void Load() = 0;
    // Tells the other views of the document that the form moved to another record.
    virtual void NotifyMoved() = 0;
    // A command works from the record as it is now; false when it is gone or cannot be read.
    virtual bool Reread() { return true; }
    // Called when the modified flag was set or cleared.
    virtual void ModifiedChanged(bool /*modified*/) {}

    QAction* AddAction(CommandId id, std::function<void()> run);
    // An action enabled only while the form holds no edit and its record can be read.
    QAction* AddCleanOnlyAction(CommandId id, std::function<void()> run);
    void AddSaveAndUndo();
    void AddMoves(); // first, previous, next, last
    void AddSwitchView();
    // Each runs while the form holds no unsaved edit and its record can be read; the form shows
    // the record afterwards.
    void AddRecordCommands(const std::vector<CFormCommandNC>& commands);
    // Filters, sort, search and the selection marks, as both forms offer them.
    static std::vector<CFormCommandNC> FilterSortSearchCommands();
    // The buttons trigger their actions and follow their enabled state.
    void ConnectRecordButtons(const CRecordButtonsNC& buttons);
    // The same for a form whose buttons carry the common names.
    template <class Ui> void ConnectRecordButtonsOf(Ui& ui) {
        ConnectRecordButtons({.first = ui.firstButton,
                              .previous = ui.previousButton,
                              .next = ui.nextButton,
                              .last = ui.lastButton,
                              .newRecord = ui.newRecordButton,
                              .copyRecord = ui.copyRecordButton,
                              .undo = ui.undoButton,
                              .save = ui.saveButton});
    }

    // False (after telling the user) while an edit is open, or when the record cannot be read.
    bool ReadyForCommand();
    void SetModified(bool modified);
    void UpdateCommands();
    // The filter line (yellow while a filter is set) and the sort line of the record set.
    void ShowFilterAndSort(QLabel* filterInfo, QLabel* sortInfo);
    static void Colour(QWidget* w, const QColor& back, const QColor& text = QColor());

    CAppContextNC& m_context;
    CNerivoCollectionsDoc& m_doc;
    QWidget* m_focusField = nullptr; // where the cursor goes when the window comes to the front
    bool m_loading = false;          // the form's fields are being filled: no edit
    bool m_readable = true;          // false while the record cannot be read: nothing of it shown

private:
    QAction* Action(CommandId id) const;
    // Each record button with the action it is the face of.
    std::vector<std::pair<QPushButton*, QAction*>> ButtonFaces() const;

    bool CNerivoCollectionsDoc::*m_changed;
    QList<QAction*> m_actions;
    QList<QAction*> m_cleanOnly;
    CRecordButtonsNC m_buttons;
};

} // namespace nc
