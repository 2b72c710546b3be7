// A question with a text taller than the screen (the preview of an archive with many columns):
// the text scrolls and the buttons stay on the screen, and each button answers as in a message box.
#include "gui/CQtInteractionNC.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using namespace nc;

// Runs a Yes/No/Cancel question whose text is much taller than any screen, and checks both the
// layout of the dialog and the answer each way of closing it returns.
class TallMessageTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs the exact text of a button, with its ampersand, against the Answer expected
    // from it; the empty text stands for Escape, which must give Cancel.
    void theButtonsStayOnTheScreenAndAnswer_data() {
        QTest::addColumn<QString>("button"); // its text, or empty for Escape
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << QStringLiteral("&Yes") << static_cast<int>(Answer::Yes);
        QTest::newRow("no") << QStringLiteral("&No") << static_cast<int>(Answer::No);
        QTest::newRow("escape") << QString() << static_cast<int>(Answer::Cancel);
    }
    void theButtonsStayOnTheScreenAndAnswer() {
        QFETCH(QString, button);
        QFETCH(int, answer);
        std::string text = "The file holds these terms:\n";
        // A heading, 250 term lines and the question make the text far taller than the screen.
        for (int i = 0; i < 250; ++i)
            text += "  term" + std::to_string(i) + "  " + std::to_string(i * 7) + " values\n";
        text += "\nImport the records into Collections?";
        CQtInteractionNC port;
        bool seen = false;
        // A zero-delay single shot fires once an event loop runs, which here is the modal loop
        // inside Ask, so the lambda sees the question as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            const QRect screen = dialog->screen()->availableGeometry();
            QVERIFY2(dialog->frameGeometry().height() <= screen.height(),
                     "the question is taller than the screen");
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
                QVERIFY(b->isVisible());
                // The bottom-right corner of every button, mapped to global coordinates, must lie
                // inside the available screen area.
                QVERIFY(screen.contains(b->mapToGlobal(b->rect().bottomRight())));
                if (b->text() == button) chosen = b;
            }
            // Set before the dialog is closed, so the check after Ask shows that the lambda ran
            // while the question was up.
            seen = true;
            // If no button has the row's text, reject still closes the dialog, so Ask returns and
            // the comparison fails instead of the test hanging.
            if (button.isEmpty())
                QTest::keyClick(dialog, Qt::Key_Escape);
            else if (chosen)
                chosen->click();
            else
                dialog->reject();
        });
        // Blocks until the dialog is closed by the single shot above.
        const Answer got = port.Ask(text, "Darwin Core import", Buttons::YesNoCancel, MessageIcon::Question);
        QVERIFY(seen);
        QCOMPARE(static_cast<int>(got), answer);
    }
};

QTEST_MAIN(TallMessageTest)
#include "tall_message_test.moc"
