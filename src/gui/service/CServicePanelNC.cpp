/*
 * Builds the service panels, which work on a database file outside any data document. The base
 * widget places a button row above a bold, read-only text box, and it gives the subclasses helpers
 * to add buttons, show text, choose a database and retitle the window. The check and update panels
 * keep one chosen path and enable their action button only when the core's opened-state allows it.
 * The merge panel keeps a source path and a target path, asks for both when a command needs them
 * and either is missing, and after each run rewrites the text with both paths, the question
 * database and the outcome.
 */
#include "gui/service/CServicePanelNC.h"

#include "core/port/CUserInteractionNC.h"
#include "core/service/MergeDatabasesNC.h"
#include "core/service/StructureCheckNC.h"
#include "core/service/StructureUpdateNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/app/CommandCatalogueNC.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nc {

CServicePanelNC::CServicePanelNC(CAppContextNC& context, const char* title, ViewKind kind, QWidget* parent)
    : QWidget(parent), m_context(context), m_title(title), m_kind(kind) {
    setObjectName(QString::fromLatin1(ViewClassName(kind)));
    auto* column = new QVBoxLayout(this);
    m_buttons = new QHBoxLayout;
    column->addLayout(m_buttons);
    m_info = new QPlainTextEdit(this);
    m_info->setObjectName(QStringLiteral("info"));
    m_info->setReadOnly(true);
    QFont bold = m_info->font();
    bold.setBold(true);
    m_info->setFont(bold);
    // The stretch factor of 1 gives the text box all spare height, while the button row keeps its
    // natural height.
    column->addWidget(m_info, 1);
    setWindowTitle(QString::fromUtf8(m_title));
}

QString CServicePanelNC::Info() const {
    return m_info->toPlainText();
}

