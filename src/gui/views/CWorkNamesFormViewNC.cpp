#include "gui/views/CWorkNamesFormViewNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/RecordRoutinesNC.h"
#include "core/edits/FieldEditCommandsNC.h"
#include "core/engine/CEngineError.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/import/CsvImportNC.h"
#include "core/port/CUserInteractionNC.h"
#include "core/views/CollectionsFormFunctionsNC.h"
#include "core/views/ListsNC.h"
#include "core/views/SelectionDeletionNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/views/FormRecordCommandsNC.h"
#include "ui_CWorkNamesFormViewNC.h"

#include <QAction>

namespace nc {

namespace {
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

void Colour(QWidget* w, const QColor& back, const QColor& text = QColor()) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, back);
    if (text.isValid()) p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
} // namespace

CWorkNamesFormViewNC::CWorkNamesFormViewNC(CAppContextNC& context, CNerivoCollectionsDoc& doc,
                                           QWidget* parent)
    : QWidget(parent), m_context(context), m_doc(doc), m_ui(std::make_unique<Ui::CWorkNamesFormViewNC>()) {
    m_ui->setupUi(this);
    Colour(m_ui->sortInfo, QColor(0, 0, 255), Qt::white);

    saveAction = AddAction(QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Save(); });
    undoAction = AddAction(QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_U), [this] { Undo(); });
    firstAction = AddAction(QStringLiteral("&First record"), QKeySequence(), [this] { MoveBy(MoveToFirst); });
    previousAction =
        AddAction(QStringLiteral("&Previous record"), QKeySequence(Qt::Key_Up), [this] { MoveBy(-1); });
    nextAction = AddAction(QStringLiteral("Ne&xt record"), QKeySequence(Qt::Key_Down), [this] { MoveBy(1); });
    lastAction = AddAction(QStringLiteral("&Last record"), QKeySequence(), [this] { MoveBy(MoveToLast); });
    AddAction(QStringLiteral("Switch &view"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] {
        if (showList) showList();
    });

    // The commands on the work names: one core command each, run while the form holds no unsaved
    // edit; the form shows the record afterwards.
    auto names = [](auto f) {
        return [f](const CCommandContextNC& ctx, CRecordSet& set) {
            return f(ctx, static_cast<CWorkNamesSetNC&>(set));
        };
    };
    auto jump = [](JumpKind kind) {
        return [kind](const CCommandContextNC& ctx, CRecordSet& set) {
            int64_t bookmark = 0;
            return JumpByDistance(ctx, kind, set, bookmark);
        };
    };
    std::vector<CFormCommandNC> commands({
        {QStringLiteral("&New record"), QKeySequence(Qt::CTRL | Qt::Key_N),
         names([](const CCommandContextNC& c, CWorkNamesSetNC& s) {
             return NewWorkNameCommand(c, s, NewWorkNameKind::New);
         }),
         false},
        {QStringLiteral("&Copy record"), QKeySequence(Qt::CTRL | Qt::Key_D),
         names([](const CCommandContextNC& c, CWorkNamesSetNC& s) {
             return NewWorkNameCommand(c, s, NewWorkNameKind::Copy);
         }),
         false},
        {QStringLiteral("Select / unselect"), QKeySequence(Qt::CTRL | Qt::Key_Space), ToggleSelectionCommand,
         false},
        {QStringLiteral("&Jump..."), {}, jump(JumpKind::Ask), false},
        {QStringLiteral("&Repeat jump"), QKeySequence(Qt::CTRL | Qt::Key_F3), jump(JumpKind::Repeat), false},
    });
    const std::vector<CFormCommandNC> shared = FilterSortSearchCommands();
    commands.insert(commands.end(), shared.begin(), shared.end());
    commands.insert(
        commands.end(),
        {
            {QStringLiteral("&Delete record"), QKeySequence(Qt::CTRL | Qt::Key_Delete), DeleteRecordCommand,
             false, kRecordsMenu, QStringLiteral("Deletes the work name when no Collections record uses it")},
            {QStringLiteral("Delete all unlinked records..."),
             {},
             names(DeleteUnlinkedWorkNamesCommand),
             false,
             kRecordsMenu,
             QStringLiteral("Deletes every work name that no Collections record uses")},
            {QStringLiteral("Replace &name..."), QKeySequence(Qt::CTRL | Qt::Key_R),
             names(ReplaceWorkNameCommand), true, kToDoMenu,
             QStringLiteral("Replaces this work name in every Collections record by another one")},
            {QStringLiteral("Set visibility item for all records in the current filter"),
             {},
             names([](const CCommandContextNC& c, CWorkNamesSetNC& s) {
                 return SetVisibilityCommand(c, s, true);
             }),
             false,
             kToDoMenu,
             QStringLiteral("Offers the work names of the filter in the Collections form")},
            {QStringLiteral("Remove visibility item for all records in the current filter"),
             {},
             names([](const CCommandContextNC& c, CWorkNamesSetNC& s) {
                 return SetVisibilityCommand(c, s, false);
             }),
             false,
             kToDoMenu,
             QStringLiteral("No longer offers the work names of the filter in the Collections form")},
            {QStringLiteral("&Trim field values"), {}, TrimFieldValuesCommand, false, kToDoMenu},
            {QStringLiteral("C&hange characters case"), {}, ChangeFieldCaseCommand, false, kToDoMenu},
            {QStringLiteral("List selected fields..."), QKeySequence(Qt::CTRL | Qt::Key_L),
             ListSelectedFieldsCommand, false, kListsMenu,
             QStringLiteral("The function lists up to 15 specified fields.")},
            {QStringLiteral("List name and length"),
             {},
             [](const CCommandContextNC& c, CRecordSet& set) {
                 const CTableau list = NameAndLengthList(*set.Database());
                 ShowInPreview(c, list, 2, list.TextRows());
                 return false;
             },
             false,
             kListsMenu,
             QStringLiteral("Lists every work name with the number of its characters")},
            {QStringLiteral("&Import..."),
             {},
             ImportCsvCommand,
             false,
             kToDoMenu,
             QStringLiteral("Imports work names from a semicolon-separated text file")},
        });
    for (const auto& c : commands) {
        QAction* a = AddAction(
            c.label, c.key,
            [this, run = c.run, moves = c.moves] {
                if (m_doc.HasUnsavedChanges(m_context.port)) return;
                const bool done = run(Context(), m_doc.WorkNames());
                Load();
                if (done && moves) NotifyMoved();
            },
            c.menu);
        if (!c.tip.isEmpty()) a->setStatusTip(c.tip);
        m_cleanOnly.push_back(a);
    }

    connect(m_ui->firstButton, &QPushButton::clicked, firstAction, &QAction::trigger);
    connect(m_ui->previousButton, &QPushButton::clicked, previousAction, &QAction::trigger);
    connect(m_ui->nextButton, &QPushButton::clicked, nextAction, &QAction::trigger);
    connect(m_ui->lastButton, &QPushButton::clicked, lastAction, &QAction::trigger);
    connect(m_ui->saveButton, &QPushButton::clicked, saveAction, &QAction::trigger);
    connect(m_ui->undoButton, &QPushButton::clicked, undoAction, &QAction::trigger);
    connect(m_ui->newRecordButton, &QPushButton::clicked, m_cleanOnly[0], &QAction::trigger);
    connect(m_ui->copyRecordButton, &QPushButton::clicked, m_cleanOnly[1], &QAction::trigger);

    // Every edit of the name and each click on a check box sets the modified flag.
    connect(m_ui->name, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    for (QCheckBox* c : {m_ui->selection, m_ui->picklist})
        connect(c, &QCheckBox::clicked, this, [this] { SetModified(true); });

    try {
        WorkNamesFormInitialUpdate(context.port, context.settings, doc, context.state.currentDatabasePath);
    } catch (const CEngineError& e) {
        context.port.ShowMessage("Error 714589: Cannot open dataset.\n" + e.Description());
    }
    Load();
}

