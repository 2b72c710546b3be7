// The program among the desktop's: a file named on the command line or dropped on the
// window, the recent databases, the status line of a data window, the help window's keys,
// the menus' Alt letters and the combined window on a small screen.
#include "TestShellNC.h"
#include "core/app/JetOpeningNC.h"
#include "core/app/RecentDatabasesNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/db/JetFilesNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/filter/FilterDialogSettingsNC.h"
#include "core/filter/SortSearchNC.h"
#include "gui/app/CHelpWindow.h"
#include "gui/app/CStartPanelFormViewNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/RecordViewsNC.h"
#include "ui_CCollectionsFormView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <set>

using namespace nc;

class DesktopTest : public QObject {
    Q_OBJECT

    struct Shell : nc::test::Shell {
        // Registers the record views with this shell's frame before a test opens any view. Every
        // test below builds its own Shell, so no window or setting carries over from one test to
        // the next.
        Shell() { RegisterRecordViews(frame); }
    };

    // Creates a database in the shared temporary directory and returns its path; each test passes
    // its own file name, so no two tests share a file. With records = 30, i runs from 1 to 30; the
    // 20 values of i that are not multiples of 3 give "Abrus 1001", "Abrus 1002", "Abrus 1004" and
    // so on, and the 10 multiples give "Acacia 1003" and the like. The
    // statusBarShowsCountFilterAndSort test relies on those 20 Abrus rows.
    std::string MakeDatabase(const QString& fileName, int records = 0, const char* version = nullptr) {
        const std::string path = m_dir.filePath(fileName).toStdString();
        CScriptedInteractionNC quiet;
        // Creation reports through a scripted interaction that no test inspects. If it fails,
        // every later step would run on a missing file, so the run stops here.
        if (!CreateDatabase(quiet, path, true)) qFatal("cannot create a database");
        CDatabase db;
        db.Open(path);
        // Only when a version is given is the DBSTRUCTURE setting overwritten. The "older.mdb"
        // case below uses this to make a file that opening refuses.
        if (version)
            db.Execute(std::string("UPDATE [Settings] SET [Content]='") + version +
                       "' WHERE [Kind]='DBSTRUCTURE'");
        // All inserts run inside one transaction that is committed at the end. The 5000-record
        // database is built this way too.
        CTransaction tx(db);
        CStatement name(db, "INSERT INTO [WorkNames]([Name]) VALUES (?1)");
        // ?1 is bound once and fills both SpeciesName and SpNameOriginal, so each record's
        // original name equals its species name.
        CStatement rec(db, "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Collector_Observer]) "
                           "VALUES (?1,?1,?2)");
        for (int i = 1; i <= records; ++i) {
            const std::string n = (i % 3 ? "Abrus " : "Acacia ") + std::to_string(1000 + i);
            // Both statements are prepared once and reset before each row is bound again.
            name.Reset();
            name.BindText(1, n);
            name.Step();
            rec.Reset();
            rec.BindText(1, n);
            // i % 7 spreads the records over "Collector 0" to "Collector 6", which gives the
            // collector sort something to order.
            rec.BindText(2, "Collector " + std::to_string(i % 7));
            rec.Step();
        }
        tx.Commit();
        return path;
    }

    // Returns the upper-cased character after the first '&', or an empty string when there is no
    // '&' or the '&' is the last character. For example, "&File" gives "F" and "Save &as" gives
    // "A". A doubled "&&" gives "&", which never equals a menu letter.
    static QString Mnemonic(const QString& text) {
        const int i = text.indexOf(QLatin1Char('&'));
        return i >= 0 && i + 1 < text.size() ? text.mid(i + 1, 1).toUpper() : QString();
    }

