// The Qt dialogs fill their models from what the user typed and chose.
#include "gui/dialogs/CDialogDarwinCoreNC.h"
#include "gui/dialogs/CDialogFilterGeneral.h"
#include "gui/dialogs/CDialogsSortSearch.h"
#include "gui/dialogs/CErsetzenDialog.h"
#include "gui/dialogs/CJumpDialog.h"
#include "ui_CDialogFilterGeneral.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace nc;

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void darwinCoreDialogShowsAndReturnsTheMetadata() {
        // The widget reads the model when it is built and writes it back only on accept.
        CDialogDarwinCoreNC model;
        model.institutionCode = "WIND";
        model.title = "Herbarium";
        model.licence = CDialogDarwinCoreNC::CcBy;
        CDialogDarwinCoreNCWidget dialog(model);
        auto* licence = dialog.findChild<QComboBox*>(QStringLiteral("licence"));
        // Three licence choices. CcBy shows as its long text, so the combo is filled from the
        // model's value.
        QCOMPARE(licence->count(), 3);
        QCOMPARE(licence->currentText(), QStringLiteral("CC BY 4.0 (attribution)"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("institutionCode"))->text(),
                 QStringLiteral("WIND"));
        // Leading and trailing spaces are trimmed on accept, and the non-ASCII letter comes
        // through into the std::string intact.
        dialog.findChild<QLineEdit*>(QStringLiteral("publisher"))->setText(QStringLiteral(" Nähe Institut "));
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("contactEmail")),
                         QStringLiteral("h@example.org"));
        // Index 2 is stored as CcByNc. The title, left untouched, comes back unchanged.
        licence->setCurrentIndex(2);
        dialog.accept();
        QCOMPARE(model.publisher, std::string("Nähe Institut"));
        QCOMPARE(model.contactEmail, std::string("h@example.org"));
        QCOMPARE(model.title, std::string("Herbarium"));
        QCOMPARE(model.licence, int(CDialogDarwinCoreNC::CcByNc));
    }

    void jumpDialogTakesTheTypedDistance() {
        CJumpDialogModel model;
        model.distance = "12";
        CJumpDialog dialog(model);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Jump to a distant record"));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("distance"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        // Selecting all first makes the typed text replace "12". A negative distance is accepted
        // and kept as text.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("-250"));
        dialog.accept();
        QCOMPARE(model.distance, std::string("-250"));
    }

    void replaceDialogShowsAndReturnsTheChosenNames() {
        CErsetzenDialogModel model;
        // The apostrophes check that a name is shown as it is; oldIndex 2 selects the third name.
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
        // On accept, both indices are written back: oldIndex stays 2 and newIndex becomes the
        // newly chosen 1.
        QCOMPARE(model.oldIndex, 2);
        QCOMPARE(model.newIndex, 1);

        CErsetzenDialogModel cancelled;
        cancelled.names = {"Abrus"};
        cancelled.oldIndex = cancelled.newIndex = 0;
        CErsetzenDialog other(cancelled);
        // Clearing the selection to -1 and then rejecting must leave newIndex at 0.
        other.findChild<QComboBox*>(QStringLiteral("newName"))->setCurrentIndex(-1);
        other.reject();
        QCOMPARE(cancelled.newIndex, 0); // Cancel leaves the model as it was
    }

    void filterDialogEnablesTheSecondGroupAndReturnsTheChoices() {
        CFilterDialogModel model;
        model.title = "Standard filter for [Collections]";
        model.tables = {"Collections"};
        model.fields = {"ID", "Selection", "Family", "Genus"};
        model.secondFields = {"ID", "Selection", "Family"};
        // Field 3 of fields is "Genus", which the first chooser must show.
        model.group[0].field = 3;
        model.group[0].criterion = "Acacia";
        QString helpTopic;
        CDialogFilterGeneral dialog(model, [&](const QString& t) { helpTopic = t; });
        auto& f = dialog.Form();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Standard filter for [Collections]"));
        QCOMPARE(f.fieldOne->currentText(), QStringLiteral("Genus"));
        // With "no second condition" chosen, the second group is disabled. The first group takes a
        // typed criterion, not a file.
        QVERIFY(f.radioNo->isChecked());
        QVERIFY(!f.fieldTwo->isEnabled());
        QVERIFY(!f.criterionTwo->isEnabled());
        QVERIFY(f.criterionOne->isEnabled() && !f.fileOne->isEnabled());
        // Choosing Or enables the second field and criterion. Choosing "from file" then swaps the
        // criterion edit for the file edit and the browse button.
        f.radioOr->click();
        QVERIFY(f.fieldTwo->isEnabled() && f.criterionTwo->isEnabled() && !f.fileTwo->isEnabled());
        f.fromFileTwo->click();
        QVERIFY(!f.criterionTwo->isEnabled() && f.fileTwo->isEnabled() && f.browseTwo->isEnabled());
        f.fileTwo->setText(QStringLiteral("/data/names.txt"));
        f.criterionOne->setText(QStringLiteral("  Namib*  "));
        // Trimming happens when editing finishes, which the test triggers by emitting the signal.
        emit f.criterionOne->editingFinished();
        QCOMPARE(f.criterionOne->text(), QStringLiteral("Namib*")); // trimmed on leaving the field
        f.notOne->click();
        // The Help button passes "Filter.htm" to the help callback given to the dialog.
        f.buttons->button(QDialogButtonBox::Help)->click();
        QCOMPARE(helpTopic, QStringLiteral("Filter.htm"));
        dialog.accept();
        QCOMPARE(model.connection, FilterConnection::Or);
        QCOMPARE(model.group[0].criterion, std::string("Namib*"));
        QVERIFY(model.group[0].negate);
        QVERIFY(model.group[1].fromFile);
        QCOMPARE(model.group[1].file, std::string("/data/names.txt"));
    }

    void sortDialogRowsComeAndGoUpToFifty() {
        CSortDialogModel model;
        model.fields = {"ID", "Genus", "Date"};
        model.rows = {{1, 0}, {2, 1}};
        CDialogSort dialog(model);
        QCOMPARE(dialog.RowCount(), 2);
        auto* add = dialog.findChild<QPushButton*>(QStringLiteral("addField"));
        auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("removeField"));
        // Sixty clicks, but the rows stop at 50.
        for (int i = 0; i < 60; ++i)
            add->click();
        QCOMPARE(dialog.RowCount(), 50); // a 51st row is not added
        // Sixty removals stop at one row. After one more add, accepting writes back the same two
        // rows the model began with.
        for (int i = 0; i < 60; ++i)
            remove->click();
        QCOMPARE(dialog.RowCount(), 1); // the first row stays
        add->click();
        dialog.accept();
        QCOMPARE(model.rows, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}}));
    }

    void searchAndConfirmDialogs() {
        CSearchDialogModel search;
        search.fields = {"ID", "Locality"};
        search.field = 1;
        search.text = "Namib*";
        CDialogSearch sd(search);
        // Field 1 is "Locality", shown in brackets. The exact-match box is hidden; isVisibleTo
        // works while the dialog itself is not shown.
        QCOMPARE(sd.findChild<QLabel*>(QStringLiteral("bracketed"))->text(), QStringLiteral("[Locality]"));
        QVERIFY(!sd.findChild<QCheckBox*>(QStringLiteral("exactMatch"))->isVisibleTo(&sd));
        sd.findChild<QLineEdit*>(QStringLiteral("text"))->setText(QStringLiteral("Kuiseb"));
        sd.accept();
        QCOMPARE(search.text, std::string("Kuiseb"));

        CConfirmDialogModel confirm;
        confirm.title = "Delete all records in the current filter";
        confirm.helpTopic = "DeleteAllRecords.htm";
        QString topic;
        CDialogConfirm cd(confirm, [&](const QString& t) { topic = t; });
        auto* word = cd.findChild<QLineEdit*>(QStringLiteral("password"));
        // The confirmation word is typed in a password field and returned as typed. Unchecking
        // backup gives backup == false, and Help passes the model's own topic.
        QCOMPARE(word->echoMode(), QLineEdit::Password);
        QTest::keyClicks(word, QStringLiteral("Efface"));
        cd.findChild<QCheckBox*>(QStringLiteral("backup"))->setChecked(false);
        cd.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
        cd.accept();
        QCOMPARE(topic, QStringLiteral("DeleteAllRecords.htm"));
        QCOMPARE(confirm.password, std::string("Efface"));
        QVERIFY(!confirm.backup);
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
