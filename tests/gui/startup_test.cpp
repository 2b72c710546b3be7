// The program's shell driven as a user would: start-up, the File commands,
// Reset settings, the start panel and help; questions answered by a script.
#include "TestShellNC.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CHelpWindow.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CStartPanelFormViewNC.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace nc;
using nc::test::Shell;

// Drives the main frame through start-up, the start panel's New and Open buttons, Reset settings,
// window closing and help, each test with a fresh Shell whose settings store starts empty and
// whose scripted port supplies answers and file names. Database files are made in one temporary
// directory. The checks read the current database path, the stored DBFilename setting, the window
// title and the messages the port recorded.
class StartupTest : public QObject {
    Q_OBJECT

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Creates a current-structure database through its own scripted interaction; a failure aborts
    // the run with qFatal.
    std::string NewDatabase(const QString& name) {
        CScriptedInteractionNC quiet;
        const std::string path = Path(name).toStdString();
        if (!CreateDatabase(quiet, path, true)) qFatal("cannot create a test database");
        return path;
    }
    // Returns null when the frame has no start panel or its widget is of another type.
    static CStartPanelFormViewNC* Panel(CMainFrame& frame) {
        CChildFrame* c = frame.FindStartPanel();
        return c ? dynamic_cast<CStartPanelFormViewNC*>(c->widget()) : nullptr;
    }

    QTemporaryDir m_dir;

private slots:
    // With nothing stored, start-up shows no message and falls back to "./no database.mdb"; the
    // title starts with its base name "no database", and the start panel opens maximized.
    void firstStartWithAnEmptyStore() {
        Shell s;
        s.frame.StartUp();
        QCOMPARE(s.context.state.currentDatabasePath, std::string("./no database.mdb"));
        QCOMPARE(s.frame.windowTitle(), QStringLiteral("no database......NerivoCollections, Nerivolab 2012"));
        QVERIFY(s.port.shown.empty());
        QVERIFY(Panel(s.frame));
        QCOMPARE(Panel(s.frame)->DatabaseLine(), QStringLiteral("Current database: ./no database.mdb"));
        QVERIFY(s.frame.FindStartPanel()->isMaximized());
    }

    // The DBSTRUCTURE version is set back so start-up finds the file older: one message is shown,
    // the fallback path becomes current, yet the stored DBFilename keeps the old file.
    void storedOlderDatabaseIsRefusedAtStart() {
        const std::string old = NewDatabase("old.mdb");
        {
            CDatabase db;
            db.Open(old);
            db.Execute("UPDATE [Settings] SET [Content]='20090805' WHERE [Kind]='DBSTRUCTURE'");
        }
        Shell s;
        s.settings.WriteText("Database", "DBFilename", old);
        s.frame.StartUp();
        QCOMPARE(s.port.shown.size(), size_t(1));
        QVERIFY(s.port.LastText().find("is of an older version") != std::string::npos);
        QCOMPARE(s.context.state.currentDatabasePath, std::string("./no database.mdb"));
        QCOMPARE(s.settings.GetText("Database", "DBFilename", ""), old);
    }

    void storedCurrentDatabaseIsOpened() {
        const std::string good = NewDatabase("plants.mdb");
        Shell s;
        s.settings.WriteText("Database", "DBFilename", good);
        s.frame.StartUp();
        // The title takes the file's base name, "plants" from "plants.mdb".
        QCOMPARE(s.context.state.currentDatabasePath, good);
        QCOMPARE(s.frame.windowTitle(), QStringLiteral("plants......NerivoCollections, Nerivolab 2012"));
    }

    // Both file requests return an existing file; Cancel makes New ask again, and after Ok a
    // backup named with the base name plus "Backup1", here "takenBackup1.mdb", exists beside the
    // new database.
    void fileNewAsksAgainAfterCancel() {
        const std::string taken = NewDatabase("taken.mdb");
        Shell s;
        s.frame.StartUp();
        s.port.files = {taken, taken};
        s.port.answers = {Answer::Cancel, Answer::Ok};
        QTest::mouseClick(Panel(s.frame)->NewButton(), Qt::LeftButton);
        QCOMPARE(s.port.fileRequests.size(), size_t(2));
        QVERIFY(QFile::exists(Path("takenBackup1.mdb")));
        QCOMPARE(s.context.state.currentDatabasePath, taken);
        QCOMPARE(s.settings.GetText("Database", "DBFilename", ""), taken);
        QCOMPARE(s.frame.windowTitle(), QStringLiteral("taken......NerivoCollections, Nerivolab 2012"));
        QCOMPARE(Panel(s.frame)->DatabaseLine(), QString::fromStdString("Current database: " + taken));
        QCOMPARE(s.port.LastText(), "New database created: " + taken);
        QCOMPARE(s.port.shown.back().caption, std::string("New database"));
    }

