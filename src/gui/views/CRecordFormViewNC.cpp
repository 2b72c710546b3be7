/*
 * Implements the shared base of the record forms. Commands become QActions kept in one list, and
 * each form's record buttons are wired to the matching actions and copy their enabled state. The
 * subclass picks the document's edit flag through a member pointer, so SetModified, IsModified,
 * Undo and the destructor all read and write that one flag. Every record command passes
 * ReadyForCommand, runs on RecordSet(), then has the subclass reload and, when asked, notify other
 * views. UpdateCommands derives every enabled state from the flag, m_readable and the set's
 * position, so it must run after each load or edit change.
 */
#include "gui/views/CRecordFormViewNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/views/CollectionsFormFunctionsNC.h"
#include "core/views/QuickFindNC.h"
#include "core/views/SelectionDeletionNC.h"
#include "gui/app/CAppContextNC.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace nc {

CRecordFormViewNC::CRecordFormViewNC(CAppContextNC& context, CNerivoCollectionsDoc& doc,
                                     bool CNerivoCollectionsDoc::*changed, QWidget* parent)
    : QWidget(parent), m_context(context), m_doc(doc), m_changed(changed) {}

CRecordFormViewNC::~CRecordFormViewNC() {
    // Only a view still attached to a document has a flag to clear and a registration to drop.
    if (GetDocument()) {
        GetDocument()->*m_changed = false; // the window is gone, and its edit with it
        GetDocument()->RemoveView(this);
    }
}

// Brings the top-level window forward, then focuses the parent widget and then the preferred
// field; the last setFocus call wins.
void CRecordFormViewNC::ActivateFrame() {
    if (QWidget* w = window()) w->activateWindow();
    if (auto* sub = parentWidget()) sub->setFocus();
    if (m_focusField) m_focusField->setFocus();
}

bool CRecordFormViewNC::IsModified() const {
    return m_doc.*m_changed;
}

CCommandContextNC CRecordFormViewNC::Context() {
    return {m_context.port, m_context.settings, &m_doc, this};
}

// Clears the flag before re-reading. Move(0) stays on the current record so its stored values are
// read again, and Load refills the fields and resets the modified state.
void CRecordFormViewNC::Undo() {
    m_doc.*m_changed = false;
    RecordSet()->Move(0);
    Load();
}

// n is a step count or MoveToFirst/MoveToLast. When the core routine returns false, the fields and
// the other views are left as they are. The bookmark it fills is not used here.
void CRecordFormViewNC::MoveBy(int n) {
    int64_t bookmark = 0;
    if (!nc::MoveBy(m_context.port, n, m_doc, *RecordSet(), bookmark)) return;
    Load();
    NotifyMoved();
}

QAction* CRecordFormViewNC::AddAction(CommandId id, std::function<void()> run) {
    return AddCommandAction(this, m_actions, id, std::move(run));
}

// Kept in m_cleanOnly so UpdateCommands enables it only while no edit is pending and the record is
// readable.
QAction* CRecordFormViewNC::AddCleanOnlyAction(CommandId id, std::function<void()> run) {
    QAction* a = AddAction(id, std::move(run));
    m_cleanOnly.push_back(a);
    return a;
}

void CRecordFormViewNC::AddSaveAndUndo() {
    saveAction = AddAction(CommandId::Save, [this] { Save(); });
    undoAction = AddAction(CommandId::Undo, [this] { Undo(); });
}

void CRecordFormViewNC::AddMoves() {
    firstAction = AddAction(CommandId::FirstRecord, [this] { MoveBy(MoveToFirst); });
    previousAction = AddAction(CommandId::PreviousRecord, [this] { MoveBy(-1); });
    nextAction = AddAction(CommandId::NextRecord, [this] { MoveBy(1); });
    lastAction = AddAction(CommandId::LastRecord, [this] { MoveBy(MoveToLast); });
}