    // A QTemporaryDir removes itself and its files when the test object is destroyed.
    QTemporaryDir m_dir;

private slots:
    // nerivocollections FILE: opened as File/Open would, with identification's messages.
    void fileOnTheCommandLineOpensAsFileOpenWould() {
        // The first case expects no message and expects the settings to record this path, so this
        // database is created in the current format.
        const std::string current = MakeDatabase(QStringLiteral("plants.mdb"));
        const std::string older = MakeDatabase(QStringLiteral("older.mdb"), 0, "20090817");
        const std::string text = m_dir.filePath(QStringLiteral("notes.txt")).toStdString();
        // A text file that is no database at all, which gives the third case.
        std::ofstream(text) << "not a database\n";
        struct Case {
            std::string file;
            bool opened;
            const char* message; // the start of the message shown, or nullptr for none
        } cases[] = {
            {current, true, nullptr},
            {older, false, "The database:\n"},
            {text, false, "Message 466728:\nfile is not a database"},
        };
        // A fresh Shell for each case, so a database opened by one case cannot make a later case
        // pass.
        for (const Case& c : cases) {
            Shell s;
            s.frame.StartUp(c.file);
            // Compares two bools: the path must be current exactly when the case expects the file
            // to open.
            QCOMPARE(s.context.state.currentDatabasePath == c.file, c.opened);
            if (c.message) {
                QCOMPARE(s.port.shown.size(), size_t(1));
                // rfind(prefix, 0) == 0 is a starts-with test. On failure, the full message text
                // is printed.
                QVERIFY2(s.port.LastText().rfind(c.message, 0) == 0, s.port.LastText().c_str());
                // A refused file leaves the program on this fallback path and writes nothing to
                // the DBFilename setting. The "(none)" default shows the key was never written.
                QCOMPARE(s.context.state.currentDatabasePath, std::string("./no database.mdb"));
                QCOMPARE(s.settings.GetText("Database", "DBFilename", "(none)"), std::string("(none)"));
            } else {
                QVERIFY(s.port.shown.empty());
                QCOMPARE(s.frame.windowTitle(),
                         QStringLiteral("plants......NerivoCollections, Nerivolab 2012"));
                QCOMPARE(s.settings.GetText("Database", "DBFilename", ""), current);
            }
            // The start panel shows in all three cases, opened or not, and its line names whatever
            // path ended up current.
            QVERIFY(s.frame.FindStartPanel()); // the start panel shows, with the line of the current database
            auto* panel = dynamic_cast<CStartPanelFormViewNC*>(s.frame.FindStartPanel()->widget());
            QCOMPARE(panel->DatabaseLine(), QStringLiteral("Current database: ") +
                                                QString::fromStdString(s.context.state.currentDatabasePath));
        }
    }

    // Never an empty grey area: the start panel comes back when the last data window goes, and a
    // Jet file converted on opening shows its records.
    void theStartPanelComesBackWhenNoDataWindowIsLeft() {
        const std::string first = MakeDatabase(QStringLiteral("panel1.mdb"), 3);
        const std::string second = MakeDatabase(QStringLiteral("panel2.mdb"), 2);
        Shell s;
        s.frame.StartUp(first);
        // Deferred deletes are posted by deleteLater and are not handled by a plain processEvents.
        // Three rounds let a closed window be deleted, and then let whatever reacts to its
        // deletion, such as bringing the start panel back, run as well.
        auto settle = [] {
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
            }
        };
        s.frame.OpenView(ViewKind::CollectionsForm);
        settle();
        QVERIFY(!s.frame.FindStartPanel());
        // Closing the only data window must bring the start panel back.
        s.frame.ActiveChild()->close();
        settle();
        QVERIFY(s.frame.FindStartPanel());

        s.frame.OpenView(ViewKind::CollectionsForm);
        settle();
        QVERIFY(!s.frame.FindStartPanel());
        // Opening another database with a data window open must end with the start panel showing
        // again.
        s.frame.OpenDatabasePath(second);
        settle();
        QCOMPARE(s.context.state.currentDatabasePath, second);
        QVERIFY(s.frame.FindStartPanel());

