// The list window's spreadsheet habits as a user meets them: a click on a column header sorts,
// the toolbar's find box finds, Ctrl+C copies rows or cells, and the columns stay as they were
// left.
#include "TestShellNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/filter/SortSearchNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/RecordViewsNC.h"
#include "ui_CCollectionsFormView.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace nc;

namespace {

// The action of a command in the menus of the main window.
QAction* MenuEntry(CMainFrame& frame, CommandId id) {
    for (QAction* top : frame.menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions())
                if (ActionCommand(a) == id) return a;
    return nullptr;
}

// Presses the left button at from, moves in steps to to and lets go there.
void Drag(QWidget* w, QPoint from, QPoint to) {
    auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The species column of the list.
constexpr int kSpecies = 3;
constexpr int kCollector = 5;
constexpr int kLatitude = 6;

} // namespace

class ListHabitsTest : public QObject {
    Q_OBJECT

    struct Shell : nc::test::DataShell {
        using DataShell::DataShell;
        CListViewNC* OpenList() {
            frame.m_combinedCollections = false;
            frame.OpenView(ViewKind::CollectionsList);
            QApplication::setActiveWindow(&frame);
            auto* list = Find<CListViewNC>();
            if (list) list->setFocus();
            return list;
        }
        CCollectionsFormView* OpenCombined() {
            frame.m_combinedCollections = true;
            frame.OpenView(ViewKind::CollectionsForm);
            QApplication::setActiveWindow(&frame);
            return Find<CCollectionsFormView>();
        }
    };

    // "Species 1001" ... with collectors "Collector 1" ... and latitudes -20.5, -21.5, ...
    std::string MakeDatabase(int records) {
        const std::string path = m_dir.filePath(QStringLiteral("db%1.mdb").arg(++m_count)).toStdString();
        CScriptedInteractionNC quiet;
        if (!CreateDatabase(quiet, path, true)) qFatal("cannot create a database");
        CDatabase db;
        db.Open(path);
        CTransaction tx(db);
        CStatement name(db, "INSERT INTO [WorkNames]([Name]) VALUES (?1)");
        CStatement rec(db, "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Collector_Observer],"
                           "[Latitude]) VALUES (?1,?1,?2,?3)");
        for (int i = 1; i <= records; ++i) {
            const std::string n = "Species " + std::to_string(1000 + i);
            name.Reset();
            name.BindText(1, n);
            name.Step();
            rec.Reset();
            rec.BindText(1, n);
            rec.BindText(2, "Collector " + std::to_string(i));
            rec.BindDouble(3, -19.5 - i);
            rec.Step();
        }
        tx.Commit();
        return path;
    }

    static QString CurrentSpecies(CListViewNC* list) {
        for (int r = 0; r < list->Model().FilledRows(); ++r)
            if (list->Model().RowIsCurrent(r))
                return QString::fromStdString(list->Model().CellText(r, kSpecies));
        return {};
    }

    // Whether the header of the column shows the sort arrow: its colour at the column's right end.
    static bool ShowsArrow(CListViewNC* list, int col) {
        const QImage shot = list->viewport()->grab().toImage();
        const QColor arrow = list->palette().color(QPalette::Highlight);
        const int right = list->ColumnLeft(col) + list->ColumnWidth(col);
        for (int x = right - list->RowHeight(); x < right; ++x)
            for (int y = 0; y < list->RowHeight(); ++y)
                if (shot.pixelColor(x, y) == arrow) return true;
        return false;
    }

    // What the status bar says of the last find; "" when it says nothing.
    static QString FindStatus(CMainFrame& frame) {
        auto* said = frame.statusBar()->findChild<QLabel*>(QStringLiteral("findStatus"));
        return said && !said->isHidden() ? said->text() : QString();
    }