// The search is linear over every child button by its visible text. The first match wins, and the
// result is nullptr when no button has that text.
QPushButton* CServicePanelNC::Button(const QString& text) const {
    for (auto* b : findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

QPushButton* CServicePanelNC::AddButton(const QString& text, const std::function<void()>& onClick) {
    auto* b = new QPushButton(text, this);
    m_buttons->addWidget(b);
    // With the panel as the context object, the connection is dropped when the panel is destroyed.
    connect(b, &QPushButton::clicked, this, onClick);
    return b;
}

void CServicePanelNC::SetInfo(const std::string& text) {
    m_info->setPlainText(QString::fromStdString(text));
    // repaint paints at once rather than waiting for the event loop, so a text set just before a
    // blocking core call is visible while that call runs.
    m_info->repaint();
}

// A cancelled choice returns an empty optional and leaves the window title unchanged.
std::optional<std::string> CServicePanelNC::ChooseDatabase() {
    auto path = ChooseServiceDatabase(m_context.port, m_context.settings, m_context.state);
    if (path) SetPanelTitle(*path);
    return path;
}

void CServicePanelNC::SetPanelTitle(const std::string& path) {
    const QString title = QString::fromStdString(ServicePanelTitle(m_title, path));
    setWindowTitle(title);
    // When the panel sits inside a child frame, that frame's caption follows the panel's title
    // too.
    if (parentWidget()) parentWidget()->setWindowTitle(title);
}

CCheckPanelFormViewNC::CCheckPanelFormViewNC(CAppContextNC& context, QWidget* parent)
    : CServicePanelNC(context, kCheckPanelTitle, ViewKind::CheckPanel, parent) {
    AddButton(QStringLiteral("Open database"), [this] {
        auto path = ChooseDatabase();
        if (!path) return;
        m_path = *path;
        const CServicePanelStateNC state = CheckPanelOpened(m_context.port, m_path);
        SetInfo(state.info);
        // m_check is only assigned further down, but this lambda runs on a click, after the
        // constructor has finished.
        m_check->setEnabled(state.actionEnabled);
    });
    AddButton(QStringLiteral("Information"), [this] { SetInfo(kCheckInformationText); });
    // SetInfo is called twice on purpose: the waiting text is painted at once, and the check's
    // result replaces it when the blocking call returns.
    m_check = AddButton(QStringLiteral("Check database"), [this] {
        SetInfo("Wait a moment...");
        SetInfo(CheckDatabaseCommand(m_context.port, m_path));
    });
    // The Check button starts disabled and is enabled only by a successful Open database.
    m_check->setEnabled(false);
}

CUpdatePanelFormViewNC::CUpdatePanelFormViewNC(CAppContextNC& context, QWidget* parent)
    : CServicePanelNC(context, kUpdatePanelTitle, ViewKind::UpdatePanel, parent) {
    AddButton(QStringLiteral("Open database"), [this] {
        auto path = ChooseDatabase();
        if (!path) return;
        m_path = *path;
        const CServicePanelStateNC state = UpdatePanelOpened(m_context.port, m_path);
        SetInfo(state.info);
        m_update->setEnabled(state.actionEnabled);
    });
    m_update = AddButton(QStringLiteral("Update database"), [this] {
        // The button is disabled during the run so a second click cannot start another update. The
        // callback passes each progress text straight to the info box.
        m_update->setEnabled(false);
        const std::string result =
            UpdateDatabaseCommand(m_context.port, m_path, [this](const std::string& text) { SetInfo(text); });
        if (result.empty()) { // the user said No
            // The button is enabled again so the user can retry with the same database.
            m_update->setEnabled(true);
            return;
        }
        // After a completed update the button stays disabled until Open database is used again.
        SetInfo(result);
    });
    m_update->setEnabled(false);
    AddButton(QStringLiteral("Information"), [this] {
        // The enclosing frame, if any, is moved to the parent's top-left corner and resized to 450
        // by 550 before the long text is shown.
        if (QWidget* frame = parentWidget()) frame->setGeometry(0, 0, 450, 550);
        SetInfo(kUpdateInformationText);
    });
}

CMergePanelFormViewNC::CMergePanelFormViewNC(CAppContextNC& context, QWidget* parent)
    : CServicePanelNC(context, kMergePanelTitle, ViewKind::MergePanel, parent) {
    AddButton(QStringLiteral("Open databases"), [this] { OpenDatabases(); });
    // The merge run and the [Collections] run call the same core function and differ only in its
    // last argument and in the message they show.
    auto mainRun = [this] {
        if (!HaveDatabases()) return;
        const bool done = MergeMainRun(m_context.port, {.source = m_source, .goal = m_goal}, false);
        // Control merging is enabled only after a run has finished. A run that did not end leaves
        // the button as it was.
        if (done) m_control->setEnabled(true);
        ShowPaths(done ? "The merge main run is done." : "The merge main run did not end.");
    };
    auto byId = [this] {
        if (!HaveDatabases()) return;
        const bool done = MergeMainRun(m_context.port, {.source = m_source, .goal = m_goal}, true);
        if (done) m_control->setEnabled(true);
        ShowPaths(done ? "The merge of [Collections] is done." : "The merge of [Collections] did not end.");
    };
    auto control = [this] {
        if (!HaveDatabases()) return;
        ControlMerging(m_context.port, m_goal);
        // An empty result adds no outcome line, so only the paths are shown again.
        ShowPaths({});
    };
    m_merge = AddButton(QStringLiteral("Merge databases"), mainRun);
    m_merge->setEnabled(false);
    m_control = AddButton(QStringLiteral("Control merging"), control);
    m_control->setEnabled(false);
    QList<QAction*> actions;
    // The same lambdas serve both the buttons and the menu commands, so both routes share the path
    // check and the enabling logic.
    AddCommandActions(this, actions,
                      {
                          {CommandId::MergeDatabases, mainRun},
                          {CommandId::ControlMerging, control},
                          {CommandId::MergeCollectionsTable, byId},
                          {CommandId::EnableControlMerging, [this] { m_control->setEnabled(true); }},
                          {CommandId::CheckAdditionPreconditions,
                           [this] {
                               // If the user cancels the path dialog, the precondition check is
                               // silently skipped.
                               if (HaveDatabases())
                                   CheckPreconditionsForAddition(m_context.port, m_source, m_goal);
                           }},
                          {CommandId::AddDatabases,
                           [this] {
                               if (!HaveDatabases()) return;
                               const bool done =
                                   AddDatabases(m_context.port, {.source = m_source, .goal = m_goal});
                               ShowPaths(done ? "The addition is done." : "The addition did not end.");
                           }},
                      });
    // At first both paths read "(none)", and the question database line is left out.
    ShowPaths({});
}

// The dialog is pre-filled with the current pair. On cancel, or when either field is blank, the
// old pair stays; for example, a source with an empty target returns false and changes nothing.
bool CMergePanelFormViewNC::OpenDatabases() {
    CDialogOpenTwoDatabasesModel model;
    model.source = m_source;
    model.goal = m_goal;
    if (!m_context.port.RunDialog(model) || model.source.empty() || model.goal.empty()) return false;
    m_source = model.source;
    m_goal = model.goal;
    // Merge databases becomes usable once a pair is set. Control merging waits for a finished run.
    m_merge->setEnabled(true);
    SetPanelTitle(m_goal);
    ShowPaths({});
    return true;
}

bool CMergePanelFormViewNC::HaveDatabases() {
    // Thanks to short-circuiting, the dialog opens only when a path is missing.
    return (!m_source.empty() && !m_goal.empty()) || OpenDatabases();
}

void CMergePanelFormViewNC::ShowPaths(const std::string& result) {
    std::string text = "Source database:\n" + (m_source.empty() ? std::string("(none)") : m_source) +
                       "\n\nTarget database:\n" + (m_goal.empty() ? std::string("(none)") : m_goal) + "\n";
    // The question database path is derived from the target path, so it is shown only once a
    // target exists.
    if (!m_goal.empty()) text += "\nQuestion database:\n" + QuestionDatabasePath(m_goal) + "\n";
    if (!result.empty()) text += "\n" + result + "\n";
    SetInfo(text);
}

} // namespace nc
