#include "gui/app/CMainFrame.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CSettingsStoreNC.h"
#include "core/app/CommandLineNC.h"
#include "core/app/JetOpeningNC.h"
#include "core/app/RecentDatabasesNC.h"
#include "core/app/ShellCommandsNC.h"
#include "core/engine/CEngineError.h"
#include "core/filter/RecordStatusLineNC.h"
#include "core/port/CUserInteractionNC.h"
#include "gui/app/CAboutDialog.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CHelpWindow.h"
#include "gui/app/CHistoryMenuNC.h"
#include "gui/app/CQuickFindTargetNC.h"
#include "gui/app/CStartPanelFormViewNC.h"
#include "gui/app/CommandCatalogueNC.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

// The help pages and pictures are compiled into the (static) GUI library; make
// sure the linker keeps them.
static void InitProgramResources() {
    Q_INIT_RESOURCE(resources);
}

namespace nc {

namespace {

// The find box: Enter and Shift+Enter find, Escape leaves.
class CFindBoxNC : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void(bool backwards)> find;
    std::function<void()> leave;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (find) find(event->modifiers() & Qt::ShiftModifier);
            return;
        }
        if (event->key() == Qt::Key_Escape && leave) {
            leave();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};
} // namespace

CMainFrame::CMainFrame(CAppContextNC& context) : m_context(context) {
    InitProgramResources();
    setObjectName(QStringLiteral("mainFrame"));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true); // a database file dropped on the window opens as File/Open would
    m_mdi = new QMdiArea(this);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    CreateMenusAndToolbar();
    CreateStatusBar();
    RegisterView(ViewKind::StartPanel, OpenRule::StartPanel,
                 [this](CAppContextNC& ctx, CNerivoCollectionsDoc&) {
                     auto* panel = new CStartPanelFormViewNC(ctx);
                     connect(panel, &CStartPanelFormViewNC::openRequested, this, &CMainFrame::OnFileOpen);
                     connect(panel, &CStartPanelFormViewNC::newRequested, this, &CMainFrame::OnFileNew);
                     for (const auto& [text, action] : m_startButtons) {
                         auto f = action;
                         connect(panel->AddViewButton(text), &QPushButton::clicked, this, [f] { f(); });
                     }
                     return panel;
                 });
    qApp->installEventFilter(this);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] {
        UpdateRecordsMenu();
        RefreshRecordStatus();
        m_quickFind->setEnabled(QuickFindTarget() != nullptr);
        findChild<QLabel*>(QStringLiteral("findStatus"))->hide(); // it spoke of another window
    });
    UpdateTitle();
}

QIcon CMainFrame::ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/nerivocollections.png").arg(size),
                     QSize(size, size));
    return icon;
}

QString CMainFrame::RecordStatusText() const {
    return m_recordStatus->text();
}

void CMainFrame::RefreshRecordStatus() {
    // Not while a dialog or a progress window is up: a command may be half-way through the set.
    if (QApplication::activeModalWidget()) return;
    CChildFrame* child = ActiveChild();
    CRecordSet* set = child ? child->RecordSet() : nullptr;
    if (!set || !set->IsOpen()) {
        m_recordStatus->clear();
        m_statusKey = {};
        return;
    }
    // The table is counted again only when the set changed, not while its keyset grows.
    const bool known = set->KeysetComplete();
    const StatusKey key{set, known ? set->GetRecordCount() : -1, known ? set->KeysetSize() : -1};
    if (!(key == m_statusKey)) {
        m_statusTotal = TableRecordCount(*set);
        m_statusKey = key;
    }
    m_recordStatus->setText(
        QString::fromStdString(RecordStatus(m_context.port, m_context.settings, *set, m_statusTotal)));
}

