// The Edit menu's undo of a command that changed many records, and the History window, with the
// Collections form and list open on the records.
#include "TestShellNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/edits/FieldEditCommandsNC.h"
#include "core/engine/CDatabase.h"
#include "core/filter/FilterDialogSettingsNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/RecordViewsNC.h"
#include "ui_CCollectionsFormView.h"

#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace nc;

// Each slot builds its own database under m_dir and opens a shell with the combined Collections
// form and list. It then drives the windows through menus, with dialogs answered by lambdas queued
// on s.port.
class HistoryMenuTest : public QObject {
    Q_OBJECT

    struct Shell : nc::test::DataShell {
        explicit Shell(const std::string& db) : DataShell(db) {
            // Set before OpenView; with it, opening the form alone is expected to bring up the
            // list too, since the tests then find both a CCollectionsFormView and a CListViewNC.
            frame.m_combinedCollections = true;
            frame.OpenView(ViewKind::CollectionsForm);
            QApplication::setActiveWindow(&frame);
        }
    };

    std::string MakeDatabase() {
        // One species and three Collections rows naming it, with collectors in the order Dinter,
        // Rusch, Seydel; the tests rely on row 0 being Dinter, row 2 being Seydel and the count
        // being 3.
        std::vector<std::string> rows = {"INSERT INTO [WorkNames]([Name]) VALUES ('Acacia erioloba')"};
        for (const char* collector : {"Dinter", "Rusch", "Seydel"})
            rows.push_back(std::string("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],"
                                       "[Collector_Observer]) VALUES ('Acacia erioloba','x','") +
                           collector + "')");
        return test::NewTestDatabase(m_dir, m_count, rows);
    }

    // The match is on the full text, mnemonic ampersand included, so callers pass "Set field
    // &entries"; with no match it returns null, which the callers check before triggering.
    static QAction* Action(const QList<QAction*>& actions, const QString& text) {
        for (QAction* a : actions)
            if (a->text() == text) return a;
        return nullptr;
    }