        // A converter that makes a database with two records of its own.
        struct Converter : CJetConverterNC {
            // The source path is ignored. The converter builds a new database at the target and
            // gives it two records, so the converted file has rows to show.
            COutcomeNC Convert(CUserInteractionNC&, const std::string&, const std::string& target) override {
                CScriptedInteractionNC quiet;
                if (!CreateDatabase(quiet, target, true))
                    return COutcomeNC::Of(OutcomeKind::Failed, "cannot");
                CDatabase db;
                db.Open(target);
                db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('Abrus'),('Acacia')");
                db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('Abrus','x'),"
                           "('Acacia','y')");
                return COutcomeNC::Done();
            }
        } converter;
        SetJetConverter(&converter);
        const std::string jet = m_dir.filePath(QStringLiteral("old.mdb")).toStdString();
        {
            std::ofstream out(jet, std::ios::binary);
            // Nineteen bytes are written with write(), because the literal holds '\0' characters
            // that operator<< would stop at. 4096 zero bytes follow.
            out.write("\0\1\0\0Standard Jet DB", 19);
            out << std::string(4096, '\0');
        }
        s.port.shown.clear();
        // One queued Ok answers the message that opening shows.
        s.port.answers = {Answer::Ok};
        s.frame.OpenDatabasePath(jet);
        settle();
        SetJetConverter(nullptr);
        // The current path stays the Jet file's path, not the converter's target. The message must
        // report a count of converted records.
        QCOMPARE(s.context.state.currentDatabasePath, jet);
        const std::vector<std::string> texts = s.port.Texts();
        QVERIFY(std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
                    return t.rfind("Converted: ", 0) == 0 && t.find(" records in ") != std::string::npos;
                }) != texts.end());
        // The converted records open in a form, so the start panel is gone.
        QVERIFY(s.Find<CCollectionsFormView>());
        QVERIFY(!s.frame.FindStartPanel());
    }

    void droppedDatabaseOpensAndEntersTheRecentList() {
        const std::string first = MakeDatabase(QStringLiteral("first.mdb"));
        const std::string second = MakeDatabase(QStringLiteral("second.mdb"));
        Shell s;
        s.frame.StartUp();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(first))});
        // Enter must be accepted before Qt would deliver a drop; the test sends both events by
        // hand in the same order.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&s.frame, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&s.frame, &drop);
        // QTRY_COMPARE processes events until the path matches or it times out, so opening may
        // happen after the drop returns.
        QTRY_COMPARE(s.context.state.currentDatabasePath, first);

        // Two files at once are not taken.
        QMimeData two;
        two.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                     QUrl::fromLocalFile(QString::fromStdString(second))});
        QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
        // A constructed event starts out accepted. Ignoring it first means isAccepted() is true
        // afterwards only if the frame accepted two URLs.
        refused.ignore();
        QCoreApplication::sendEvent(&s.frame, &refused);
        QVERIFY(!refused.isAccepted());

        s.frame.OpenDatabasePath(second);
        auto* recent = s.frame.findChild<QMenu*>(QStringLiteral("recentMenu"));
        QVERIFY(recent);
        // The recent menu is filled when it is about to show. Emitting the signal builds its
        // entries without opening the menu.
        emit recent->aboutToShow();
        QList<QAction*> entries = recent->actions();
        QCOMPARE(entries.size(), 2);
        // The newest database is first and numbered "&1", which gives Alt+1 in the menu.
        QCOMPARE(entries[0]->text(), QStringLiteral("&1 ") + QString::fromStdString(second));
        QCOMPARE(entries[1]->text(), QStringLiteral("&2 ") + QString::fromStdString(first));
        entries[1]->trigger(); // the older one opens again and moves to the front
        QCOMPARE(s.context.state.currentDatabasePath, first);
        // Opening the older entry moves it to the front of the stored list, and no message is
        // shown on the way.
        QCOMPARE(RecentDatabases(s.settings), (std::vector<std::string>{first, second}));
        QVERIFY(s.port.shown.empty());
    }

    // With 5000 rows, the list shows its first rows before all keys are read. The status must then
    // reach the full count, written with a thousands separator, without any further action.
    void statusBarCountsALargeSetOnceItsKeysAreRead() {
        Shell s;
        s.settings.WriteText("Database", "DBFilename", MakeDatabase(QStringLiteral("large.mdb"), 5000));
        s.frame.StartUp();
        s.frame.OpenView(ViewKind::CollectionsList);
        QApplication::setActiveWindow(&s.frame);
        // The list shows its first rows before the keyset is read; the count follows by itself.
        QTRY_COMPARE(s.frame.RecordStatusText(), QStringLiteral("5,000 of 5,000 records"));
    }

    void statusBarShowsCountFilterAndSort() {
        Shell s;
        s.settings.WriteText("Database", "DBFilename", MakeDatabase(QStringLiteral("status.mdb"), 30));
        // The window is large enough for the combined form. The combined flag must be set before
        // OpenView, which then opens a form together with a list.
        s.frame.resize(1300, 900);
        s.frame.StartUp();
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        QApplication::setActiveWindow(&s.frame);
        auto* list = s.Find<CListViewNC>();
        QVERIFY(list);
        QTRY_COMPARE(s.frame.RecordStatusText(), QStringLiteral("30 of 30 records"));

        // Each queued function answers the next dialog model shown. This one picks SpeciesName by
        // its index in the dialog's own field list and returns true to accept. With the data from
        // MakeDatabase, "Abrus*" keeps 20 of the 30 records.
        s.port.dialogs.push_back([](CDialogModel& m) {
            auto& f = dynamic_cast<CFilterDialogModel&>(m);
            f.group[0].field = static_cast<int>(std::find(f.fields.begin(), f.fields.end(), "SpeciesName") -
                                                f.fields.begin());
            f.group[0].criterion = "Abrus*";
            return true;
        });
        list->setFocus();
        // The key goes to the list, which needs focus; F10 opens the standard filter dialog.
        QTest::keyClick(list, Qt::Key_F10);
        QTRY_COMPARE(
            s.frame.RecordStatusText(),
            QStringLiteral("20 of 30 records \u00B7 filter: Standard: Collections.SpeciesName=Abrus*"));
        s.port.dialogs.push_back([](CDialogModel& m) {
            auto& d = dynamic_cast<CSortDialogModel&>(m);
            // One sort row of {field index, 1}. The expected status below reads "descend", so 1
            // picks descending here. The filter stays in force, so the count is still 20.
            d.rows = {{static_cast<int>(std::find(d.fields.begin(), d.fields.end(), "Collector_Observer") -
                                        d.fields.begin()),
                       1}};
            return true;
        });
        QTest::keyClick(list, Qt::Key_F11);
        QTRY_COMPARE(
            s.frame.RecordStatusText(),
            QStringLiteral("20 of 30 records \u00B7 filter: Standard: Collections.SpeciesName=Abrus* "
                           "\u00B7 sorted by Collector descend"));
        // The record status is a label inside the frame's status bar, not a separate widget.
        QVERIFY(
            s.frame.statusBar()->isAncestorOf(s.frame.findChild<QLabel*>(QStringLiteral("recordStatus"))));
    }

    void helpWindowClosesWithEscapeAndCtrlW() {
        Shell s;
        s.frame.StartUp();
        // Each key is tried on a newly shown help window, because the first key closes it.
        for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
            s.frame.ShowHelpTopic(QStringLiteral("introduction.htm"));
            auto* help = s.frame.findChild<CHelpWindow*>();
            QVERIFY(help && help->isVisible());
            // The window must be active before the key is sent, or the key would not reach it. The
            // failure message names the key that did not close it.
            QApplication::setActiveWindow(help);
            QVERIFY(QTest::qWaitForWindowActive(help));
            QTest::keySequence(help, key);
            QVERIFY2(!help->isVisible(), qPrintable(key.toString()));
        }
    }

    // Alt with a menu's letter opens that menu: no label of the form may take the same letter.
    void formLabelsLeaveTheMenusTheirAltLetters() {
        Shell s;
        s.settings.WriteText("Database", "DBFilename", MakeDatabase(QStringLiteral("keys.mdb"), 3));
        s.frame.StartUp();
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        std::set<QString> menus;
        for (QAction* a : s.frame.menuBar()->actions())
            if (a->isVisible() && !Mnemonic(a->text()).isEmpty()) menus.insert(Mnemonic(a->text()));
        // The six letters must be there; an empty set would let every check below pass without
        // testing anything.
        for (const char* letter : {"F", "V", "R", "S", "W", "H"})
            QVERIFY2(menus.count(QString::fromLatin1(letter)), letter);
        for (QLabel* l : form->findChildren<QLabel*>())
            QVERIFY2(!menus.count(Mnemonic(l->text())), qPrintable(l->text()));
        for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
            QVERIFY2(!menus.count(Mnemonic(b->text())), qPrintable(b->text()));
    }

    // On a 1366x768 screen: the whole form without a horizontal scroll bar, Save and Undo in view.
    void windowMenuListsAndActivatesTheOpenWindows() {
        Shell s;
        s.settings.WriteText("Database", "DBFilename", MakeDatabase(QStringLiteral("windows.mdb"), 3));
        s.frame.StartUp();
        s.frame.OpenView(ViewKind::CollectionsForm);
        s.frame.OpenView(ViewKind::WorkNamesForm);
        QMenu* window = nullptr;
        for (QAction* a : s.frame.menuBar()->actions())
            if (a->text() == QStringLiteral("&Window")) window = a->menu();
        QVERIFY(window);
        // Rebuilds the Window menu the way showing it would. Only entries whose text is '&'
        // followed by a digit, one per open window, are kept.
        auto entries = [&] {
            emit window->aboutToShow();
            QList<QAction*> numbered;
            for (QAction* a : window->actions())
                if (a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit()) numbered << a;
            return numbered;
        };
        // There are at least two subwindows: the two data windows opened above. The start panel
        // may be a third.
        const qsizetype windows = s.frame.findChild<QMdiArea*>()->subWindowList().size();
        QVERIFY(windows >= 2);
        QList<QAction*> open = entries();
        QCOMPARE(open.size(), windows);
        QVERIFY(open.last()->isChecked()); // the window opened last is the active one
        // The second-to-last entry is the window opened before the active one.
        QAction* first = open[open.size() - 2];
        first->trigger();
        // mid(3) drops the "&", the digit and the space, leaving the window title.
        QCOMPARE(s.frame.ActiveChild()->windowTitle(), first->text().mid(3));
        // A second rebuild must list each window once, not add to the first list, and the check
        // mark must have moved to the activated window.
        open = entries(); // shown again: each window once
        QCOMPARE(open.size(), windows);
        QVERIFY(open[open.size() - 2]->isChecked() && !open.last()->isChecked());
    }

    void combinedWindowFitsASmallScreen() {
        Shell s;
        s.settings.WriteText("Database", "DBFilename", MakeDatabase(QStringLiteral("small.mdb"), 3));
        s.frame.StartUp();
        s.frame.showNormal();
        // 768 - 60 = 708 pixels high at 1366 wide.
        s.frame.setGeometry(0, 0, 1366, 768 - 60); // less the desktop's panel and the title bar
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        // Lets the layouts settle before sizes and scroll bars are read.
        QCoreApplication::processEvents();
        // QScrollArea puts its widget inside its viewport, so the form's grandparent is the scroll
        // area.
        auto* scroll = qobject_cast<QScrollArea*>(form->parentWidget()->parentWidget());
        QVERIFY(scroll);
        // The whole form in the pane: nothing cut off at the side, no scrolling up and down.
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(form->width() <= scroll->viewport()->width());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        // Save and Undo below the fields, inside the window, also when the fields must scroll.
        CChildFrame* child = s.frame.ActiveChild();
        QVERIFY(child && child->isMaximized());
        for (QWidget* button : {static_cast<QWidget*>(form->Form().saveButton),
                                static_cast<QWidget*>(form->Form().undoButton)}) {
            QVERIFY(button->isVisible());
            // The buttons sit outside the scroll area, so they stay in view however far the fields
            // are scrolled. They must also lie fully inside the maximized child window.
            QVERIFY(!scroll->isAncestorOf(button));
            const QRect inWindow(button->mapTo(child, QPoint(0, 0)), button->size());
            QVERIFY2(child->rect().contains(inWindow), qPrintable(button->objectName()));
        }
        // The fields take the width of the pane.
        QVERIFY(form->Form().collector->width() > scroll->viewport()->width() / 2);
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