CQuickFindTargetNC* CMainFrame::QuickFindTarget() const {
    CChildFrame* child = ActiveChild();
    if (!child) return nullptr;
    CQuickFindTargetNC* form = nullptr;
    for (CViewNC* v : child->Views())
        if (auto* target = dynamic_cast<CQuickFindTargetNC*>(v)) {
            if (v->Kind() == ViewKind::CollectionsList || v->Kind() == ViewKind::WorkNamesList) return target;
            if (!form) form = target;
        }
    return form;
}

void CMainFrame::FocusQuickFind() {
    if (!m_quickFind->isEnabled()) return;
    m_quickFind->setFocus(Qt::ShortcutFocusReason);
    m_quickFind->selectAll();
}

void CMainFrame::RunQuickFind(bool backwards) {
    const std::string text = m_quickFind->text().toStdString();
    CQuickFindTargetNC* target = QuickFindTarget();
    if (text.empty() || !target) return;
    QuickFindResult result = QuickFindResult::Refused;
    try {
        result = target->QuickFind(text, backwards);
    } catch (const CEngineError& e) {
        m_context.port.ShowMessage("The records cannot be read now.\n" + e.Description());
        return;
    }
    // In a label of its own: the record count takes the rest of the status bar, where a passing
    // message would find no room.
    auto* said = findChild<QLabel*>(QStringLiteral("findStatus"));
    said->setText(QString::fromStdString(QuickFindMessage(result, text, backwards)));
    said->setVisible(!said->text().isEmpty());
    RefreshRecordStatus();
}

QMenu* CMainFrame::ViewMenu() {
    if (!m_viewMenu) {
        m_viewMenu = new QMenu(QStringLiteral("&View"), this);
        menuBar()->insertMenu(m_toolsMenuAction, m_viewMenu);
    }
    return m_viewMenu;
}

void CMainFrame::AddStartPanelButton(const QString& text, std::function<void()> action) {
    m_startButtons.emplace_back(text, std::move(action));
}

QAction* CMainFrame::AddServiceTool(const QString& text, const QString& tip, std::function<void()> action) {
    auto* entry = new QAction(text, this);
    entry->setStatusTip(tip);
    connect(entry, &QAction::triggered, this, std::move(action));
    m_toolsMenuAction->menu()->insertAction(m_resetSettingsAction, entry);
    return entry;
}

void CMainFrame::UpdateRecordsMenu() {
    // The commands of the active window's views, each in the menu it names ("&Records",
    // "&To Do", "&Lists", ...), the menus in the order their first command comes.
    for (QMenu* m : m_commandMenus) {
        if (!m) continue; // gone with the window being closed
        m->clear();
        m->menuAction()->setVisible(false);
    }
    CChildFrame* child = ActiveChild();
    std::map<QMenu*, const QWidget*> lastView; // a separator between the views' commands
    // A window showing a form beside its list offers a command both have once: the form's, which
    // shows the record the command works on.
    std::map<QMenu*, QSet<QString>> titles;
    auto key = [](const QAction* a) {
        const auto id = ActionCommand(a);
        return id ? QString::number(static_cast<int>(*id)) : QString(a->text()).remove(QLatin1Char('&'));
    };
    QList<CViewNC*> views = child ? child->Views() : QList<CViewNC*>();
    std::stable_partition(views.begin(), views.end(), [](const CViewNC* v) {
        return v->Kind() == ViewKind::CollectionsForm || v->Kind() == ViewKind::WorkNamesForm;
    });
    for (CViewNC* v : views)
        if (auto* w = dynamic_cast<QWidget*>(v))
            for (QAction* a : w->actions()) {
                const QString title = a->property(kViewMenuProperty).toString();
                if (title.isEmpty()) continue;
                QMenu* menu = CommandMenu(title);
                const QString text = key(a);
                if (titles[menu].contains(text)) continue;
                titles[menu].insert(text);
                if (lastView.count(menu) && lastView[menu] != w) menu->addSeparator();
                lastView[menu] = w;
                menu->addAction(a);
                menu->menuAction()->setVisible(true);
            }
}

