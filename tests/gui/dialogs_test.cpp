// The Qt dialogs fill their models from what the user typed and chose.
#include "dialogs/CErsetzenDialog.h"
#include "dialogs/CJumpDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace nc;

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void jumpDialogTakesTheTypedDistance() {
        CJumpDialogModel model;
        model.distance = "12";
        CJumpDialog dialog(model);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Jump to a distant record"));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("distance"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("-250"));
        dialog.accept();
        QCOMPARE(model.distance, std::string("-250"));
    }

    void replaceDialogShowsAndReturnsTheChosenNames() {
        CErsetzenDialogModel model;
        model.names = {"Abrus", "Acacia", "O'Brien's weed"};
        model.oldIndex = 2;
        model.newIndex = 0;
        CErsetzenDialog dialog(model);
        auto* oldName = dialog.findChild<QComboBox*>(QStringLiteral("oldName"));
        auto* newName = dialog.findChild<QComboBox*>(QStringLiteral("newName"));
        QCOMPARE(oldName->currentText(), QStringLiteral("O'Brien's weed"));
        QCOMPARE(newName->count(), 3);
        newName->setCurrentIndex(1);
        dialog.accept();
        QCOMPARE(model.oldIndex, 2);
        QCOMPARE(model.newIndex, 1);

        CErsetzenDialogModel cancelled;
        cancelled.names = {"Abrus"};
        cancelled.oldIndex = cancelled.newIndex = 0;
        CErsetzenDialog other(cancelled);
        other.findChild<QComboBox*>(QStringLiteral("newName"))->setCurrentIndex(-1);
        other.reject();
        QCOMPARE(cancelled.newIndex, 0); // Cancel leaves the model as it was
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
