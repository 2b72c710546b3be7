// The service panels as the user meets them: opened from Service tools, their buttons'
// states after a file is chosen, their results, and the merge panel's menus.
#include "TestShellNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/service/MergeDatabasesNC.h"
#include "gui/app/CommandMenusNC.h"
#include "gui/service/CServicePanelNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/RecordViewsNC.h"

#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace nc;

// Drives the service panels through a test shell whose scripted port answers questions, returns
// file names and fills dialogs in the order the test queues them. Each test makes its database
// files in one shared temporary directory, opens a panel by triggering its entry in the Service
// tools menu, then checks window titles, button states and the texts the panel or port reports.
// The merge test also lists the panel's actions with the menu each is tagged for. While a panel
// opened from the menu is showing, no database is current, and closing it restores the stored
// database and the start panel.
class ServicePanelsTest : public QObject {
    Q_OBJECT

    std::string MakeDatabase(const QString& name, const char* version = nullptr) {
        // The file goes into m_dir, which every test of this object shares, so names repeat across
        // tests and an earlier copy must be removed before CreateDatabase writes a fresh one.
        const std::string path = m_dir.filePath(name).toStdString();
        QFile::remove(QString::fromStdString(path)); // each test makes its own
        // A local scripted interaction, separate from any shell's port, is handed to
        // CreateDatabase; a failure aborts the whole run through qFatal, since no later check
        // means anything without the file.
        CScriptedInteractionNC quiet;
        if (!CreateDatabase(quiet, path, true)) qFatal("cannot create a database");
        // A version string overwrites the DBSTRUCTURE row of the Settings table, so the panels see
        // the file as that structure version, for example "20090805", which the check panel treats
        // as too old.
        if (version) {
            // db lives only inside this branch, so its connection is gone before the caller opens
            // the same file.
            CDatabase db;
            db.Open(path);
            db.Execute(std::string("UPDATE [Settings] SET [Content]='") + version +
                       "' WHERE [Kind]='DBSTRUCTURE'");
        }
        return path;
    }

    // Matches the exact text, mnemonic ampersands included, and searches only visible top-level
    // items that carry a submenu. Returns null when no item matches.
    static QAction* MenuAction(QMenuBar* bar, const QString& menu, const QString& text) {
        for (QAction* m : bar->actions())
            if (m->menu() && m->text() == menu && m->isVisible())
                for (QAction* a : m->menu()->actions())
                    if (a->text() == text) return a;
        return nullptr;
    }