QMenu* CMainFrame::CommandMenu(const QString& title) {
    for (QMenu* m : m_commandMenus)
        if (m && m->title() == title) return m;
    auto* menu = new QMenu(title, this);
    menuBar()->insertMenu(m_toolsMenuAction, menu);
    m_commandMenus.push_back(menu);
    return menu;
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    // The data windows close after this frame's members are gone: they must not call back.
    disconnect(m_mdi, nullptr, this, nullptr);
}

void CMainFrame::CreateMenusAndToolbar() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // Ctrl N belongs to the forms' New record, as Ctrl S to their Save.
    // The desktop theme's icons where it has them, our own otherwise.
    auto icon = [](const char* name) {
        return QIcon::fromTheme(QString::fromLatin1(name),
                                QIcon(QStringLiteral(":/icons/actions/%1.png").arg(QLatin1String(name))));
    };
    QAction* newAct =
        file->addAction(icon("document-new"), QStringLiteral("&New"), this, &CMainFrame::OnFileNew);
    newAct->setStatusTip(QStringLiteral("Create a new, empty database"));
    QAction* openAct =
        file->addAction(icon("document-open"), QStringLiteral("&Open"), this, &CMainFrame::OnFileOpen);
    openAct->setShortcut(QKeySequence::Open);
    openAct->setStatusTip(QStringLiteral("Open a database and make it the current one"));
    QAction* saveAsAct = file->addAction(icon("document-save-as"), QStringLiteral("&Save as..."), this,
                                         &CMainFrame::OnFileSaveAs);
    saveAsAct->setStatusTip(QStringLiteral("Copy the current database and go on working on the copy"));
    file->addSeparator();
    m_recentMenu = file->addMenu(QStringLiteral("&Recent databases"));
    m_recentMenu->setObjectName(QStringLiteral("recentMenu"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &CMainFrame::FillRecentMenu);
    FillRecentMenu();
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close); // Ctrl Q switches views
    // Without an Alt letter: the forms' labels hold every letter of its name.
    AddHistoryMenu(*this, menuBar()->addMenu(QStringLiteral("Edit")));

    // The service panels add their entries above Reset settings when they register.
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Service tools"));
    m_toolsMenuAction = tools->menuAction();
    m_resetSettingsAction =
        tools->addAction(QStringLiteral("Reset settings"), this, &CMainFrame::OnResetSettings);
    m_resetSettingsAction->setStatusTip(
        QStringLiteral("Forget every stored setting: database path, filters, sort criteria"));

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    window->addAction(QStringLiteral("Close &all windows"), this, &CMainFrame::OnCloseAllWindows);
    window->addAction(QStringLiteral("&Tile"), m_mdi, &QMdiArea::tileSubWindows);
    window->addAction(QStringLiteral("&Cascade"), m_mdi, &QMdiArea::cascadeSubWindows);
    // The open windows, numbered, the active one checked: Alt W and a digit reach each.
    const int fixedEntries = static_cast<int>(window->actions().size());
    connect(window, &QMenu::aboutToShow, this, [this, window, fixedEntries] {
        const QList<QAction*> entries = window->actions();
        for (qsizetype i = fixedEntries; i < entries.size(); ++i) {
            window->removeAction(entries[i]);
            entries[i]->deleteLater();
        }
        const QList<QMdiSubWindow*> open = m_mdi->subWindowList();
        if (!open.isEmpty()) window->addSeparator();
        for (qsizetype i = 0; i < open.size(); ++i) {
            QMdiSubWindow* sub = open[i];
            const QString number =
                i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("%1 ").arg(i + 1);
            QAction* entry =
                window->addAction(number + sub->windowTitle(), this, [this, sub = QPointer(sub)] {
                    if (sub) m_mdi->setActiveSubWindow(sub);
                });
            entry->setCheckable(true);
            entry->setChecked(sub == m_mdi->activeSubWindow());
        }
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* helpAct =
        help->addAction(icon("help-contents"), QStringLiteral("&Help F1"), this, &CMainFrame::OnHelp);
    helpAct->setShortcut(QKeySequence::HelpContents);
    help->addAction(QStringLiteral("&About NerivoCollections"), this, &CMainFrame::OnAbout);

    QToolBar* bar = addToolBar(QStringLiteral("Standard"));
    bar->setObjectName(QStringLiteral("standardToolBar"));
    bar->setMovable(true);
    bar->addAction(newAct);
    bar->addAction(openAct);
    bar->addAction(saveAsAct);
    bar->addSeparator();
    bar->addAction(helpAct);
    bar->addSeparator();
    auto* findBox = new CFindBoxNC(bar);
    findBox->setObjectName(QStringLiteral("quickFind"));
    const CCommandInfoNC find = CommandInfo(CommandId::QuickFind);
    findBox->setPlaceholderText(QStringLiteral("Find (%1)").arg(find.key.toString(QKeySequence::NativeText)));
    findBox->setToolTip(QString::fromUtf8(find.tip));
    findBox->setClearButtonEnabled(true);
    findBox->setMaximumWidth(260);
    findBox->setEnabled(false); // until a data window is active
    findBox->find = [this](bool backwards) { RunQuickFind(backwards); };
    connect(findBox, &QLineEdit::textEdited, this,
            [this] { findChild<QLabel*>(QStringLiteral("findStatus"))->hide(); });
    findBox->leave = [this] {
        if (CQuickFindTargetNC* target = QuickFindTarget()) target->FocusView();
    };
    m_quickFind = findBox;
    bar->addWidget(findBox);
}

void CMainFrame::CreateStatusBar() {
    statusBar()->showMessage(QStringLiteral("Ready"));
    // Permanent, so that menu tips do not hide it.
    m_recordStatus = new QLabel(this);
    m_recordStatus->setObjectName(QStringLiteral("recordStatus"));
    m_recordStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* findStatus = new QLabel(this);
    findStatus->setObjectName(QStringLiteral("findStatus"));
    findStatus->hide();
    statusBar()->addPermanentWidget(findStatus);
    statusBar()->addPermanentWidget(m_recordStatus, 1);
    auto indicator = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(44);
        l->setAlignment(Qt::AlignCenter);
        l->setEnabled(false);
        statusBar()->addPermanentWidget(l);
        return l;
    };
    m_caps = indicator(QStringLiteral("CAP"));
    m_num = indicator(QStringLiteral("NUM"));
    m_scroll = indicator(QStringLiteral("SCRL"));
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // F1 on a command in one of the command menus: the command's help page.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1)
        if (auto* menu = qobject_cast<QMenu*>(watched);
            menu && std::find(m_commandMenus.begin(), m_commandMenus.end(), menu) != m_commandMenus.end())
            if (QAction* a = menu->activeAction(); a && a->property(kHelpTopicProperty).isValid()) {
                const QString topic = a->property(kHelpTopicProperty).toString();
                menu->close();
                ShowHelpTopic(topic);
                return true;
            }
    // F1 in a dialog (or in any window but the main one and help): the dialog's own topic, as its
    // Help button shows it; a window without one shows the topic of the active data window.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        !qobject_cast<QMenu*>(watched)) {
        QWidget* window = QApplication::activeWindow();
        if (!window) window = QApplication::activeModalWidget();
        if (window && window != this && !qobject_cast<CHelpWindow*>(window)) {
            for (auto* box : window->findChildren<QDialogButtonBox*>())
                if (QPushButton* help = box->button(QDialogButtonBox::Help); help && help->isVisible()) {
                    help->click();
                    return true;
                }
            if (const QString running = qApp->property(kRunningHelpTopicProperty).toString();
                !running.isEmpty())
                ShowHelpTopic(running);
            else
                OnHelp();
            return true;
        }
    }
    // The lock keys' state as far as the program has seen them pressed.
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_CapsLock:
            m_capsOn = !m_capsOn;
            m_caps->setEnabled(m_capsOn);
            break;
        case Qt::Key_NumLock:
            m_numOn = !m_numOn;
            m_num->setEnabled(m_numOn);
            break;
        case Qt::Key_ScrollLock:
            m_scrollOn = !m_scrollOn;
            m_scroll->setEnabled(m_scrollOn);
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::StartUp(const std::optional<std::string>& file) {
    showMaximized();
    m_context.state.currentDatabasePath = StartupDatabasePath(m_context.port, m_context.settings);
    UpdateTitle();
    OpenView(ViewKind::StartPanel);
    if (file) OpenDatabasePath(*file);
}

