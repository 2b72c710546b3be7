// The commands of every kind of window as the menus show them: each label once in its menu,
// each key bound to one command only, and a command's key the same in every window.
#include "TestShellNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "gui/app/CHelpWindow.h"
#include "gui/app/CommandCatalogueNC.h"
#include "gui/dialogs/CDialogsSortSearch.h"
#include "gui/lists/ListWindowsNC.h"
#include "gui/views/RecordViewsNC.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>
#include <set>

using namespace nc;

// Each slot makes its own Shell on a new database from MakeDatabase, so no window or setting
// carries over between cases.
class CommandCatalogueTest : public QObject {
    Q_OBJECT

    struct Shell : nc::test::Shell {
        // Registers the list windows as well as the record views, so their commands reach the
        // menus, then starts up on db as the program does.
        explicit Shell(const std::string& db) {
            RegisterRecordViews(frame);
            RegisterListWindows(frame);
            settings.WriteText("Database", "DBFilename", db);
            frame.resize(1300, 900);
            frame.StartUp();
        }
    };

    // A window of each kind, opened as the menus open it.
    struct WindowCase {
        // Names the case in failure messages.
        const char* name;
        // Runs on a freshly started frame to open the window.
        std::function<void(CMainFrame&)> open;
        // Checked against the active child after open, to show that the right window came up.
        ViewKind shows; // a view the window must hold
    };

    // The view helper sets both combined flags before OpenView, so the "form and list" cases open
    // one combined window and the others a separate one. The start panel case opens nothing and
    // relies on the window StartUp shows.
    static std::vector<WindowCase> Windows() {
        auto view = [](ViewKind kind, bool combined = false) {
            return [kind, combined](CMainFrame& f) {
                f.m_combinedCollections = combined;
                f.m_combinedWorkNames = combined;
                f.OpenView(kind);
            };
        };
        // Service panels open through OpenServicePanel, not OpenView.
        auto panel = [](ViewKind kind) { return [kind](CMainFrame& f) { OpenServicePanel(f, kind); }; };
        return {
            {"start panel", [](CMainFrame&) {}, ViewKind::StartPanel},
            {"Collections form", view(ViewKind::CollectionsForm), ViewKind::CollectionsForm},
            {"Collections list", view(ViewKind::CollectionsList), ViewKind::CollectionsList},
            {"Collections form and list", view(ViewKind::CollectionsForm, true), ViewKind::CollectionsList},
            {"Work names form", view(ViewKind::WorkNamesForm), ViewKind::WorkNamesForm},
            {"Work names list", view(ViewKind::WorkNamesList), ViewKind::WorkNamesList},
            {"Work names form and list", view(ViewKind::WorkNamesForm, true), ViewKind::WorkNamesList},
            {"preview", view(ViewKind::Preview), ViewKind::Preview},
            {"check panel", panel(ViewKind::CheckPanel), ViewKind::CheckPanel},
            {"update panel", panel(ViewKind::UpdatePanel), ViewKind::UpdatePanel},
            {"merge panel", panel(ViewKind::MergePanel), ViewKind::MergePanel},
        };
    }

    // One work name and one collection, so each data window has a record to show.
    std::string MakeDatabase() {
        return test::NewTestDatabase(m_dir, m_count,
                                     {"INSERT INTO [WorkNames]([Name]) VALUES ('Abies alba')",
                                      "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES "
                                      "('Abies alba','Abies alba')"});
    }

    // Strips every '&', so "&Sort" and "Sort" count as the same label.
    static QString Label(const QAction* a) { return QString(a->text()).remove(QLatin1Char('&')); }

    // What a key is bound to: a catalogue command, or an entry of the main window's own menus.
    static QString Owner(const QAction* a) {
        // Catalogue commands are keyed by their numeric id, so one command met in several windows,
        // or in both the form and the list, counts as a single owner; any other action is keyed by
        // its label.
        if (const auto id = ActionCommand(a)) return QStringLiteral("command %1").arg(static_cast<int>(*id));
        return QStringLiteral("menu entry ") + Label(a);
    }