void CRecordFormViewNC::AddSwitchView() {
    AddAction(CommandId::SwitchView, [this] {
        if (showList) showList();
    });
}

// At run time ReadyForCommand blocks a command while an edit is unsaved or the record cannot be
// re-read. Afterwards Load always redraws the form, since the command may have changed or moved
// the record. Other views are told only when the command returns true and its row sets moves.
void CRecordFormViewNC::AddRecordCommands(const std::vector<CFormCommandNC>& commands) {
    for (const auto& c : commands) {
        AddCleanOnlyAction(c.id, [this, run = c.run, moves = c.moves] {
            if (!ReadyForCommand()) return;
            const bool done = run(Context(), *RecordSet());
            Load();
            if (done && moves) NotifyMoved();
        });
        // The find box comes with the search commands, as in the lists.
        if (c.id == CommandId::SearchPrevious)
            AddAction(CommandId::QuickFind, [this] {
                QWidget* top = window();
                // The find box belongs to the top-level window. Invoking by name only when that
                // window declares FocusQuickFind() avoids a failed invokeMethod on windows without
                // it.
                if (top->metaObject()->indexOfMethod("FocusQuickFind()") >= 0)
                    QMetaObject::invokeMethod(top, "FocusQuickFind");
            });
    }
}

// Matches against the list columns of the same table, chosen by the set's kind, so text typed here
// finds what the list would find. Load runs whatever the result; only Found or Wrapped moves the
// other views.
QuickFindResult CRecordFormViewNC::QuickFind(const std::string& text, bool backwards) {
    if (!ReadyForCommand()) return QuickFindResult::Refused;
    CRecordSet& set = *RecordSet();
    const std::vector<CListColumnNC> columns =
        set.Kind() == DataSet::WorkNames ? WorkNamesListColumns() : CollectionsListColumns();
    const QuickFindResult result = nc::QuickFind(m_context.port, set, columns, text, backwards);
    Load();
    if (result == QuickFindResult::Found || result == QuickFindResult::Wrapped) NotifyMoved();
    return result;
}

void CRecordFormViewNC::FocusView() {
    if (m_focusField)
        m_focusField->setFocus();
    else
        setFocus();
}

// search and select return closures that fix a mode, so one core function serves several commands.
// The third value is set for No filter, Recover extended filter and the three searches, after
// which other views follow.
std::vector<CFormCommandNC> CRecordFormViewNC::FilterSortSearchCommands() {
    auto search = [](SearchMode mode) {
        return
            [mode](const CCommandContextNC& ctx, CRecordSet& set) { return SearchCommand(ctx, set, mode); };
    };
    auto select = [](SelectionChange change) {
        return [change](const CCommandContextNC& ctx, CRecordSet& set) {
            return SelectRecordsCommand(ctx, set, change);
        };
    };
    return {
        {CommandId::StandardFilter, StandardFilterCommand},
        {CommandId::NoFilter, NoFilterCommand, true},
        {CommandId::ExtendedFilter, ExtendedFilterCommand},
        {CommandId::RecoverExtendedFilter, RecoverExtendedFilterCommand, true},
        {CommandId::CreateFilterFile, CreateFilterFileCommand},
        {CommandId::Sort, SortCommand},
        {CommandId::Search, search(SearchMode::First), true},
        {CommandId::SearchNext, search(SearchMode::Next), true},
        {CommandId::SearchPrevious, search(SearchMode::Previous), true},
        {CommandId::SelectRecords, select(SelectionChange::Select)},
        {CommandId::DeselectRecords, select(SelectionChange::Deselect)},
        {CommandId::RandomSelect,
         [](const CCommandContextNC& ctx, CRecordSet& set) { return RandomSelectCommand(ctx, set); }},
    };
}

QAction* CRecordFormViewNC::Action(CommandId id) const {
    for (QAction* a : m_actions)
        if (ActionCommand(a) == id) return a;
    return nullptr;
}