    QTemporaryDir m_dir;
    int m_count = 0;

private slots:
    void undoFromTheEditMenuPutsBackWhatTheWindowsShow() {
        Shell s(MakeDatabase());
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        QVERIFY(form && list);
        const int collectorColumn = 5;
        // The column index is checked against its field first, so a change in the list's column
        // order fails here rather than in the cell comparisons below.
        QCOMPARE(list->Model().Columns()[collectorColumn].field, std::string("[Collector_Observer]"));
        QCOMPARE(form->Form().collector->text(), QStringLiteral("Dinter"));

        // The next dialog the port shows is taken as Set field entries: the answer picks the field
        // whose plain name is Collector_Observer, sets the value Kinges and returns true to
        // accept.
        s.port.dialogs.push_back([](CDialogModel& m) {
            auto& d = dynamic_cast<CSetFieldEntryDialogModel&>(m);
            for (size_t i = 0; i < d.fields.size(); ++i)
                if (d.fields[i].PlainName() == "Collector_Observer") d.fieldIndex = static_cast<int>(i);
            d.value = "Kinges";
            return true;
        });
        QAction* set = Action(form->ViewActions(), QStringLiteral("Set field &entries"));
        QVERIFY(set);
        set->trigger();
        // Lets the views refresh after the command before their texts are compared.
        QCoreApplication::processEvents();
        QCOMPARE(form->Form().collector->text(), QStringLiteral("Kinges"));
        // Row 2 (Seydel) changing as well as the current Dinter record shows the command reached
        // all three records.
        QCOMPARE(list->Model().CellText(2, collectorColumn), std::string("Kinges"));

        auto* edit = s.frame.findChild<QMenu*>(QStringLiteral("editMenu"));
        QVERIFY(edit);
        // Emitting aboutToShow runs the menu's own update, which sets the undo action's state and
        // text without opening the menu.
        emit edit->aboutToShow();
        auto* undo = s.frame.findChild<QAction*>(QStringLiteral("historyUndo"));
        QVERIFY(undo && undo->isEnabled());
        // The record count of 3 is matched exactly, while the timestamp is matched only by pattern
        // because it changes with each run.
        QVERIFY2(QRegularExpression(
                     QStringLiteral(R"(^Undo Set field entries \(3 records, \d{4}-\d\d-\d\d \d\d:\d\d\)$)"))
                     .match(undo->text())
                     .hasMatch(),
                 qPrintable(undo->text()));
        undo->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(form->Form().collector->text(), QStringLiteral("Dinter"));
        // Undo puts back each record's own old value: Dinter in row 0 and Seydel in row 2, not one
        // value for all.
        QCOMPARE(list->Model().CellText(0, collectorColumn), std::string("Dinter"));
        QCOMPARE(list->Model().CellText(2, collectorColumn), std::string("Seydel"));
        emit edit->aboutToShow();
        QVERIFY(!undo->isEnabled());
        auto* redo = s.frame.findChild<QAction*>(QStringLiteral("historyRedo"));
        QVERIFY(redo && redo->isEnabled());
        QVERIFY2(redo->text().startsWith(QStringLiteral("Redo Set field entries (3 records, ")),
                 qPrintable(redo->text()));

        // The History window lists the command, undone.
        QStringList row;
        // Left at -1 when the dialog has no history list or clear button, so the final comparisons
        // fail.
        int keptOnNo = -1, leftOnYes = -1; // commands listed after each answer to Clear history
        // The History dialog is modal and trigger blocks in its event loop, so the inspection is
        // queued to run once the dialog is active; reject ends that loop and lets trigger return.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* items = dialog->findChild<QTreeWidget*>(QStringLiteral("historyList"));
            if (items && items->topLevelItemCount() == 1)
                for (int c = 0; c < items->columnCount(); ++c)
                    row << items->topLevelItem(0)->text(c);
            QPushButton* clear = nullptr;
            for (auto* b : dialog->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("&Clear history")) clear = b;
            if (items && clear) {
                // The scripted answers stand for the confirmation: No must keep the one command
                // listed, then Yes must empty the list.
                s.port.answers = {Answer::No};
                clear->click();
                keptOnNo = items->topLevelItemCount();
                s.port.answers = {Answer::Yes};
                clear->click();
                leftOnYes = items->topLevelItemCount();
            }
            dialog->reject();
        });
        QAction* history = Action(edit->actions(), QStringLiteral("&History..."));
        QVERIFY(history);
        history->trigger();
        // Five columns: 0 is the description, 1 the record count and 4 the state; the second test
        // shows column 3 holding the filter.
        QCOMPARE(row.size(), 5);
        QCOMPARE(row[0], QStringLiteral("Set field entries: Collector = \"Kinges\""));
        QCOMPARE(row[1], QStringLiteral("3"));
        QCOMPARE(row[4], QStringLiteral("undone"));
        QCOMPARE(keptOnNo, 1);
        QCOMPARE(leftOnYes, 0);
    }

    void theHistoryWindowReadsTheFilterAsTheFilterLineDoes() {
        Shell s(MakeDatabase());
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        s.port.dialogs.push_back([](CDialogModel& m) {
            auto& f = dynamic_cast<CFilterDialogModel&>(m);
            // If SpeciesName were not among the fields, find would return end and the index would
            // equal fields.size().
            f.group[0].field = static_cast<int>(std::find(f.fields.begin(), f.fields.end(), "SpeciesName") -
                                                f.fields.begin());
            f.group[0].criterion = "Acacia*";
            f.connection = FilterConnection::No;
            return true;
        });
        form->Form().genus->setFocus();
        // F10 on the focused genus field brings up the filter dialog, which the lambda queued
        // above answers.
        QTest::keyClick(form->Form().genus, Qt::Key_F10);
        const QString line = form->Form().filterInfo->text();
        QCOMPARE(line, QStringLiteral("Standard: Collections.SpeciesName=Acacia*"));
        s.port.dialogs.push_back([](CDialogModel& m) {
            auto& d = dynamic_cast<CSetFieldEntryDialogModel&>(m);
            for (size_t i = 0; i < d.fields.size(); ++i)
                if (d.fields[i].PlainName() == "Altitude") d.fieldIndex = static_cast<int>(i);
            d.value = "1200";
            return true;
        });
        Action(form->ViewActions(), QStringLiteral("Set field &entries"))->trigger();
        QCoreApplication::processEvents();

        QStringList row;
        QString filterTip;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* items = dialog->findChild<QTreeWidget*>(QStringLiteral("historyList"));
            if (items && items->topLevelItemCount() == 1) {
                for (int c = 0; c < items->columnCount(); ++c)
                    row << items->topLevelItem(0)->text(c);
                // The tooltip of column 3 carries the stored filter text, with the bracketed field
                // name, while the cell shows the same words as the filter line.
                filterTip = items->topLevelItem(0)->toolTip(3);
            }
            dialog->reject();
        });
        auto* edit = s.frame.findChild<QMenu*>(QStringLiteral("editMenu"));
        QVERIFY(edit);
        Action(edit->actions(), QStringLiteral("&History..."))->trigger();
        QCOMPARE(row.size(), 5);
        QCOMPARE(row[3], line);
        QCOMPARE(row[0], QStringLiteral("Set field entries: Altitude = 1200"));
        QCOMPARE(row[1], QStringLiteral("3"));
        QVERIFY2(filterTip.contains(QStringLiteral("[SpeciesName]")),
                 qPrintable(filterTip)); // the stored text
    }
};

QTEST_MAIN(HistoryMenuTest)
#include "history_menu_test.moc"