    QTemporaryDir m_dir;
    int m_count = 0;

private slots:
    // keyOwners gathers keys across all windows, so each key must mean one thing everywhere, while
    // idKeys records which key each command showed in which window.
    void everyWindowShowsEachCommandOnceWithOneKey() {
        std::map<QString, std::set<QString>> keyOwners;             // key -> what it runs
        std::map<int, std::map<QString, std::set<QString>>> idKeys; // command -> key -> windows
        for (const WindowCase& w : Windows()) {
            // A new shell per case keeps the windows of earlier cases out of the active child and
            // the menus.
            Shell s(MakeDatabase());
            w.open(s.frame);
            CChildFrame* child = s.frame.ActiveChild();
            QVERIFY2(child && child->HasView(w.shows), w.name);
            QList<QAction*> actions;
            for (QAction* m : s.frame.menuBar()->actions()) {
                // Only visible top-level menus count; hidden ones belong to other kinds of window.
                if (!m->menu() || !m->isVisible()) continue;
                QSet<QString> labels;
                for (QAction* a : m->menu()->actions()) {
                    // Separators and submenu entries are skipped; within one menu a label may
                    // appear only once after '&' is stripped.
                    if (a->isSeparator() || a->menu()) continue;
                    QVERIFY2(
                        !labels.contains(Label(a)),
                        qPrintable(QStringLiteral("%1: %2 twice in %3").arg(w.name, a->text(), m->text())));
                    labels.insert(Label(a));
                    actions << a;
                }
            }
            // The window's own menu (Close) is the window's too.
            if (QMenu* system = child->systemMenu()) actions << system->actions();
            // The views' commands answer to their keys also where no menu lists them.
            for (CViewNC* v : child->Views())
                if (auto* widget = dynamic_cast<QWidget*>(v)) actions << widget->actions();
            for (const QAction* a : actions) {
                // Every shortcut counts toward ownership, but only the primary shortcut goes into
                // idKeys; an action with no key records "", which matches a command whose
                // catalogue key is empty.
                for (const QKeySequence& key : a->shortcuts())
                    keyOwners[key.toString()].insert(Owner(a));
                if (const auto id = ActionCommand(a))
                    idKeys[static_cast<int>(*id)][a->shortcut().toString()].insert(QString::fromUtf8(w.name));
            }
        }
        // A key with more than one owner fails and lists them all.
        for (const auto& [key, owners] : keyOwners)
            QVERIFY2(owners.size() == 1, qPrintable(key + QStringLiteral(" runs ") +
                                                    QStringList(owners.begin(), owners.end()).join(", ")));
        // For example, Sort seen with "F11" in one window and "" in another gives two keys and
        // fails with "'' in ...; 'F11' in ...".
        for (const auto& [id, keys] : idKeys) {
            const CCommandInfoNC info = CommandInfo(static_cast<CommandId>(id));
            QStringList seen;
            for (const auto& [key, windows] : keys)
                seen << QStringLiteral("'%1' in %2")
                            .arg(key, QStringList(windows.begin(), windows.end()).join(", "));
            QVERIFY2(keys.size() == 1 && keys.begin()->first == info.key.toString(),
                     qPrintable(QString::fromUtf8(info.label) + QStringLiteral(": ") + seen.join("; ")));
        }
        // Every command of the catalogue is offered by some window.
        for (CommandId id : AllCommands())
            QVERIFY2(idKeys.count(static_cast<int>(id)), CommandInfo(id).label);
    }

    // Each help topic the catalogue names must resolve to a non-empty resource; commands without a
    // topic are skipped.
    void everyHelpTopicOfTheCatalogueIsAPage() {
        for (CommandId id : AllCommands())
            if (const char* topic = CommandInfo(id).helpTopic)
                QVERIFY2(!CHelpWindow::TopicResource(QString::fromUtf8(topic)).isEmpty(), topic);
    }

    void f1OnAMenuCommandOpensItsHelpPage() {
        Shell s(MakeDatabase());
        // False, so the form opens without the list and the menus show the form's commands.
        s.frame.m_combinedCollections = false;
        s.frame.OpenView(ViewKind::CollectionsForm);
        struct Case {
            CommandId id;
            const char* page;
        };
        const Case cases[] = {{CommandId::Sort, "SortSearch.htm"},
                              {CommandId::SetFieldEntries, "CalculateFieldEntries.htm"},
                              {CommandId::ExportDarwinCore, "DarwinCore.htm"}};
        for (const Case& c : cases) {
            const CCommandInfoNC info = CommandInfo(c.id);
            QMenu* menu = nullptr;
            QAction* entry = nullptr;
            // The menu is matched by the catalogue's menu title; the loop does not stop, so the
            // last matching entry is the one used.
            for (QAction* m : s.frame.menuBar()->actions())
                if (m->menu() && m->text() == QString::fromUtf8(info.menu))
                    for (QAction* a : m->menu()->actions())
                        if (ActionCommand(a) == c.id) menu = m->menu(), entry = a;
            QVERIFY2(entry, info.label);
            // The menu must be shown and its entry highlighted for F1 to target that entry.
            menu->popup(QPoint(0, 0));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            menu->setActiveAction(entry);
            QTest::keyClick(menu, Qt::Key_F1);
            auto* help = s.frame.findChild<CHelpWindow*>();
            QVERIFY(help && help->isVisible());
            // F1 must both open the page and close the menu.
            QVERIFY(!menu->isVisible());
            QVERIFY2(
                help->Browser()->source().toString().endsWith(QString::fromUtf8(c.page), Qt::CaseInsensitive),
                qPrintable(help->Browser()->source().toString()));
        }
    }

