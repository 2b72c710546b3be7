// The record views in their windows: opening rules, the combined window, the
// list's drawing, and the form's guard against moving away from unsaved edits.
#include "TestShellNC.h"
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/FilterDialogSettingsNC.h"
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
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>

#include <clocale>

using namespace nc;

class RecordViewsTest : public QObject {
    Q_OBJECT

    // The program started on the database, with the record views registered.
    using Shell = nc::test::DataShell;

    // Record i is named "Species <1000+i>", with the same original name and latitude −20 − i/100.
    // Record 5, for example, is "Species 1005" at −20.05. Both statements are prepared once and
    // reset for each row, and all rows go into one commit.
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
            // i / 100.0 divides as a double: i = 1 gives −20.01.
            rec.BindDouble(2, -20.0 - i / 100.0);
            rec.Step();
        }
        tx.Commit();
        return path;
    }

    // The standard filter dialog answered with one criterion on one field.
    static void FilterOn(CScriptedInteractionNC& port, const std::string& field,
                         const std::string& criterion) {
        // Queues the answer for the next dialog the port shows. The field's index is its position
        // in the dialog's field list, so the name must be in that list.
        port.dialogs.push_back([=](CDialogModel& m) {
            auto& f = dynamic_cast<CFilterDialogModel&>(m);
            f.group[0].field =
                static_cast<int>(std::find(f.fields.begin(), f.fields.end(), field) - f.fields.begin());
            f.group[0].criterion = criterion;
            f.connection = FilterConnection::No;
            return true;
        });
    }

    // The combined Collections window: the form and the list of one document.
    static std::pair<CCollectionsFormView*, CListViewNC*> OpenCombined(Shell& s) {
        // Setting the flag before OpenView makes the form open together with its list in one
        // window.
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        QApplication::setActiveWindow(&s.frame);
        return {s.Find<CCollectionsFormView>(), s.Find<CListViewNC>()};
    }

    // Claims the form's Undo key for the edits, as their X11 key bindings do (delete the line).
    struct EditsClaimCtrlU : QObject {
        // Accepting ShortcutOverride makes a line or text edit take Ctrl+U as its own key press
        // instead of letting a shortcut fire. Returning false still lets the event go on, so the
        // form must reach Undo while the edit claims the key.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::ShortcutOverride &&
                (qobject_cast<QLineEdit*>(watched) || qobject_cast<QPlainTextEdit*>(watched))) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_U && key->modifiers() == Qt::ControlModifier) event->accept();
            }
            return false;
        }
    };

    QTemporaryDir m_dir;
    int m_count = 0;