    QTemporaryDir m_dir;
    int m_count = 0;

private slots:
    void aHeaderClickSortsAsTheSortCommandDoes() {
        const std::string path = MakeDatabase(40);
        // What the Sort dialog leaves with the species name, descending.
        QString bySortDialog;
        {
            Shell s(path);
            QVERIFY(s.OpenList());
            s.port.dialogs.push_back([](CDialogModel& m) {
                auto& d = dynamic_cast<CSortDialogModel&>(m);
                d.rows = {{static_cast<int>(std::find(d.fields.begin(), d.fields.end(), "SpeciesName") -
                                            d.fields.begin()),
                           1}};
                return true;
            });
            MenuEntry(s.frame, CommandId::Sort)->trigger();
            QTRY_VERIFY(s.frame.RecordStatusText().contains(QStringLiteral("descend")));
            bySortDialog = s.frame.RecordStatusText();
        }
        Shell s(path);
        CCollectionsFormView* form = s.OpenCombined();
        auto* list = s.Find<CListViewNC>();
        QVERIFY(form && list);
        QVERIFY(!ShowsArrow(list, kSpecies));
        const QPoint header(list->ColumnLeft(kSpecies) + 40, list->RowHeight() / 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, header);
        QCOMPARE(list->Set().GetSort(), std::string("[SpeciesName]"));
        bool descending = true;
        QCOMPARE(list->SortColumn(&descending), kSpecies);
        QVERIFY(!descending);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, header); // again: downwards
        QCOMPARE(list->Set().GetSort(), std::string("[SpeciesName] DESC"));
        QCOMPARE(list->SortColumn(&descending), kSpecies);
        QVERIFY(descending);
        QVERIFY(ShowsArrow(list, kSpecies));
        QVERIFY(!ShowsArrow(list, kCollector));
        QCOMPARE(list->Model().CellText(0, kSpecies), std::string("Species 1040"));
        // The status line, the form's sort line and the stored sort rows follow, as after the dialog.
        QTRY_COMPARE(s.frame.RecordStatusText(), bySortDialog);
        QCOMPARE(form->Form().sortInfo->text(), QStringLiteral("Species name descend"));
        QCOMPARE(s.settings.GetInt("SortGeneralCCollectionsSet", "Direction_0", -1), 1);
        QVERIFY(s.port.shown.empty());
        // A click on a mark stripe (here: Changed) sorts nothing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(list->ColumnLeft(2) + 5, header.y()));
        QCOMPARE(list->Set().GetSort(), std::string("[SpeciesName] DESC"));
    }