void CMainFrame::UpdateTitle() {
    setWindowTitle(QString::fromStdString(MainWindowTitle(m_context.state.currentDatabasePath)));
}

void CMainFrame::RegisterView(ViewKind kind, OpenRule rule, ViewFactory factory) {
    m_views[kind] = {rule, std::move(factory)};
}

QList<CChildFrame*> CMainFrame::Children() const {
    QList<CChildFrame*> out;
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (auto* c = qobject_cast<CChildFrame*>(w); c && !c->IsClosed()) out.push_back(c);
    return out;
}

CChildFrame* CMainFrame::ActiveChild() const {
    auto* c = qobject_cast<CChildFrame*>(m_mdi->activeSubWindow());
    return c && !c->IsClosed() ? c : nullptr;
}

CChildFrame* CMainFrame::FindStartPanel() const {
    for (CChildFrame* c : Children())
        if (c->IsStartPanel()) return c;
    return nullptr;
}

CChildFrame* CMainFrame::AddChild(std::shared_ptr<CNerivoCollectionsDoc> doc, QWidget* view) {
    auto* frame = new CChildFrame(m_context, doc, view);
    for (CViewNC* v : frame->Views())
        doc->AddView(v);
    m_mdi->addSubWindow(frame);
    connect(frame, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, [this] { EnsureStartPanel(); }); });
    // The start panel is always maximised: its title would only repeat the main window's.
    frame->setWindowTitle(frame->IsStartPanel() ? QString() : view->windowTitle());
    return frame;
}