    // A text file with a .mdb name is refused with a numbered message, and the current path,
    // stored setting and title still name the earlier database.
    void fileOpenOfAForeignFileChangesNothing() {
        const std::string good = NewDatabase("good.mdb");
        Shell s;
        s.settings.WriteText("Database", "DBFilename", good);
        s.frame.StartUp();
        QFile letter(Path("letter.mdb"));
        QVERIFY(letter.open(QIODevice::WriteOnly));
        letter.write("Dear collector, this is a letter and no database at all.\n");
        letter.close();
        s.port.files = {Path("letter.mdb").toStdString()};
        QTest::mouseClick(Panel(s.frame)->OpenButton(), Qt::LeftButton);
        // rfind from position 0 tests only whether the text starts with this prefix.
        QVERIFY(s.port.LastText().rfind("Message 466728:", 0) == 0);
        QCOMPARE(s.context.state.currentDatabasePath, good);
        QCOMPARE(s.settings.GetText("Database", "DBFilename", ""), good);
        QCOMPARE(s.frame.windowTitle(), QStringLiteral("good......NerivoCollections, Nerivolab 2012"));
    }

    // After No the current database becomes "no database" but the stored settings stay; after Yes
    // the whole store is empty.
    void resetSettings() {
        Shell s;
        s.frame.StartUp();
        s.settings.WriteText("Database", "DBFilename", "kept.mdb");
        s.port.answers = {Answer::No};
        s.frame.OnResetSettings();
        QCOMPARE(s.context.state.currentDatabasePath, std::string("no database"));
        QCOMPARE(Panel(s.frame)->DatabaseLine(), QStringLiteral("Current database: no database"));
        QCOMPARE(s.settings.GetText("Database", "DBFilename", ""), std::string("kept.mdb"));
        s.port.answers = {Answer::Yes};
        s.frame.OnResetSettings();
        QVERIFY(s.settings.values.empty());
    }

    // Closing the start panel keeps the same one, and closing all windows leaves a start panel as
    // the only child; at both sizes the box is centred and the database line sits 20 right and 300
    // down from its corner.
    void startPanelStaysAndKeepsItsBoxCentred() {
        Shell s;
        s.frame.StartUp();
        CChildFrame* panel = s.frame.FindStartPanel();
        QVERIFY(panel);
        panel->close();
        QCoreApplication::processEvents();
        QCOMPARE(s.frame.FindStartPanel(), panel);
        s.frame.OnCloseAllWindows();
        QCoreApplication::processEvents();
        QVERIFY(s.frame.FindStartPanel());
        QCOMPARE(s.frame.Children().size(), 1);

        CStartPanelFormViewNC* view = Panel(s.frame);
        for (QSize size : {QSize(900, 600), QSize(1400, 1000)}) {
            s.frame.FindStartPanel()->showNormal();
            s.frame.FindStartPanel()->resize(size);
            // Posted events are flushed so the resize has been handled before geometry is read.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(view->FrameBox().center(), view->rect().center());
            auto* line = view->findChild<QLabel*>(QStringLiteral("currentDatabase"));
            QCOMPARE(line->geometry().topLeft() - view->FrameBox().topLeft(), QPoint(20, 300));
        }
    }

    // Quitting with a form's edit asks Save, Discard or Cancel (forms_fields_test); a flag that no
    // form holds any more has nothing to save and does not keep the program open.
    void exitIsNotBlockedByAnEditNoFormHolds() {
        Shell s;
        s.frame.StartUp();
        // The document comes from the start panel; with the flag set and no form holding an edit,
        // SaveOrDiscardEdits must succeed and clear it, and the frame must then close without any
        // message.
        CNerivoCollectionsDoc& doc = s.frame.FindStartPanel()->Document();
        doc.m_collectionsChanged = true;
        QVERIFY(doc.SaveOrDiscardEdits(s.port));
        QVERIFY(!doc.m_collectionsChanged);
        QVERIFY(s.frame.close());
        QVERIFY(s.port.shown.empty());
    }

    // The help window is found as a child of the frame; the topic text must load, another topic's
    // resource must exist, and ShowTopic returns false for an unknown name.
    void helpShowsOurTopics() {
        Shell s;
        s.frame.StartUp();
        s.frame.ShowHelpTopic(QStringLiteral("Introduction.htm"));
        auto* help = s.frame.findChild<CHelpWindow*>();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("First steps")));
        QVERIFY(!CHelpWindow::TopicResource(QStringLiteral("DatabaseFiles.htm")).isEmpty());
        QVERIFY(!help->ShowTopic(QStringLiteral("nothing.htm")));
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
