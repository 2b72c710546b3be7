// The confirmation dialog fits its text: a short text in a compact dialog, a long one shown whole
// as far as the screen allows, and beyond that within the screen with the text scrolling.
#include "core/app/ConfirmationNC.h"
#include "gui/dialogs/CDialogsSortSearch.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace nc;

class ConfirmDialogTest : public QObject {
    Q_OBJECT

    static QString Paragraphs(int count) {
        QStringList parts;
        for (int i = 1; i <= count; ++i)
            parts << QStringLiteral("Paragraph %1: all 4,041 shown records of the table Collections will be "
                                    "deleted, with their history; the backup copy keeps them.")
                         .arg(i);
        return parts.join(QStringLiteral("\n\n"));
    }

private slots:
    void textFitsTheDialog_data() {
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<bool>("askPassword");
        QTest::addColumn<bool>("wholeInView");
        QTest::newRow("one line") << 1 << true << true;
        QTest::newRow("delete all shown") << 5 << true << true;
        QTest::newRow("lift names, no password") << 6 << false << true;
        QTest::newRow("taller than the screen") << 80 << true << false;
    }

    void textFitsTheDialog() {
        QFETCH(int, paragraphs);
        QFETCH(bool, askPassword);
        QFETCH(bool, wholeInView);
        CConfirmDialogModel model;
        model.title = "Delete all shown records";
        model.text = Paragraphs(paragraphs).toStdString();
        model.prompt = "Password:";
        model.askPassword = askPassword;
        CDialogConfirm dialog(model, {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("text"));
        auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("textArea"));
        QVERIFY(label && area);
        QCOMPARE(label->text(), QString::fromStdString(model.text));
        // The label holds all of its wrapped lines at the width it has.
        QVERIFY2(
            label->height() >= label->heightForWidth(label->width()),
            qPrintable(
                QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
        const QRect screen = dialog.screen()->availableGeometry();
        QVERIFY(dialog.width() <= std::min(screen.width(), 1366));
        QVERIFY(dialog.height() <= std::min(screen.height(), 768));
        if (wholeInView) // no scrolling needed: the view shows the label to its last line
            QVERIFY2(
                area->viewport()->height() >= label->height(),
                qPrintable(QStringLiteral("%1 < %2").arg(area->viewport()->height()).arg(label->height())));
        else
            QVERIFY(area->verticalScrollBar()->maximum() > 0);
        // The buttons stay inside the dialog whatever the text.
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
        QVERIFY(buttons);
        QVERIFY(buttons->geometry().bottom() <= dialog.rect().bottom());
        QVERIFY(buttons->isVisible());
    }
};

QTEST_MAIN(ConfirmDialogTest)
#include "confirm_dialog_test.moc"
