// The record views in their windows: opening rules, the combined window, the
// list's drawing, and the form's guard against moving away from unsaved edits.
#include "TestShellNC.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/db/CDatabase.h"
#include "core/db/CStatement.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/filter/FilterFunctionsNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CStartPanelFormViewNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/RecordViewsNC.h"
#include "ui_CCollectionsFormView.h"

#include <QMdiArea>
#include <QTemporaryDir>
#include <QtTest>

using namespace nc;

class RecordViewsTest : public QObject {
    Q_OBJECT

    // The program started on the database, with the record views registered.
    struct Shell : nc::test::Shell {
        explicit Shell(const std::string& db) {
            RegisterRecordViews(frame);
            settings.WriteText("Database", "DBFilename", db);
            frame.resize(1300, 900);
            frame.StartUp();
        }
    };

    std::string MakeDatabase(int records) {
        const std::string path = m_dir.filePath(QStringLiteral("db%1.mdb").arg(++m_count)).toStdString();
        CScriptedInteractionNC quiet;
        if (!CreateDatabase(quiet, path, true)) qFatal("cannot create a database");
        CDatabase db;
        db.Open(path);
        CTransaction tx(db);
        CStatement name(db, "INSERT INTO [WorkNames]([Name]) VALUES (?1)");
        CStatement rec(
            db, "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Latitude]) VALUES (?1,?1,?2)");
        for (int i = 1; i <= records; ++i) {
            const std::string n = "Species " + std::to_string(1000 + i);
            name.Reset();
            name.BindText(1, n);
            name.Step();
            rec.Reset();
            rec.BindText(1, n);
            rec.BindDouble(2, -20.0 - i / 100.0);
            rec.Step();
        }
        tx.Commit();
        return path;
    }

    QTemporaryDir m_dir;
    int m_count = 0;

private slots:
    void combinedWindowFromTheStartPanel() {
        Shell s(MakeDatabase(300));
        auto* panel = s.Find<CStartPanelFormViewNC>();
        QVERIFY(panel);
        auto* button = panel->findChild<QPushButton*>();
        QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
        QPushButton* collections = nullptr;
        for (QPushButton* b : buttons)
            if (b->text() == QStringLiteral("&Collections")) collections = b;
        QVERIFY(button && collections);
        QTest::mouseClick(collections, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!s.frame.FindStartPanel()); // the data window replaced the start panel
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        QVERIFY(form && list);
        QCOMPARE(s.frame.Children().size(), 1);
        QVERIFY(s.frame.Children().front()->isMaximized());
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1001"));
        QVERIFY(s.port.shown.empty());

        // A move in the list is a move in the form.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_PageDown);
        const int rows = list->Model().VisibleRows();
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species %1").arg(1001 + rows));
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1300"));
        QCOMPARE(form->Form().shortInfo->text(), QStringLiteral("300 | 300"));
    }

    void fileNewOnTheOpenDatabaseClosesItsWindowsFirst() {
        const std::string path = MakeDatabase(5);
        Shell s(path);
        s.frame.m_combinedCollections = true;
        s.frame.OpenView("CCollectionsFormView");
        QVERIFY(s.Find<CCollectionsFormView>());
        s.port.files = {path};
        s.port.answers = {Answer::Ok};
        s.frame.OnFileNew();
        QCOMPARE(s.port.LastText(), std::string("Done"));
        QCoreApplication::processEvents();
        QVERIFY(!s.Find<CCollectionsFormView>()); // no window goes on writing to the moved file
        const QString backup = m_dir.filePath(QStringLiteral("db%1Backup1.mdb").arg(m_count));
        QVERIFY(QFile::exists(backup));
        CDatabase moved, made;
        moved.Open(backup.toStdString(), {.readOnly = true});
        made.Open(path, {.readOnly = true});
        CStatement before(moved, "SELECT count(*) FROM [Collections]");
        CStatement after(made, "SELECT count(*) FROM [Collections]");
        QVERIFY(before.Step() && after.Step());
        QCOMPARE(before.ColumnInt(0), 5);
        QCOMPARE(after.ColumnInt(0), 0);
        QCOMPARE(s.context.state.currentDatabasePath, path);
    }