CWorkNamesFormViewNC::~CWorkNamesFormViewNC() {
    if (GetDocument()) {
        GetDocument()->m_workNamesChanged = false; // the window is gone, and its edit with it
        GetDocument()->RemoveView(this);
    }
}

QAction* CWorkNamesFormViewNC::AddAction(const QString& text, const QKeySequence& key,
                                         std::function<void()> f, const char* menu) {
    return AddViewAction(this, m_actions, text, key, std::move(f), menu);
}

void CWorkNamesFormViewNC::ActivateFrame() {
    if (QWidget* w = window()) w->activateWindow();
    if (auto* sub = parentWidget()) sub->setFocus();
    m_ui->name->setFocus();
}

bool CWorkNamesFormViewNC::IsModified() const {
    return m_doc.m_workNamesChanged;
}

CWorkNamesFormData CWorkNamesFormViewNC::Data() const {
    CWorkNamesFormData d;
    d.name = m_ui->name->text().toStdString();
    d.selection = m_ui->selection->isChecked();
    d.picklist = m_ui->picklist->isChecked();
    return d;
}

void CWorkNamesFormViewNC::Load() {
    CWorkNamesSetNC& set = m_doc.WorkNames();
    if (!set.IsOpen()) return;
    const CWorkNamesFormData d = LoadWorkNamesForm(set);
    m_loading = true;
    m_ui->name->setText(Q(d.name));
    m_ui->selection->setChecked(d.selection);
    m_ui->picklist->setChecked(d.picklist);
    m_ui->shortInfo->setText(Q(d.shortInfo));
    m_loading = false;
    const std::string filter = FormFilterLine(m_context.port, m_context.settings, set);
    m_ui->filterInfo->setText(Q(filter));
    Colour(m_ui->filterInfo, filter == "no filter" ? palette().color(QPalette::Button) : QColor(255, 255, 0));
    m_ui->sortInfo->setText(
        set.GetSort().empty() ? QString() : Q(SortDescription(m_context.port, m_context.settings, set)));
    SetModified(false);
}