private slots:
    void combinedWindowFromTheStartPanel() {
        Shell s(MakeDatabase(300));
        auto* panel = s.Find<CStartPanelFormViewNC>();
        QVERIFY(panel);
        // Only checks that the panel has a button at all; the Collections button is looked up by
        // its text.
        auto* button = panel->findChild<QPushButton*>();
        QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
        QPushButton* collections = nullptr;
        // The text includes the ampersand that marks the button's mnemonic.
        for (QPushButton* b : buttons)
            if (b->text() == QStringLiteral("&Collections")) collections = b;
        QVERIFY(button && collections);
        QTest::mouseClick(collections, Qt::LeftButton);
        // Lets the click's window changes take effect before the checks.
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
        // PageDown moves by the rows the list shows: with 20 visible rows the form goes from
        // Species 1001 to Species 1021.
        const int rows = list->Model().VisibleRows();
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species %1").arg(1001 + rows));
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1300"));
        // The count of records, then the position of the current one.
        QCOMPARE(form->Form().shortInfo->text(), QStringLiteral("300 | 300"));
    }

    void fileNewOnTheOpenDatabaseClosesItsWindowsFirst() {
        const std::string path = MakeDatabase(5);
        Shell s(path);
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        QVERIFY(s.Find<CCollectionsFormView>());
        // The file chosen for the new database is the open one's own path, and Ok confirms the
        // question that follows.
        s.port.files = {path};
        s.port.answers = {Answer::Ok};
        s.frame.OnFileNew();
        QCOMPARE(s.port.LastText(), "New database created: " + path);
        // Lets the closed windows go away before checking that the form is gone.
        QCoreApplication::processEvents();
        QVERIFY(!s.Find<CCollectionsFormView>()); // no window goes on writing to the moved file
        // The old file is kept under a backup name built from its own: db3.mdb becomes
        // db3Backup1.mdb. m_count is the number of the file made in this test.
        const QString backup = m_dir.filePath(QStringLiteral("db%1Backup1.mdb").arg(m_count));
        QVERIFY(QFile::exists(backup));
        CDatabase moved, made;
        moved.Open(backup.toStdString(), {.readOnly = true});
        made.Open(path, {.readOnly = true});
        CStatement before(moved, "SELECT count(*) FROM [Collections]");
        CStatement after(made, "SELECT count(*) FROM [Collections]");
        QVERIFY(before.Step() && after.Step());
        // The backup holds the five old records and the new file none.
        QCOMPARE(before.ColumnInt(0), 5);
        QCOMPARE(after.ColumnInt(0), 0);
        QCOMPARE(s.context.state.currentDatabasePath, path);
    }

    void unsavedEditsStopEveryMove() {
        Shell s(MakeDatabase(50));
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        // Before any edit Next is on and Save off; typing turns them the other way round.
        QVERIFY(form->nextAction->isEnabled());
        QVERIFY(!form->saveAction->isEnabled());
        QTest::keyClicks(form->Form().locality, QStringLiteral("Kuiseb"));
        QVERIFY(form->IsModified());
        QVERIFY(!form->nextAction->isEnabled());
        QVERIFY(form->saveAction->isEnabled());
        // The list's first row of height h is the header, so y = 4h + 2 falls just inside data row
        // 3, which holds record 4 (Species 1004).
        const int y = list->RowHeight() * 4 + 2;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, y));
        // The click is refused while the edit is pending, and the form stays on record 1.
        QCOMPARE(s.port.LastText(), std::string("Data changes of [Collections] arn't saved or rejected!"));
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1001"));
        // Once the edit is undone, the same click moves the form to record 4.
        form->Undo();
        QVERIFY(!form->IsModified());
        QCOMPARE(form->Form().locality->toPlainText(), QString());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, y));
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1004"));
    }

    void saveAndNewThroughTheForm() {
        Shell s(MakeDatabase(5));
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        form->Form().speciesName->clear();
        // Apostrophes in the name show that quoting holds when the value is written.
        QTest::keyClicks(form->Form().speciesName, QStringLiteral("O'Brien's weed"));
        QVERIFY(form->Save());
        // Column 3 of the list shows the species name.
        QCOMPARE(list->Model().CellText(0, 3), std::string("O'Brien's weed"));
        form->NewRecord(true);
        // A new record opens with its defaults, "new" and altitude −999.
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("new"));
        QCOMPARE(form->Form().altitude->text(), QStringLiteral("-999"));
        QCOMPARE(list->Model().RecordCount(), 5); // written only when saved
        QVERIFY(list->Model().RowIsCurrent(0));
        // Typing help completes from the pick list as the work name is written; the rest is selected.
        form->Form().speciesName->clear();
        // Typing "o'b" completes to the name saved above. The three typed characters match "O'B",
        // and the rest, "rien's weed", is selected so that further typing replaces it.
        QTest::keyClicks(form->Form().speciesName, QStringLiteral("o'b"));
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("O'Brien's weed"));
        QCOMPARE(form->Form().speciesName->selectedText(), QStringLiteral("rien's weed"));
    }

    void numbersReadAndShowWithAPointInEveryLocale() {
        // ctest runs this once more with LC_ALL=de_DE.UTF-8: the form must not follow its comma.
        if (qEnvironmentVariable("LC_ALL") == QStringLiteral("de_DE.UTF-8"))
            QCOMPARE(std::localeconv()->decimal_point, ","); // the locale is really in force
        const std::string path = MakeDatabase(3);
        {
            CDatabase db;
            db.Open(path);
            db.Execute("UPDATE [Collections] SET [Latitude]=10.25 WHERE [ID]=1");
        }
        Shell s(path);
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        // Shown with a point whatever the locale.
        QCOMPARE(form->Form().latitude->text(), QStringLiteral("10.25"));
        form->Form().longitude->clear();
        // Typed with a point, and read as −22.5, not refused.
        QTest::keyClicks(form->Form().longitude, QStringLiteral("-22.5"));
        QVERIFY(form->Save());
        QVERIFY(s.port.shown.empty());
        CDatabase db;
        db.Open(path);
        CStatement st(db, "SELECT [Latitude],[Longitude] FROM [Collections] WHERE [ID]=1");
        QVERIFY(st.Step());
        // The stored values are exactly the ones shown and typed.
        QCOMPARE(st.ColumnDouble(0), 10.25);
        QCOMPARE(st.ColumnDouble(1), -22.5);
    }

    void standardFilterFromTheFormNarrowsTheListToo() {
        Shell s(MakeDatabase(40));
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        // Answers the standard filter dialog on SpeciesName. ';' separates alternatives, '*'
        // matches any ending and ':' gives a range: "Species 101*" matches records 1010 to 1019,
        // and the range matches 1020 to 1022.
        s.port.dialogs.push_back([](CDialogModel& m) {
            auto& f = dynamic_cast<CFilterDialogModel&>(m);
            f.group[0].field = static_cast<int>(std::find(f.fields.begin(), f.fields.end(), "SpeciesName") -
                                                f.fields.begin());
            f.group[0].criterion = "Species 101*;Species 1020:Species 1022";
            return true;
        });
        QApplication::setActiveWindow(&s.frame);
        form->Form().genus->setFocus();
        // F10 opens the standard filter from the form.
        QTest::keyClick(form->Form().genus, Qt::Key_F10);
        QCOMPARE(list->Model().RecordCount(), 13); // 1010..1019, 1020..1022
        QCOMPARE(form->Form().filterInfo->text(),
                 QStringLiteral("Standard: Collections.SpeciesName=Species 101*;Species 1020:Species 1022"));
        // After filtering, the form stands on the first of the 13 records.
        QCOMPARE(form->Form().shortInfo->text(), QStringLiteral("13 | 1"));
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1010"));
        // Shift+F10 removes the filter, and all 40 records are back.
        QTest::keyClick(form->Form().genus, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(list->Model().RecordCount(), 40);
        QCOMPARE(form->Form().filterInfo->text(), QStringLiteral("no filter"));
    }

    void eitherViewAloneOpensWithTheStoredFilterAndSort_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("list alone") << static_cast<int>(ViewKind::CollectionsList);
        QTest::newRow("form alone") << static_cast<int>(ViewKind::CollectionsForm);
    }

    // The stored filter and sort are written before the view opens, and the combined window is
    // off, so each kind opens alone.
    void eitherViewAloneOpensWithTheStoredFilterAndSort() {
        QFETCH(int, kind);
        Shell s(MakeDatabase(40));
        s.settings.WriteText("FilterCriterion", "FilterCollectionsKindOf", "FilterGeneral");
        s.settings.WriteText("FilterCriterion", "FilterGeneral", "[SpeciesName] LIKE 'Species 101*'");
        s.settings.WriteText("SortCriterion", "SortGeneralCollections", "[SpeciesName] DESC");
        s.frame.m_combinedCollections = false;
        s.frame.OpenView(static_cast<ViewKind>(kind));
        CRecordSet* set = nullptr;
        for (CChildFrame* c : s.frame.Children())
            if (c->HasView(static_cast<ViewKind>(kind))) set = c->RecordSet();
        QVERIFY(set);
        QCOMPARE(set->GetFilter(), std::string("[SpeciesName] LIKE 'Species 101*'"));
        QCOMPARE(set->GetSort(), std::string("[SpeciesName] DESC"));
        // Only the list alone has a list to count; the form-alone row checks the record set only.
        if (auto* list = s.Find<CListViewNC>()) {
            QCOMPARE(list->Model().RecordCount(), 10); // 1010..1019
            QCOMPARE(set->KeyAt(0), 19);               // Species 1019 first
        }
        // No message was raised; if one was, its text is the failure message.
        QVERIFY2(s.port.shown.empty(), s.port.LastText().c_str());
    }

    void searchAndDeleteFromTheList() {
        Shell s(MakeDatabase(30));
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        // Answers the search dialog; '?' stands for one character, so "Species 102?" matches 1020
        // to 1029.
        s.port.dialogs.push_back([](CDialogModel& m) {
            auto& f = dynamic_cast<CSearchDialogModel&>(m);
            f.field = static_cast<int>(std::find(f.fields.begin(), f.fields.end(), "SpeciesName") -
                                       f.fields.begin());
            f.text = "Species 102?";
            return true;
        });
        QApplication::setActiveWindow(&s.frame);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier); // Ctrl+F is the find box
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1020"));
        // F3 finds the next match, Species 1021.
        QTest::keyClick(list, Qt::Key_F3);
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1021"));
        int row = -1;
        // Finds the list row of the current record.
        for (int r = 0; r < list->Model().FilledRows(); ++r)
            if (list->Model().RowIsCurrent(r)) row = r;
        QCOMPARE(list->Model().CellText(row, 3), std::string("Species 1021"));
        // Yes confirms the deletion that Ctrl+Delete asks about.
        s.port.answers = {Answer::Yes};
        QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(list->Model().RecordCount(), 29);
        // After the deletion the form shows the next record: 1022 is now the 21st of 29.
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1022"));
        QCOMPARE(form->Form().shortInfo->text(), QStringLiteral("29 | 21"));
    }

    void listRowsAreDrawnInTheirColours() {
        const std::string path = MakeDatabase(10);
        {
            CDatabase db;
            db.Open(path);
            // Records 1 and 3 are marked, and record 2 is flagged as changed.
            db.Execute("UPDATE [Collections] SET [Selection]=TRUE WHERE [ID] IN (1,3)");
            db.Execute("UPDATE [Collections] SET [Changed]=TRUE WHERE [ID]=2");
        }
        Shell s(path);
        s.frame.OpenView(ViewKind::CollectionsList);
        auto* list = s.Find<CListViewNC>();
        QVERIFY(list);
        // Wide enough that the columns measured below lie inside the viewport.
        list->resize(700, 300);
        QCoreApplication::processEvents();
        const QImage image = list->viewport()->grab().toImage();
        const int h = list->RowHeight();
        // Skips the header row of height h and reads the middle of the given data row.
        auto pixel = [&](int row, int x) { return image.pixelColor(x, h + row * h + h / 2); };
        const int textX = list->ColumnLeft(6) + list->ColumnWidth(6) / 2; // inside a cell, not on text
        QCOMPARE(pixel(0, list->ColumnLeft(3) + 200), CListViewNC::CurrentAndMarked()); // current and marked
        QCOMPARE(pixel(2, list->ColumnLeft(3) + 200), CListViewNC::MarkedOnly());
        // Column 2 shows the Changed flag; record 4 in row 3 has no flag and shows the plain base
        // colour.
        QCOMPARE(pixel(1, list->ColumnLeft(2) + 5), CListViewNC::FlagCell()); // Changed shows as a block
        QCOMPARE(pixel(3, list->ColumnLeft(2) + 5), list->palette().color(QPalette::Base));
        (void)textX;
        list->setFocus();
        // Down makes row 1 current; it is drawn highlighted, and row 0 keeps only its mark colour.
        QTest::keyClick(list, Qt::Key_Down);
        const QImage after = list->viewport()->grab().toImage();
        QCOMPARE(after.pixelColor(list->ColumnLeft(3) + 200, h + h + h / 2),
                 list->palette().color(QPalette::Highlight));
        QCOMPARE(after.pixelColor(list->ColumnLeft(3) + 200, h + h / 2), CListViewNC::MarkedOnly());
    }

    void workNamesListRefusesToDeleteANameThatRecordsUse() {
        Shell s(MakeDatabase(5));
        s.frame.OpenView(ViewKind::WorkNamesList);
        auto* list = s.Find<CListViewNC>();
        QVERIFY(list);
        QApplication::setActiveWindow(&s.frame);
        list->setFocus();
        // Yes answers the confirmation, so the refusal comes from the name being used by records.
        s.port.answers = {Answer::Yes};
        QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(s.port.LastText(),
                 std::string("In [Collections] exits at least one record\nwith the current "
                             "species work name.\nIt is not possible to delete a work "
                             "name in this case.\n"));
        // Neither the work names nor the collections lost a record.
        QCOMPARE(list->Model().RecordCount(), 5);
        CStatement count(s.frame.Children().front()->Document().Database(),
                         "SELECT count(*) FROM [Collections]");
        QVERIFY(count.Step());
        QCOMPARE(count.ColumnInt(0), 5);
    }

    void pageKeysMoveByTheListRowsAlsoInSeparateWindows() {
        Shell s(MakeDatabase(300));
        s.frame.OpenView(ViewKind::CollectionsList);
        auto* list = s.Find<CListViewNC>();
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(list && form);
        QCOMPARE(s.frame.Children().size(), 2); // two windows, one document
        // Lets the windows lay out, so the visible row count reflects the list's real size.
        QCoreApplication::processEvents();
        const int rows = list->Model().VisibleRows();
        // Rules out 20, so the next check can only pass when the form takes the list's count.
        QVERIFY(rows != 20);
        QCOMPARE(form->PageRows(), rows);
        QApplication::setActiveWindow(&s.frame);
        form->Form().genus->setFocus();
        QTest::keyClick(form->Form().genus, Qt::Key_PageDown);
        // PageDown in the form moves by the list's rows.
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species %1").arg(1001 + rows));
    }

    void filterLineTellsTheFilterInForce() {
        Shell s(MakeDatabase(40));
        auto [form, list] = OpenCombined(s);
        // Set in the list: the form's line names it.
        FilterOn(s.port, "SpeciesName", "Species 101*");
        list->setFocus();
        // F10 in the list opens the same standard filter.
        QTest::keyClick(list, Qt::Key_F10);
        QCOMPARE(list->Model().RecordCount(), 10);
        QCOMPARE(form->Form().filterInfo->text(),
                 QStringLiteral("Standard: Collections.SpeciesName=Species 101*"));
        QCOMPARE(form->Form().shortInfo->text(), QStringLiteral("10 | 1"));
        // A filter on the marks is dropped by Select records: the line says so.
        FilterOn(s.port, "Selection", "false");
        form->Form().genus->setFocus();
        QTest::keyClick(form->Form().genus, Qt::Key_F10);
        QCOMPARE(form->Form().filterInfo->text(), QStringLiteral("Standard: Collections.Selection=false"));
        // F8 runs Select records.
        QTest::keyClick(form->Form().genus, Qt::Key_F8);
        QCOMPARE(list->Model().RecordCount(), 40);
        QCOMPARE(form->Form().filterInfo->text(), QStringLiteral("no filter"));
    }

    void undoKeyReloadsTheRecordFromAnyField() {
        Shell s(MakeDatabase(5));
        auto [form, list] = OpenCombined(s);
        // Installed on the application, the filter sees the events of every widget.
        EditsClaimCtrlU claim;
        qApp->installEventFilter(&claim);
        QTest::keyClicks(form->Form().locality, QStringLiteral("Kuiseb"));
        form->Form().collector->setFocus();
        QTest::keyClicks(form->Form().collector, QStringLiteral("Someone"));
        QVERIFY(form->IsModified());
        // Ctrl+U from a different field than the first edit reloads the record and drops both
        // edits.
        QTest::keyClick(form->Form().collector, Qt::Key_U, Qt::ControlModifier);
        // Removed here, so the rest of the test runs without the claim.
        qApp->removeEventFilter(&claim);
        QVERIFY(!form->IsModified());
        QCOMPARE(form->Form().locality->toPlainText(), QString());
        QCOMPARE(form->Form().collector->text(), QString());
        // Without edits the key changes nothing either.
        form->Form().speciesName->setFocus();
        QTest::keyClick(form->Form().speciesName, Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1001"));
    }

    void aLockedDatabaseKeepsTheFormReadOnlyUntilReloaded() {
        const std::string path = MakeDatabase(5);
        Shell s(path);
        auto [form, list] = OpenCombined(s);
        // With no lock wait, a locked file fails at once instead of waiting.
        s.frame.Children().front()->Document().Database().SetLockWait(std::chrono::milliseconds(0));
        CDatabase other;
        other.Open(path);
        // An exclusive transaction on a second connection locks the file against the shell.
        other.Execute("BEGIN EXCLUSIVE");
        form->nextAction->trigger();
        QVERIFY(s.port.LastText().rfind("Error 063110: The database is busy", 0) == 0);
        // The position has moved to record 2 even though its values could not be read.
        QCOMPARE(form->Form().shortInfo->text(), QStringLiteral("5 | 2"));
        QCOMPARE(form->Form().speciesName->text(), QString()); // never record 1's values under 2
        QVERIFY(!form->IsReadable());
        QVERIFY(form->Form().speciesName->isReadOnly());
        QVERIFY(form->Form().locality->isReadOnly());
        QVERIFY(!form->saveAction->isEnabled());
        // Save is off, but Undo stays on as the way to read the record again.
        QVERIFY(form->undoAction->isEnabled());
        // Releases the lock before the record is read again.
        other.Execute("COMMIT");
        form->undoAction->trigger(); // read it again
        QVERIFY(form->IsReadable());
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1002"));
        QVERIFY(!form->Form().speciesName->isReadOnly());
        // After the record has been read again, nothing is left to undo.
        QVERIFY(!form->undoAction->isEnabled());
    }

    void aRecordDeletedElsewhereIsSkippedBeforeTheFilterStep() {
        const std::string path = MakeDatabase(5);
        Shell s(path);
        auto [form, list] = OpenCombined(s);
        form->nextAction->trigger();
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1002"));
        CDatabase other;
        other.Open(path);
        // Deletes the shown record through a second connection, without the form knowing.
        other.Execute("DELETE FROM [Collections] WHERE [ID]=2");
        form->Form().genus->setFocus();
        QTest::keyClick(form->Form().genus, Qt::Key_F10, Qt::ShiftModifier); // No filter
        QCOMPARE(
            s.port.LastText(),
            std::string("Error 063111: The record has been deleted by another program.\nThe next record is "
                        "shown."));
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1003"));
        // The next record, 3, is now the second of four.
        QCOMPARE(form->Form().shortInfo->text(), QStringLiteral("4 | 2"));
        QCOMPARE(list->Model().RecordCount(), 4);
        // The same from the list.
        other.Execute("DELETE FROM [Collections] WHERE [ID]=3");
        // Clearing the shown messages makes LastText refer to this step only.
        s.port.shown.clear();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(
            s.port.LastText(),
            std::string("Error 063111: The record has been deleted by another program.\nThe next record is "
                        "shown."));
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1004"));
        // From the list too, the deleted record is skipped, and the form moves on to record 4.
        QCOMPARE(list->Model().RecordCount(), 3);
    }
};

// Provides main with an application object and runs every private slot as a test.
QTEST_MAIN(RecordViewsTest)
#include "record_views_test.moc"
