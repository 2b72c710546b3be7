// The Sort dialog's rows keep their height however many fields are added: the dialog grows with
// them while the screen has room, then its rows scroll.
#include "gui/dialogs/CDialogsSortSearch.h"

#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

using namespace nc;

class SortDialogRowsTest : public QObject {
    Q_OBJECT
private slots:
    void rowsKeepTheirHeightAfterAddField() {
        CSortDialogModel model;
        model.fields = {"ID", "Genus", "Epithet", "Date", "Locality"};
        model.rows = {{1, 0}};
        CDialogSort dialog(model);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect screen = dialog.screen()->availableGeometry();
        auto* add = dialog.findChild<QPushButton*>(QStringLiteral("addField"));
        QVERIFY(add);
        for (int rows = 2; rows <= MaxSortRows; ++rows) {
            add->click();
            QCoreApplication::processEvents();
            QCOMPARE(dialog.RowCount(), rows);
            // Every row as tall as it asks to be, and the dialog on the screen.
            const auto combos = dialog.findChildren<QComboBox*>();
            QCOMPARE(combos.size(), 2 * rows);
            for (QComboBox* c : combos)
                QVERIFY2(c->height() >= c->sizeHint().height(),
                         qPrintable(QStringLiteral("%1 rows: a row %2 px high, %3 asked")
                                        .arg(rows)
                                        .arg(c->height())
                                        .arg(c->sizeHint().height())));
            QVERIFY2(dialog.frameGeometry().height() <= screen.height(),
                     qPrintable(QStringLiteral("%1 rows: the dialog is %2 px high on a screen of %3")
                                    .arg(rows)
                                    .arg(dialog.frameGeometry().height())
                                    .arg(screen.height())));
        }
        // The last row is reached by scrolling, and the buttons stay in view.
        auto* area = dialog.findChild<QScrollArea*>();
        QVERIFY(area);
        QComboBox* last = dialog.findChildren<QComboBox*>().back();
        area->ensureWidgetVisible(last);
        QVERIFY(last->visibleRegion().boundingRect().height() >= last->height());
        QVERIFY(add->visibleRegion().boundingRect().height() >= add->height());
    }
};

QTEST_MAIN(SortDialogRowsTest)
#include "sort_dialog_rows_test.moc"