    // Shared by every test in this object; files stay until the object is destroyed.
    QTemporaryDir m_dir;

private slots:
    // Each entry must open exactly one child window with the panel's title and a 450 by 300 size,
    // and must clear the current database path while that panel is open.
    void PanelsOpenFromServiceToolsWithoutADatabase() {
        struct Case {
            const char* entry;
            const char* title;
        };
        const Case cases[] = {
            {"Check database structure", "NerivoCollections: Check of the database structure."},
            {"Update database structure", "NerivoCollections: Update of database structure."},
            {"Merge two databases", "NerivoCollections: Merge two databases."}};
        // Every case gets a new shell and a freshly made current database, so the path cleared by
        // one panel cannot carry over to the next case.
        for (const auto& c : cases) {
            nc::test::Shell shell;
            shell.context.state.currentDatabasePath = MakeDatabase(QStringLiteral("current.mdb"));
            QAction* entry = MenuAction(shell.frame.menuBar(), QStringLiteral("&Service tools"), c.entry);
            QVERIFY2(entry, c.entry);
            entry->trigger();
            QCOMPARE(shell.frame.Children().size(), 1);
            CChildFrame* child = shell.frame.Children().first();
            QCOMPARE(child->windowTitle(), QString::fromUtf8(c.title));
            QCOMPARE(child->size(), QSize(450, 300));
            QVERIFY(shell.context.state.currentDatabasePath.empty());
            // Closed: the stored database is current again, under the start panel.
            shell.settings.WriteText("Database", "DBFilename", "/data/stored.mdb");
            child->close();
            // Deferred deletions and other posted events are flushed three times, so work queued
            // while the panel goes away, and work queued by that work, has run before the checks.
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
            }
            QCOMPARE(shell.context.state.currentDatabasePath, std::string("/data/stored.mdb"));
            QVERIFY(shell.frame.FindStartPanel());
        }
    }

    // A panel works on files: it asks before it closes the data windows, and No leaves them open.
    void PanelAsksBeforeItClosesTheDataWindows() {
        // This shell starts up with a real database and an open Collections form, so the panel
        // meets open data windows.
        nc::test::Shell shell;
        RegisterRecordViews(shell.frame);
        shell.frame.StartUp(MakeDatabase(QStringLiteral("open.mdb")));
        shell.frame.OpenView(ViewKind::CollectionsForm);
        QVERIFY(shell.Find<CCollectionsFormView>());
        // The port hands out queued answers in order; this single No refuses the question asked
        // before the data windows are closed.
        shell.port.answers = {Answer::No};
        OpenServicePanelFor(shell, "Check database structure");
        // Exactly one message, marked as a question and naming the close, must have been shown;
        // the form still open and no check panel prove that No cancelled the opening.
        QCOMPARE(shell.port.shown.size(), size_t(1));
        QVERIFY(shell.port.shown[0].question);
        QVERIFY2(shell.port.LastText().find("The data windows will be closed first.") != std::string::npos,
                 shell.port.LastText().c_str());
        QVERIFY(shell.Find<CCollectionsFormView>());
        QVERIFY(!shell.Find<CCheckPanelFormViewNC>());

        // Yes on the same entry closes the Collections form and opens the check panel.
        shell.port.answers = {Answer::Yes};
        OpenServicePanelFor(shell, "Check database structure");
        QVERIFY(!shell.Find<CCollectionsFormView>());
        QVERIFY(shell.Find<CCheckPanelFormViewNC>());
    }

    // The Check button starts disabled, stays disabled for a file of an old structure version and
    // enables only for a current file, which is also stored as the DBFilename setting.
    void CheckPanelChecksOnlyACurrentDatabase() {
        nc::test::Shell shell;
        const std::string current = MakeDatabase(QStringLiteral("current.mdb"));
        const std::string old = MakeDatabase(QStringLiteral("old.mdb"), "20090805");
        OpenServicePanelFor(shell, "Check database structure");
        auto* panel = shell.Find<CCheckPanelFormViewNC>();
        QVERIFY(panel);
        QPushButton* checkButton = panel->Button(QStringLiteral("Check database"));
        QVERIFY(!checkButton->isEnabled());
        // files queues the path the port returns for the next file request, so clicking Open
        // database picks this file without a dialog.
        shell.port.files = {old};
        panel->Button(QStringLiteral("Open database"))->click();
        QVERIFY(!checkButton->isEnabled());
        QVERIFY(panel->Info().contains(QStringLiteral("Version: 20090805")));
        shell.port.files = {current};
        panel->Button(QStringLiteral("Open database"))->click();
        QVERIFY(checkButton->isEnabled());
        QCOMPARE(shell.settings.GetText("Database", "DBFilename", ""), current);
        // A clean check reports no deviations and names a log made by appending "_diag.txt" to the
        // database path, for example "current.mdb" gives "current.mdb_diag.txt".
        checkButton->click();
        QCOMPARE(panel->Info(), QString::fromStdString(
                                    "No deviations found: the structure is as it should be. The log is in: " +
                                    current + "_diag.txt"));
    }

    // For an older file Update is enabled, the confirmation is answered Yes, success is reported
    // and Update is disabled; reopening the same file then finds it up to date and leaves Update
    // disabled.
    void UpdatePanelUpdatesAnOlderDatabaseOnce() {
        nc::test::Shell shell;
        const std::string old = MakeDatabase(QStringLiteral("old.mdb"), "20090817");
        OpenServicePanelFor(shell, "Update database structure");
        auto* panel = shell.Find<CUpdatePanelFormViewNC>();
        QVERIFY(panel);
        QPushButton* update = panel->Button(QStringLiteral("Update database"));
        shell.port.files = {old};
        panel->Button(QStringLiteral("Open database"))->click();
        QVERIFY(update->isEnabled());
        shell.port.answers = {Answer::Yes};
        update->click();
        QCOMPARE(panel->Info(),
                 QStringLiteral("Congratulations! Update successful.\nYour database is up-to-date again!"));
        QVERIFY(!update->isEnabled());
        // The same path is queued again for the second Open database click.
        shell.port.files = {old};
        panel->Button(QStringLiteral("Open database"))->click();
        QVERIFY(!update->isEnabled());
        QCOMPARE(panel->Info(), QStringLiteral("The database is up-to-date!\nNothing to do."));
    }

    // Goal and source are both freshly created current databases, so the main run has nothing to
    // move and reports zero for each count.
    void MergePanelOffersItsMenusAndEnablesControlMergingAfterAMainRun() {
        nc::test::Shell shell;
        const std::string goal = MakeDatabase(QStringLiteral("goal.mdb"));
        const std::string source = MakeDatabase(QStringLiteral("source.mdb"));
        OpenServicePanelFor(shell, "Merge two databases");
        auto* panel = shell.Find<CMergePanelFormViewNC>();
        QVERIFY(panel);
        QCoreApplication::processEvents();
        // The panel's commands, each naming the menu the main window lists it in.
        QStringList commands;
        // Each entry joins the menu name stored in kViewMenuProperty with the action text, so
        // "&Merge &Merge databases" is the action "&Merge databases" listed under "&Merge"; the
        // comparison also fixes the order of all six actions.
        for (QAction* a : panel->actions())
            commands << a->property(kViewMenuProperty).toString() + " " + a->text();
        QCOMPARE(commands,
                 QStringList({"&Merge &Merge databases", "&Merge &Control merging",
                              "&Merge Merges databases table [Collections]", "&Merge Enable control merging",
                              "&Add Check preconditions for addition", "&Add Add databases"}));
        QPushButton* merge = panel->Button(QStringLiteral("Merge databases"));
        QPushButton* control = panel->Button(QStringLiteral("Control merging"));
        // Both run buttons stay disabled until two databases have been chosen.
        QVERIFY(!merge->isEnabled() && !control->isEnabled());
        // The queued handler fills the two-database dialog's model instead of showing it; the
        // reference dynamic_cast throws std::bad_cast if the panel asks for another dialog, which
        // fails the test.
        shell.port.dialogs.push_back([&](CDialogModel& m) {
            auto& two = dynamic_cast<CDialogOpenTwoDatabasesModel&>(m);
            two.source = source;
            two.goal = goal;
            return true;
        });
        panel->Button(QStringLiteral("Open databases"))->click();
        // After opening, only Merge is enabled; Control merging waits for a main run.
        QVERIFY(merge->isEnabled() && !control->isEnabled());
        // Three Ok answers are queued for the messages of the merge run; the last text the port
        // showed is its summary.
        shell.port.answers = {Answer::Ok, Answer::Ok, Answer::Ok};
        merge->click();
        QCOMPARE(
            QString::fromStdString(shell.port.LastText()),
            QStringLiteral("Merge main run done: 0 records appended, 0 completed from the source, 0 left "
                           "for the question database."));
        // Control merging is enabled once the main run has finished.
        QVERIFY(control->isEnabled());
    }

private:
    // Opens a panel by triggering its Service tools entry, matched by exact text.
    void OpenServicePanelFor(nc::test::Shell& shell, const char* entry) {
        MenuAction(shell.frame.menuBar(), QStringLiteral("&Service tools"), QString::fromUtf8(entry))
            ->trigger();
    }
};

QTEST_MAIN(ServicePanelsTest)
#include "service_panels_test.moc"