QWidget* CMainFrame::MakeView(const ViewFactory& factory, CNerivoCollectionsDoc& doc) {
    try {
        return factory(m_context, doc);
    } catch (const CEngineError& e) {
        m_context.port.ShowMessage("Error 714589: Cannot open dataset.\n" + e.Description());
        return nullptr;
    }
}

CChildFrame* CMainFrame::OpenView(ViewKind viewKind) {
    auto reg = m_views.find(viewKind);
    if (reg == m_views.end()) return nullptr;
    const OpenRule rule = reg->second.rule;
    // 1. A data window replaces the start panel of its group.
    if (CChildFrame* active = ActiveChild(); active && rule != OpenRule::StartPanel) {
        const auto doc = active->SharedDocument();
        for (CChildFrame* c : Children())
            if (c->IsStartPanel() && c->SharedDocument() == doc) c->ForceClose();
    }
    // 2. An active window: its document gets the view (or shows the one it has).
    if (CChildFrame* active = ActiveChild(); active && rule == OpenRule::DataView) {
        const auto doc = active->SharedDocument();
        for (CChildFrame* c : Children())
            if (c->SharedDocument() == doc && c->HasView(viewKind)) {
                m_mdi->setActiveSubWindow(c);
                return c;
            }
        QWidget* view = MakeView(reg->second.factory, *doc);
        if (!view) return nullptr;
        CChildFrame* frame = AddChild(doc, view);
        frame->show();
        return frame;
    }
    // 3. Otherwise a new document with the view.
    if (rule == OpenRule::DataView && !IsReadableFile(m_context.state.currentDatabasePath)) {
        m_context.port.ShowMessage(
            "Caution: Invalid name of database\nPlease open a valid database with menu: file>open");
        if (FindStartPanel()) return nullptr;
        return OpenView(ViewKind::StartPanel);
    }
    if (rule == OpenRule::StartPanel) {
        if (CChildFrame* existing = FindStartPanel()) {
            m_mdi->setActiveSubWindow(existing);
            return existing;
        }
    }
    auto doc = std::make_shared<CNerivoCollectionsDoc>();
    QWidget* view = MakeView(reg->second.factory, *doc);
    if (!view) return nullptr;
    CChildFrame* frame = AddChild(doc, view);
    if (rule == OpenRule::Panel) {
        frame->setGeometry(0, 0, 450, 300);
        frame->show();
    } else {
        frame->showMaximized();
    }
    return frame;
}