    void unsavedEditsStopEveryMove() {
        Shell s(MakeDatabase(50));
        s.frame.m_combinedCollections = true;
        s.frame.OpenView("CCollectionsFormView");
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        QVERIFY(form->nextAction->isEnabled());
        QVERIFY(!form->saveAction->isEnabled());
        QTest::keyClicks(form->Form().locality, QStringLiteral("Kuiseb"));
        QVERIFY(form->IsModified());
        QVERIFY(!form->nextAction->isEnabled());
        QVERIFY(form->saveAction->isEnabled());
        const int y = list->RowHeight() * 4 + 2;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, y));
        QCOMPARE(s.port.LastText(), std::string("Data changes of [Collections] arn't saved or rejected!"));
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1001"));
        form->Undo();
        QVERIFY(!form->IsModified());
        QCOMPARE(form->Form().locality->toPlainText(), QString());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, y));
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1004"));
    }

    void saveAndNewThroughTheForm() {
        Shell s(MakeDatabase(5));
        s.frame.m_combinedCollections = true;
        s.frame.OpenView("CCollectionsFormView");
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        form->Form().speciesName->clear();
        QTest::keyClicks(form->Form().speciesName, QStringLiteral("O'Brien's weed"));
        QVERIFY(form->Save());
        QCOMPARE(list->Model().CellText(0, 3), std::string("O'Brien's weed"));
        form->NewRecord(true);
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("new"));
        QCOMPARE(form->Form().altitude->text(), QStringLiteral("-999"));
        QCOMPARE(list->Model().RecordCount(), 6);
        QVERIFY(list->Model().RowIsCurrent(5));
        // Typing help completes from the pick list; the typed part stays, the rest is selected.
        form->Form().speciesName->clear();
        QTest::keyClicks(form->Form().speciesName, QStringLiteral("o'b"));
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("o'brien's weed"));
        QCOMPARE(form->Form().speciesName->selectedText(), QStringLiteral("rien's weed"));
    }

    void standardFilterFromTheFormNarrowsTheListToo() {
        Shell s(MakeDatabase(40));
        s.frame.m_combinedCollections = true;
        s.frame.OpenView("CCollectionsFormView");
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        s.port.dialogs.push_back([](CDialogModel& m) {
            auto& f = dynamic_cast<CFilterDialogModel&>(m);
            f.group[0].field = static_cast<int>(std::find(f.fields.begin(), f.fields.end(), "SpeciesName") -
                                                f.fields.begin());
            f.group[0].criterion = "Species 101*;Species 1020:Species 1022";
            return true;
        });
        QApplication::setActiveWindow(&s.frame);
        form->Form().genus->setFocus();
        QTest::keyClick(form->Form().genus, Qt::Key_F10);
        QCOMPARE(list->Model().RecordCount(), 13); // 1010..1019, 1020..1022
        QCOMPARE(form->Form().filterInfo->text(),
                 QStringLiteral("Standard: Collections.SpeciesName=Species 101*;Species 1020:Species 1022"));
        QCOMPARE(form->Form().shortInfo->text(), QStringLiteral("13 | 1"));
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1010"));
        QTest::keyClick(form->Form().genus, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(list->Model().RecordCount(), 40);
        QCOMPARE(form->Form().filterInfo->text(), QStringLiteral("no filter"));
    }

    void searchAndDeleteFromTheList() {
        Shell s(MakeDatabase(30));
        s.frame.m_combinedCollections = true;
        s.frame.OpenView("CCollectionsFormView");
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        s.port.dialogs.push_back([](CDialogModel& m) {
            auto& f = dynamic_cast<CSearchDialogModel&>(m);
            f.field = static_cast<int>(std::find(f.fields.begin(), f.fields.end(), "SpeciesName") -
                                       f.fields.begin());
            f.text = "Species 102?";
            return true;
        });
        QApplication::setActiveWindow(&s.frame);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1020"));
        QTest::keyClick(list, Qt::Key_F3);
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1021"));
        int row = -1;
        for (int r = 0; r < list->Model().FilledRows(); ++r)
            if (list->Model().RowIsCurrent(r)) row = r;
        QCOMPARE(list->Model().CellText(row, 3), std::string("Species 1021"));
        s.port.answers = {Answer::Yes};
        QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(list->Model().RecordCount(), 29);
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1022"));
        QCOMPARE(form->Form().shortInfo->text(), QStringLiteral("29 | 21"));
    }

    void listRowsAreDrawnInTheirColours() {
        const std::string path = MakeDatabase(10);
        {
            CDatabase db;
            db.Open(path);
            db.Execute("UPDATE [Collections] SET [Selection]=TRUE WHERE [ID] IN (1,3)");
            db.Execute("UPDATE [Collections] SET [Changed]=TRUE WHERE [ID]=2");
        }
        Shell s(path);
        s.frame.OpenView("CCollectionsListView");
        auto* list = s.Find<CListViewNC>();
        QVERIFY(list);
        list->resize(700, 300);
        QCoreApplication::processEvents();
        const QImage image = list->viewport()->grab().toImage();
        const int h = list->RowHeight();
        auto pixel = [&](int row, int x) { return image.pixelColor(x, h + row * h + h / 2); };
        const int textX = list->ColumnLeft(6) + list->ColumnWidth(6) / 2; // inside a cell, not on text
        QCOMPARE(pixel(0, list->ColumnLeft(3) + 200), CListViewNC::CurrentAndMarked()); // current and marked
        QCOMPARE(pixel(2, list->ColumnLeft(3) + 200), CListViewNC::MarkedOnly());
        QCOMPARE(pixel(1, list->ColumnLeft(2) + 5), CListViewNC::FlagCell()); // Changed shows as a block
        QCOMPARE(pixel(3, list->ColumnLeft(2) + 5), list->palette().color(QPalette::Base));
        (void)textX;
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        const QImage after = list->viewport()->grab().toImage();
        QCOMPARE(after.pixelColor(list->ColumnLeft(3) + 200, h + h + h / 2),
                 list->palette().color(QPalette::Highlight));
        QCOMPARE(after.pixelColor(list->ColumnLeft(3) + 200, h + h / 2), CListViewNC::MarkedOnly());
    }
};

QTEST_MAIN(RecordViewsTest)
#include "record_views_test.moc"
