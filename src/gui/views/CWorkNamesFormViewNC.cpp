/*
 * Builds the Work names form on the shared record-form base. The constructor lays out the UI and
 * registers save, undo, moves and the view switch. It then adds three groups of record commands,
 * each wrapping a core function on the work-names set, and wires the buttons and edit signals.
 * Next it opens the set through the core's initial update, showing an engine error as a message,
 * and loads the current record. Load copies the core's form data into the widgets, Save hands the
 * widgets' values back through Data, and NotifyMoved and OnUpdate keep this form and the other
 * views on the same record.
 */
#include "gui/views/CWorkNamesFormViewNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/edits/FieldEditCommandsNC.h"
#include "core/engine/CEngineError.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/import/CsvImportNC.h"
#include "core/namecheck/NameCheckCommandsNC.h"
#include "core/port/CUserInteractionNC.h"
#include "core/views/CollectionsFormFunctionsNC.h"
#include "core/views/ListsNC.h"
#include "core/views/SelectionDeletionNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/dialogs/CDialogNameReviewNC.h"
#include "ui_CWorkNamesFormViewNC.h"

#include <QAction>

namespace nc {

namespace {
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

CWorkNamesFormViewNC::CWorkNamesFormViewNC(CAppContextNC& context, CNerivoCollectionsDoc& doc,
                                           QWidget* parent)
    : CRecordFormViewNC(context, doc, &CNerivoCollectionsDoc::m_workNamesChanged, parent),
      m_ui(std::make_unique<Ui::CWorkNamesFormViewNC>()) {
    m_ui->setupUi(this);
    // This field gets the focus when the window is activated or FocusView is called.
    m_focusField = m_ui->name;
    // White on blue, set once; ShowFilterAndSort changes only the text of this label.
    Colour(m_ui->sortInfo, QColor(0, 0, 255), Qt::white);

    AddSaveAndUndo();
    AddMoves();
    AddSwitchView();

    // The commands on the work names: one core command each.
    auto names = [](auto f) {
        // The cast holds because these commands run only on RecordSet(), which is always the
        // document's work-names set.
        return [f](const CCommandContextNC& ctx, CRecordSet& set) {
            return f(ctx, static_cast<CWorkNamesSetNC&>(set));
        };
    };
    auto jump = [](JumpKind kind) {
        return [kind](const CCommandContextNC& ctx, CRecordSet& set) {
            int64_t bookmark = 0;
            // The bookmark the jump fills is discarded.
            return JumpByDistance(ctx, kind, set, bookmark);
        };
    };
    // Actions are appended in call order: this group, then filter, sort and search, then the rest.
    // The find-box action therefore follows Search previous.
    AddRecordCommands({
        {CommandId::NewRecord, names([](const CCommandContextNC& c, CWorkNamesSetNC& s) {
             return NewWorkNameCommand(c, s, NewWorkNameKind::New);
         })},
        {CommandId::CopyRecord, names([](const CCommandContextNC& c, CWorkNamesSetNC& s) {
             return NewWorkNameCommand(c, s, NewWorkNameKind::Copy);
         })},
        {CommandId::ToggleSelection, ToggleSelectionCommand},
        {CommandId::Jump, jump(JumpKind::Ask)},
        {CommandId::RepeatJump, jump(JumpKind::Repeat)},
    });
    AddRecordCommands(FilterSortSearchCommands());
    // In this group only ReplaceWorkName sets moves.
    AddRecordCommands({
        {CommandId::DeleteRecord, DeleteRecordCommand},
        {CommandId::DeleteUnlinkedWorkNames, names(DeleteUnlinkedWorkNamesCommand)},
        {CommandId::ReplaceWorkName, names(ReplaceWorkNameCommand), true},
        {CommandId::SetVisibility, names([](const CCommandContextNC& c, CWorkNamesSetNC& s) {
             return SetVisibilityCommand(c, s, true);
         })},
        {CommandId::RemoveVisibility, names([](const CCommandContextNC& c, CWorkNamesSetNC& s) {
             return SetVisibilityCommand(c, s, false);
         })},
        {CommandId::TrimFieldValues, TrimFieldValuesCommand},
        {CommandId::ChangeCharactersCase, ChangeFieldCaseCommand},
        {CommandId::ListSelectedFields, ListSelectedFieldsCommand},
        {CommandId::ListNameAndLength,
         [](const CCommandContextNC& c, CRecordSet& set) {
             // Builds the name-and-length table from the whole database and shows it in the
             // preview. Returning false means no other view is told of a move; the form still
             // reloads.
             const CTableau list = NameAndLengthList(*set.Database());
             ShowInPreview(c, list, 2, list.TextRows());
             return false;
         }},
        {CommandId::ImportWorkNames, ImportCsvCommand},
        {CommandId::CheckNames,
         [this](const CCommandContextNC& c, CRecordSet& set) { return CheckNamesInWindow(c, set, this); }},
        {CommandId::LoadChecklist,
         [](const CCommandContextNC& c, CRecordSet&) { return LoadChecklistCommand(c); }},
    });
    // Connected after every record command exists, because ButtonFaces looks up the NewRecord and
    // CopyRecord actions by id and drops buttons without an action.
    ConnectRecordButtonsOf(*m_ui);

    // Every edit of the name and each click on a check box sets the modified flag.
    connect(m_ui->name, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    // textEdited and clicked fire only on user input, not on setText or setChecked, so Load never
    // marks the form edited through these signals.
    for (QCheckBox* c : {m_ui->selection, m_ui->picklist})
        connect(c, &QCheckBox::clicked, this, [this] { SetModified(true); });

    // If opening fails the error is shown, and Load still runs; it returns early when the set
    // stayed closed.
    try {
        WorkNamesFormInitialUpdate(context.port, context.settings, doc, context.state.currentDatabasePath);
    } catch (const CEngineError& e) {
        context.port.ShowMessage("Error 714589: Cannot open dataset.\n" + e.Description());
    }
    Load();
}

CWorkNamesFormViewNC::~CWorkNamesFormViewNC() = default;

CRecordSet* CWorkNamesFormViewNC::RecordSet() const {
    return &m_doc.WorkNames();
}

CWorkNamesFormData CWorkNamesFormViewNC::Data() const {
    CWorkNamesFormData d;
    d.name = m_ui->name->text().toStdString();
    d.selection = m_ui->selection->isChecked();
    d.picklist = m_ui->picklist->isChecked();
    return d;
}

// A closed set leaves the widgets as they were. The filter and sort lines and SetModified(false)
// run after m_loading is cleared, so the flag really resets and the commands refresh.
void CWorkNamesFormViewNC::Load() {
    CWorkNamesSetNC& set = m_doc.WorkNames();
    if (!set.IsOpen()) return;
    const CWorkNamesFormData d = LoadWorkNamesForm(set);
    m_loading = true;
    m_ui->name->setText(Q(d.name));
    m_ui->selection->setChecked(d.selection);
    m_ui->picklist->setChecked(d.picklist);
    m_ui->shortInfo->setText(Q(d.shortInfo));
    m_ui->usage->setText(Q(d.usage));
    m_loading = false;
    ShowFilterAndSort(m_ui->filterInfo, m_ui->sortInfo);
    SetModified(false);
}

void CWorkNamesFormViewNC::NotifyMoved() {
    CWorkNamesSetNC& set = m_doc.WorkNames();
    // Nothing is sent without a current record: a closed set, before the first or after the last
    // record, or a deleted one.
    if (!set.IsOpen() || set.IsBOF() || set.IsEOF() || set.IsDeleted()) return;
    CZelle hint;
    hint.id = set.m_ID;
    hint.bookmark = set.GetBookmark();
    // The work name goes into the SpeciesName text slot of the hint.
    hint.texts[HintText::SpeciesName] = set.m_Name;
    m_doc.UpdateAllViews(this, Notice::RecordMoved, hint);
}

bool CWorkNamesFormViewNC::Save() {
    // On failure nothing is reloaded, so the user's values stay in the fields and the flag stays
    // set.
    if (!SaveWorkNamesForm(Context(), m_doc.WorkNames(), Data())) return false; // the edit stays
    Load();
    m_ui->name->setFocus();
    return true;
}

void CWorkNamesFormViewNC::OnUpdate(CViewNC* sender, int code, const CZelle& hint) {
    // The core decides from sender, code and hint whether this form is affected. Only then does
    // Load refill the fields, which also drops any open edit.
    if (WorkNamesFormOnUpdate(m_doc, sender, code, hint)) Load();
}

} // namespace nc