std::vector<std::pair<QPushButton*, QAction*>> CRecordFormViewNC::ButtonFaces() const {
    std::vector<std::pair<QPushButton*, QAction*>> faces = {
        {m_buttons.first, firstAction},
        {m_buttons.previous, previousAction},
        {m_buttons.next, nextAction},
        {m_buttons.last, lastAction},
        {m_buttons.save, saveAction},
        {m_buttons.undo, undoAction},
        {m_buttons.newRecord, Action(CommandId::NewRecord)},
        {m_buttons.copyRecord, Action(CommandId::CopyRecord)},
    };
    // Before the buttons are connected, or a form without one of them.
    std::erase_if(faces, [](const auto& face) { return !face.first || !face.second; });
    return faces;
}

// m_buttons is stored first because ButtonFaces reads it. A click triggers the action, so a
// button, its menu entry and its key all run the same code.
void CRecordFormViewNC::ConnectRecordButtons(const CRecordButtonsNC& buttons) {
    m_buttons = buttons;
    for (const auto& [button, action] : ButtonFaces())
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

// Any unsaved change in the document refuses the command before Reread is tried.
bool CRecordFormViewNC::ReadyForCommand() {
    return !m_doc.HasUnsavedChanges(m_context.port) && Reread();
}

// Ignored while m_loading, so setText and setChecked during Load do not mark the form edited.
// Otherwise it writes the document flag, lets the subclass react and refreshes the enabled states.
void CRecordFormViewNC::SetModified(bool modified) {
    if (m_loading) return;
    m_doc.*m_changed = modified;
    ModifiedChanged(modified);
    UpdateCommands();
}

// A closed set gives pos -1 and count 0, which disables every move. Example: with count 10, pos 0
// disables First and Previous and enables Next and Last; pos 9 does the reverse.
void CRecordFormViewNC::UpdateCommands() {
    const bool clean = !IsModified();
    const CRecordSet* set = RecordSet();
    const bool open = set && set->IsOpen();
    const int64_t pos = open ? set->GetAbsolutePosition() : -1;
    const int64_t count = open ? set->GetRecordCount() : 0;
    // Save needs both an edit and a readable record.
    saveAction->setEnabled(!clean && m_readable);
    undoAction->setEnabled(!clean || !m_readable); // unread: Undo reads the record again
    firstAction->setEnabled(clean && pos > 0);
    previousAction->setEnabled(clean && pos > 0);
    nextAction->setEnabled(clean && pos >= 0 && pos < count - 1);
    lastAction->setEnabled(clean && pos >= 0 && pos < count - 1);
    for (QAction* a : m_cleanOnly)
        a->setEnabled(clean && m_readable);
    // The buttons copy the state only after all actions are set, so they never disagree with the
    // menus and keys.
    for (const auto& [button, action] : ButtonFaces())
        button->setEnabled(action->isEnabled());
}

void CRecordFormViewNC::ShowFilterAndSort(QLabel* filterInfo, QLabel* sortInfo) {
    const CRecordSet& set = *RecordSet();
    const std::string filter = FormFilterLine(m_context.port, m_context.settings, set);
    filterInfo->setText(QString::fromStdString(filter));
    // The label is yellow unless the line reads exactly "no filter", when it takes the button
    // colour.
    Colour(filterInfo, filter == "no filter" ? palette().color(QPalette::Button) : QColor(255, 255, 0));
    // The stored rows describe the sort only while one is in force.
    sortInfo->setText(set.GetSort().empty()
                          ? QString()
                          : QString::fromStdString(SortDescription(m_context.port, m_context.settings, set)));
}

// Sets both Window and Base so labels and edit fields take the colour; autoFillBackground makes a
// plain widget paint its Window colour. The default invalid text colour leaves the text colour as
// it is.
void CRecordFormViewNC::Colour(QWidget* w, const QColor& back, const QColor& text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::Base, back);
    if (text.isValid()) p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace nc