    void theFindBoxFindsInTheActiveWindow() {
        Shell s(MakeDatabase(40));
        QLineEdit* box = s.frame.QuickFindBox();
        QVERIFY(box);
        QVERIFY(!box->isEnabled()); // no data window yet
        CCollectionsFormView* form = s.OpenCombined();
        auto* list = s.Find<CListViewNC>();
        QVERIFY(form && list && box->isEnabled());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(box, QStringLiteral("species 10?5"));
        struct Step {
            Qt::KeyboardModifiers modifiers;
            const char* species;
            const char* message;
        };
        const Step steps[] = {
            {Qt::NoModifier, "Species 1005", ""},
            {Qt::NoModifier, "Species 1015", ""},
            {Qt::ShiftModifier, "Species 1005", ""},
            {Qt::ShiftModifier, "Species 1035", "Find: passed the first record, went on from the last."},
            {Qt::NoModifier, "Species 1005", "Find: passed the last record, went on from the first."},
        };
        for (const Step& step : steps) {
            QTest::keyClick(box, Qt::Key_Return, step.modifiers);
            QCOMPARE(CurrentSpecies(list), QString::fromUtf8(step.species));
            QCOMPARE(form->Form().speciesName->text(), QString::fromUtf8(step.species));
            QCOMPARE(FindStatus(s.frame), QString::fromUtf8(step.message));
            QCOMPARE(QApplication::focusWidget(), box); // Enter again finds the next one
        }
        // The columns of the list, not only the species name; numbers as the list shows them.
        box->setText(QStringLiteral("collector 12"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(CurrentSpecies(list), QStringLiteral("Species 1012"));
        box->setText(QStringLiteral("-39.50"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(CurrentSpecies(list), QStringLiteral("Species 1020"));
        // Not found: said so, and nothing moves.
        box->setText(QStringLiteral("Quercus"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(CurrentSpecies(list), QStringLiteral("Species 1020"));
        QCOMPARE(FindStatus(s.frame), QStringLiteral("Find: no record shows \"Quercus\"."));
        QVERIFY(s.port.shown.empty());
        // Escape goes back to the list.
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), list);

        // In a window with the form alone, Ctrl+F from a field and the form follows.
        s.frame.OnCloseAllWindows();
        s.frame.m_combinedCollections = false;
        s.frame.OpenView(ViewKind::CollectionsForm);
        QApplication::setActiveWindow(&s.frame);
        form = s.Find<CCollectionsFormView>();
        QVERIFY(form && box->isEnabled());
        form->Form().genus->setFocus();
        QTest::keyClick(form->Form().genus, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), box);
        box->setText(QStringLiteral("1033"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Species 1033"));
    }

    void ctrlCCopiesTheSelectedRowsOrCells() {
        Shell s(MakeDatabase(10));
        CListViewNC* list = s.OpenList();
        QVERIFY(list);
        const int h = list->RowHeight();
        auto rowAt = [&](int row, int col = kSpecies) {
            return QPoint(list->ColumnLeft(col) + 5, h + row * h + h / 2);
        };
        // One row, and then with Shift two more: whole rows under the columns' labels.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowAt(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowAt(3));
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 5); // the header, three rows, and the end of the last line
        QCOMPARE(
            lines[0],
            QStringLiteral("Species name\tDate\tCollector\tLatitude\tLongitude\tID\tProposal\tRationale"));
        QCOMPARE(lines[1], QStringLiteral("Species 1002\t\tCollector 2\t-21.5\t0\t2\t\t"));
        QCOMPARE(lines[3], QStringLiteral("Species 1004\t\tCollector 4\t-23.5\t0\t4\t\t"));
        // Shift and a key reach further.
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 5);
        // A plain move starts again from the current record.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text().split(QLatin1Char('\n')).value(1),
                 QStringLiteral("Species 1006\t\tCollector 6\t-25.5\t0\t6\t\t"));
        // A block of cells dragged over.
        Drag(list->viewport(), rowAt(0, kSpecies), rowAt(1, kLatitude));
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Species name\tDate\tCollector\tLatitude\n"
                                "Species 1001\t\tCollector 1\t-20.5\n"
                                "Species 1002\t\tCollector 2\t-21.5\n"));
        QVERIFY(s.port.shown.empty());
    }

    void columnWidthsAndOrderStayAsTheyWereLeft() {
        Shell s(MakeDatabase(5));
        CListViewNC* list = s.OpenList();
        QVERIFY(list);
        const std::vector<int> defaults = list->ColumnOrder();
        const int y = list->RowHeight() / 2;
        // The species column 60 wider, by its right border; the collector column before it.
        const int border = list->ColumnLeft(kSpecies) + list->ColumnWidth(kSpecies);
        Drag(list->viewport(), QPoint(border, y), QPoint(border + 60, y));
        QCOMPARE(list->ColumnWidth(kSpecies), 310);
        Drag(list->viewport(), QPoint(list->ColumnLeft(kCollector) + 30, y),
             QPoint(list->ColumnLeft(kSpecies) + 30, y));
        std::vector<int> moved = list->ColumnOrder();
        QCOMPARE(moved[3], kCollector);
        QCOMPARE(moved[4], kSpecies);
        QVERIFY(list->Set().GetSort().empty()); // a drag is no click: nothing sorted
        QVERIFY(list->ColumnLeft(kCollector) < list->ColumnLeft(kSpecies));

        // Closed and opened again: as it was left.
        s.frame.OnCloseAllWindows();
        list = s.OpenList();
        QVERIFY(list);
        QCOMPARE(list->ColumnOrder(), moved);
        QCOMPARE(list->ColumnWidth(kSpecies), 310);
        // A stored layout that does not fit the columns gives way to the default.
        s.settings.WriteText("ListColumnsCollections", "Order", "0 1 2 3");
        s.frame.OnCloseAllWindows();
        list = s.OpenList();
        QVERIFY(list);
        QCOMPARE(list->ColumnOrder(), defaults);
        QCOMPARE(list->ColumnWidth(kSpecies), 250);
    }
};

QTEST_MAIN(ListHabitsTest)
#include "list_habits_test.moc"