void CWorkNamesFormViewNC::SetModified(bool modified) {
    if (m_loading) return;
    m_doc.m_workNamesChanged = modified;
    UpdateCommands();
}

void CWorkNamesFormViewNC::UpdateCommands() {
    const bool clean = !m_doc.m_workNamesChanged;
    CWorkNamesSetNC& set = m_doc.WorkNames();
    const int64_t pos = set.IsOpen() ? set.GetAbsolutePosition() : -1;
    const int64_t count = set.IsOpen() ? set.GetRecordCount() : 0;
    saveAction->setEnabled(!clean);
    undoAction->setEnabled(!clean);
    firstAction->setEnabled(clean && pos > 0);
    previousAction->setEnabled(clean && pos > 0);
    nextAction->setEnabled(clean && pos >= 0 && pos < count - 1);
    lastAction->setEnabled(clean && pos >= 0 && pos < count - 1);
    for (QAction* a : m_cleanOnly)
        a->setEnabled(clean);
    m_ui->saveButton->setEnabled(saveAction->isEnabled());
    m_ui->undoButton->setEnabled(undoAction->isEnabled());
    m_ui->firstButton->setEnabled(firstAction->isEnabled());
    m_ui->previousButton->setEnabled(previousAction->isEnabled());
    m_ui->nextButton->setEnabled(nextAction->isEnabled());
    m_ui->lastButton->setEnabled(lastAction->isEnabled());
    m_ui->newRecordButton->setEnabled(clean);
    m_ui->copyRecordButton->setEnabled(clean);
}

void CWorkNamesFormViewNC::NotifyMoved() {
    CWorkNamesSetNC& set = m_doc.WorkNames();
    if (!set.IsOpen() || set.IsBOF() || set.IsEOF() || set.IsDeleted()) return;
    CZelle hint;
    hint.id = set.m_ID;
    hint.bookmark = set.GetBookmark();
    hint.texts[HintText::SpeciesName] = set.m_Name;
    m_doc.UpdateAllViews(this, Notice::RecordMoved, hint);
}

bool CWorkNamesFormViewNC::Save() {
    if (!SaveWorkNamesForm(Context(), m_doc.WorkNames(), Data())) return false; // the edit stays
    Load();
    m_ui->name->setFocus();
    return true;
}

void CWorkNamesFormViewNC::Undo() {
    m_doc.m_workNamesChanged = false;
    m_doc.WorkNames().Move(0);
    Load();
}

void CWorkNamesFormViewNC::MoveBy(int n) {
    int64_t bookmark = 0;
    if (!nc::MoveBy(m_context.port, n, m_doc, m_doc.WorkNames(), bookmark)) return;
    Load();
    NotifyMoved();
}

CCommandContextNC CWorkNamesFormViewNC::Context() {
    return {m_context.port, m_context.settings, &m_doc, this};
}

void CWorkNamesFormViewNC::OnUpdate(CViewNC* sender, int code, const CZelle& hint) {
    if (WorkNamesFormOnUpdate(m_doc, sender ? sender->ViewClassName() : std::string(), code, hint)) Load();
}

} // namespace nc