    // Help from inside a modal dialog: F1 and the Help button open the dialog's page in front of it,
    // as a window the dialog does not block.
    void helpFromADialogOpensInFrontOfIt() {
        Shell s(MakeDatabase());
        s.frame.show();
        // Finds only a visible help window among the dialog's children, which requires the help
        // window to be parented to the dialog.
        auto helpOf = [](QWidget* dialog) -> CHelpWindow* {
            auto* help = dialog->findChild<CHelpWindow*>();
            return help && help->isVisible() ? help : nullptr;
        };
        // A missing window gives an empty string, so the checks fail with a message instead of a
        // crash.
        auto page = [](CHelpWindow* help) { return help ? help->Browser()->source().toString() : QString(); };

        CConfirmDialogModel model;
        model.title = "Split species name";
        model.text = "Do you really want this now?";
        model.helpTopic = "SpeciesNames.htm";
        model.askPassword = false;
        // The dialog's help requests go to the frame's ShowHelpTopic.
        CDialogConfirm dialog(
            model, [&s](const QString& topic) { s.frame.ShowHelpTopic(topic); }, &s.frame);
        QString byKey, byButton;
        bool inFront = false;
        // exec() blocks, so the zero-delay timer runs these steps inside the dialog's own event
        // loop while it is modal.
        QTimer::singleShot(0, [&] {
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_F1);
            CHelpWindow* help = helpOf(&dialog);
            byKey = page(help);
            // In front means a separate window whose parent is the dialog.
            inFront = help && help->isWindow() && help->parentWidget() == &dialog;
            // Closed first, so after the Help button the visible window found is the one the
            // button opened.
            if (help) help->close();
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
            byButton = page(helpOf(&dialog));
            // Rejecting ends exec().
            dialog.reject();
        });
        dialog.exec();
        QVERIFY2(byKey.endsWith(QStringLiteral("SpeciesNames.htm"), Qt::CaseInsensitive), qPrintable(byKey));
        QVERIFY(inFront);
        QVERIFY2(byButton.endsWith(QStringLiteral("SpeciesNames.htm"), Qt::CaseInsensitive),
                 qPrintable(byButton));

        // The History window has its page too.
        s.frame.OpenView(ViewKind::CollectionsForm);
        QString history;
        // Set before the trigger, since the History command opens a modal window and blocks; if no
        // modal window appears, history stays empty and the check fails.
        QTimer::singleShot(0, [&] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window) return;
            QTest::keyClick(window, Qt::Key_F1);
            history = page(helpOf(window));
            qobject_cast<QDialog*>(window)->reject();
        });
        // The Edit menu is found by its object name, the entry by its exact text.
        QAction* open = nullptr;
        for (QAction* m : s.frame.menuBar()->actions())
            if (m->menu() && m->menu()->objectName() == QStringLiteral("editMenu"))
                for (QAction* a : m->menu()->actions())
                    if (a->text() == QStringLiteral("&History...")) open = a;
        QVERIFY(open);
        open->trigger();
        QVERIFY2(history.endsWith(QStringLiteral("UndoHistory.htm"), Qt::CaseInsensitive),
                 qPrintable(history));

        // A dialog without a Help button: F1 shows the page of the command that opened it.
        QWidget view;
        QList<QAction*> actions;
        QString sortPage;
        // A bare widget with a Sort command whose handler opens a plain dialog; F1 in that dialog
        // must still lead to Sort's page.
        QAction* sort = AddCommandAction(&view, actions, CommandId::Sort, [&] {
            QDialog plain(&s.frame);
            QTimer::singleShot(0, [&] {
                QTest::keyClick(&plain, Qt::Key_F1);
                sortPage = page(helpOf(&plain));
                plain.reject();
            });
            plain.exec();
        });
        sort->trigger();
        QVERIFY2(sortPage.endsWith(QStringLiteral("SortSearch.htm"), Qt::CaseInsensitive),
                 qPrintable(sortPage));
    }
};

// QTEST_MAIN supplies main(); the .moc include serves the Q_OBJECT class defined here.
QTEST_MAIN(CommandCatalogueTest)
#include "command_catalogue_test.moc"