void CMainFrame::NotifyStartPanel(int code) {
    if (CChildFrame* panel = FindStartPanel()) {
        CZelle hint;
        panel->Document().UpdateAllViews(nullptr, code, hint);
    }
}

void CMainFrame::OnFileNew() {
    if (!SaveOrDiscardAllEdits()) return;
    // As for File/Open: the data windows' sets hold the current file open, and a new database
    // may take its name; they would go on writing to the backup. The windows are deleted later,
    // so their connections are closed here.
    for (CChildFrame* c : Children())
        if (!c->IsStartPanel()) {
            c->ForceClose();
            c->Document().CloseDatabase();
        }
    if (!FileNewCommand(m_context.port, m_context.settings, m_context.state)) return;
    UpdateTitle();
    NotifyStartPanel(Notice::DatabaseSavedAs);
    m_context.port.ShowMessage("New database created: " + m_context.state.currentDatabasePath,
                               "New database");
}

bool CMainFrame::CloseDataWindowsForOpen() {
    if (!SaveOrDiscardAllEdits()) return false;
    // Sets already open keep the file they were opened on: close every data window first.
    for (CChildFrame* c : Children())
        if (!c->IsStartPanel()) c->ForceClose();
    return true;
}

void CMainFrame::OnFileOpen() {
    if (!CloseDataWindowsForOpen()) return;
    const int64_t conversions = JetConversionsDone();
    const bool opened = FileOpenCommand(m_context.port, m_context.settings, m_context.state);
    if (opened) UpdateTitle();
    NotifyStartPanel(Notice::DatabaseOpened);
    if (opened) ShowConvertedRecords(conversions);
}

void CMainFrame::OpenDatabasePath(const std::string& path) {
    if (!CloseDataWindowsForOpen()) return;
    const int64_t conversions = JetConversionsDone();
    const bool opened = OpenDatabaseFile(m_context.port, m_context.settings, m_context.state, path);
    if (opened) UpdateTitle();
    NotifyStartPanel(Notice::DatabaseOpened);
    if (opened) ShowConvertedRecords(conversions);
}

void CMainFrame::ShowConvertedRecords(int64_t conversionsBefore) {
    // A Jet file just converted: its records are what the user came for.
    if (JetConversionsDone() == conversionsBefore) return;
    for (const auto& [text, action] : m_startButtons)
        if (text == QStringLiteral("&Collections")) return action();
}

void CMainFrame::EnsureStartPanel() {
    // Never an empty grey area: with the last window gone, the start panel comes back.
    if (m_closing || !Children().isEmpty()) return;
    // A service panel left the program without a database: the stored one is current again.
    if (m_context.state.currentDatabasePath.empty()) {
        m_context.state.currentDatabasePath =
            m_context.settings.GetText(SectionDatabase, KeyDatabaseFile, DefaultDatabasePath);
        UpdateTitle();
    }
    OpenView(ViewKind::StartPanel);
}

