// Print labels in the windows: the Lists menu of the Collections form and list offers it, and the
// dialog fills the choices from its controls, follows the template's places on a sheet and keeps
// a refused template from being printed.
#include "TestShellNC.h"
#include "gui/dialogs/CDialogLabelsNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace nc;

// Each slot works on its own dialog or shell. Dialogs are built from a CLabelChoicesNC, which they
// fill in only on an accepted close.
class LabelsTest : public QObject {
    Q_OBJECT

    static QAction* Action(const QList<QAction*>& actions, const QString& text) {
        for (QAction* a : actions)
            if (a->text() == text) return a;
        return nullptr;
    }

    QTemporaryDir m_dir;
    int m_count = 0;

private slots:
    void theListsMenuOffersPrintLabels() {
        // An empty database is enough, since only the presence of the menu entry is checked.
        const std::string path = test::NewTestDatabase(m_dir, m_count, {});
        test::DataShell s(path);
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        QVERIFY(form && list);
        // The entry must be in both the form's view actions and the list's own actions.
        for (const QList<QAction*>& actions : {form->ViewActions(), list->actions()})
            QVERIFY(Action(actions, QStringLiteral("Print la&bels...")));
    }

    void theDialogTakesTheChoices() {
        CLabelChoicesNC choices;
        choices.templateChoice = "packet";
        choices.perDuplicates = true;
        choices.output = LabelOutput::Preview;
        CDialogLabelsNC dialog(choices, m_dir.path(), {});
        QCOMPARE(dialog.templates()->currentData().toString(), QStringLiteral("packet"));
        // The start spin box allows one position per label place on a sheet, so its maximum
        // follows the chosen template.
        QCOMPARE(dialog.start()->maximum(), 10); // two columns of five
        // The copies box stays disabled while per-duplicates is chosen and is enabled by checking
        // fixedCopies.
        QVERIFY(!dialog.copies()->isEnabled());
        dialog.fixedCopies()->setChecked(true);
        QVERIFY(dialog.copies()->isEnabled());
        dialog.copies()->setValue(3);
        dialog.templates()->setCurrentIndex(dialog.templates()->findData(QStringLiteral("herbarium-a4")));
        // Changing the template recomputes the start maximum, here from 10 to 4.
        QCOMPARE(dialog.start()->maximum(), 4);
        dialog.start()->setValue(3);
        dialog.toPdf()->setChecked(true);
        dialog.pdfPath()->setText(QStringLiteral("/tmp/labels.pdf"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(choices.templateChoice, std::string("herbarium-a4"));
        // Checking fixedCopies cleared perDuplicates in the written-back choices.
        QVERIFY(!choices.perDuplicates);
        QCOMPARE(choices.copies, 3);
        QCOMPARE(choices.start, 3);
        QCOMPARE(int(choices.output), int(LabelOutput::Pdf));
        QCOMPARE(choices.pdfPath, std::string("/tmp/labels.pdf"));
    }

    void aUsersTemplateIsListedAndAFaultyOneRefused() {
        QTemporaryDir folder;
        QFile good(folder.filePath(QStringLiteral("mine.json")));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write(
            R"({"labels": {"width": 50, "height": 20, "rows": 3}, "blocks": [{"width": 40, "height": 10, "parts": ["Family"]}]})");
        good.close();
        QFile bad(folder.filePath(QStringLiteral("wrong.json")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // A negative width makes the template refused, so Template() returns null once it is
        // selected.
        bad.write("{\"labels\": {\"width\": -50, \"height\": 20}}");
        bad.close();
        CLabelChoicesNC choices;
        choices.templateChoice = folder.filePath(QStringLiteral("mine.json")).toStdString();
        CDialogLabelsNC dialog(choices, folder.path(), {});
        // The start maximum follows the user template's 3 rows, showing that the file was read.
        QCOMPARE(dialog.start()->maximum(), 3);
        QVERIFY(dialog.Template());
        dialog.templates()->setCurrentIndex(
            dialog.templates()->findData(folder.filePath(QStringLiteral("wrong.json"))));
        QVERIFY(!dialog.Template());
        // Closes the warning box from inside its modal loop; without this, accept would block.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        dialog.accept(); // the warning is shown and the dialog stays
        QVERIFY(dialog.result() != int(QDialog::Accepted));
        // A refused accept writes nothing back, so the choices still name mine.json.
        QCOMPARE(choices.templateChoice, folder.filePath(QStringLiteral("mine.json")).toStdString());
    }
};

QTEST_MAIN(LabelsTest)
#include "labels_test.moc"