void CMainFrame::FillRecentMenu() {
    m_recentMenu->clear();
    const std::vector<std::string> recent = RecentDatabases(m_context.settings);
    for (size_t i = 0; i < recent.size(); ++i) {
        const std::string path = recent[i];
        // "&1 /home/ann/plants.mdb": the digit opens it from the keyboard.
        const QString text =
            QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(QString::fromStdString(path))
                                                        .replace(QLatin1Char('&'), QStringLiteral("&&")));
        m_recentMenu->addAction(text, this, [this, path] {
            if (!IsReadableFile(path)) {
                m_context.port.ShowMessage("The database '" + path +
                                           "' cannot be found any more; it is taken off the list.");
                RemoveRecentDatabase(m_context.settings, path);
                return;
            }
            OpenDatabasePath(path);
        });
    }
    if (recent.empty()) m_recentMenu->addAction(QStringLiteral("(none yet)"))->setEnabled(false);
}

namespace {

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        paths.push_back(url.isLocalFile() ? url.toLocalFile().toStdString() : std::string());
    return paths;
}

} // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedDatabaseFile(LocalFiles(event->mimeData()))) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const auto file = DroppedDatabaseFile(LocalFiles(event->mimeData()));
    if (!file) return;
    event->acceptProposedAction();
    // Opened once the drop has ended: the messages of identification must not run inside it.
    const std::string path = *file;
    QTimer::singleShot(0, this, [this, path] { OpenDatabasePath(path); });
}

void CMainFrame::OnFileSaveAs() {
    if (!FileSaveAsCommand(m_context.port, m_context.settings, m_context.state)) return;
    UpdateTitle();
    NotifyStartPanel(Notice::DatabaseSavedAs);
}

void CMainFrame::OnResetSettings() {
    ResetSettingsCommand(m_context.port, m_context.settings, m_context.state);
    UpdateTitle();
    if (CChildFrame* active = ActiveChild()) {
        CZelle hint;
        active->Document().UpdateAllViews(nullptr, Notice::DatabaseOpened, hint);
    }
}

bool CMainFrame::SaveOrDiscardAllEdits() {
    for (CChildFrame* c : Children())
        if (!c->Document().SaveOrDiscardEdits(m_context.port)) return false;
    return true;
}

void CMainFrame::OnCloseAllWindows() {
    if (!SaveOrDiscardAllEdits()) return;
    for (CChildFrame* c : Children())
        c->ForceClose();
    OpenView(ViewKind::StartPanel);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!SaveOrDiscardAllEdits()) {
        event->ignore();
        return;
    }
    m_closing = true;
    for (CChildFrame* c : Children())
        c->ForceClose();
    if (m_help) m_help->close();
    event->accept();
}

void CMainFrame::OnHelp() {
    // The topic of the active window's records, or the introduction.
    QString topic = QStringLiteral("introduction.htm");
    if (CChildFrame* child = ActiveChild()) {
        if (child->HasView(ViewKind::CollectionsForm) || child->HasView(ViewKind::CollectionsList))
            topic = QStringLiteral("CollectionsView.htm");
        else if (child->HasView(ViewKind::WorkNamesForm) || child->HasView(ViewKind::WorkNamesList))
            topic = QStringLiteral("WorkNamesView.htm");
    }
    ShowHelpTopic(topic);
}

void CMainFrame::ShowHelpTopic(const QString& topic) {
    // While a dialog is modal every other window is blocked behind it: the help opens as the
    // dialog's own window, in front and usable, and goes with the dialog.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        auto* help = modal->findChild<CHelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
        if (!help) {
            help = new CHelpWindow(modal);
            help->setAttribute(Qt::WA_DeleteOnClose);
        }
        help->ShowTopic(topic);
        return;
    }
    if (!m_help) m_help = new CHelpWindow(this);
    m_help->ShowTopic(topic);
}

void CMainFrame::OnAbout() {
    CAboutDialog about(m_context.port, this);
    about.exec();
}

} // namespace nc
