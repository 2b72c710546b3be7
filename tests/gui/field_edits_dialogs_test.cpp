// The dialogs of the field-wide edits: the controls follow the chosen field, and the models
// take what the user chose.
#include "core/db/DataSet.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/dialogs/CDialogsFieldEditsNC.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace nc;

namespace {

// Finds a field by its plain name with a linear search and returns -1 if there is none. Passed to
// setCurrentIndex, -1 would clear the choice.
int IndexOf(const std::vector<CFieldDescriptor>& fields, const std::string& plain) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].PlainName() == plain) return static_cast<int>(i);
    return -1;
}

} // namespace

class FieldEditsDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void setFieldEntryFollowsTheKindOfTheField() {
        CScriptedInteractionNC port;
        CSetFieldEntryDialogModel model;
        model.fields = EditFields(port, DataSet::Collections, EditFieldList::SetEntries);
        model.fieldIndex = IndexOf(model.fields, "Locality");
        model.value = "Namib";
        CDialogSetFieldEntryNC dialog(model);
        // The dialog is shown because isVisible() is false for every child of a hidden window, and
        // the checks below depend on it.
        dialog.show();
        auto* field = dialog.findChild<QComboBox*>(QStringLiteral("field"));
        auto* boolValue = dialog.findChild<QComboBox*>(QStringLiteral("boolValue"));
        auto* textValue = dialog.findChild<QLineEdit*>(QStringLiteral("textValue"));
        auto* append = dialog.findChild<QCheckBox*>(QStringLiteral("append"));
        auto* separator = dialog.findChild<QComboBox*>(QStringLiteral("appendSeparator"));
        // Locality is a text field: a text edit, and an append box whose separator list shows only
        // once append is checked.
        QVERIFY(textValue->isVisible() && !boolValue->isVisible() && append->isVisible());
        QVERIFY(!separator->isVisible());
        append->setChecked(true);
        QVERIFY(separator->isVisible());

        // Choosing Selection swaps the text edit for a yes/no list, hides append and changes the
        // value label.
        field->setCurrentIndex(IndexOf(model.fields, "Selection"));
        QVERIFY(boolValue->isVisible() && !textValue->isVisible() && !append->isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("valueLabel"))->text(),
                 QStringLiteral("Choose a value"));
        boolValue->setCurrentIndex(1);
        dialog.accept();
        // booleanTerm takes the list's index. The typed "Namib" stays in value even though the
        // chosen field is not a text field.
        QCOMPARE(model.booleanTerm, 1);
        QCOMPARE(model.value, std::string("Namib")); // the free input stays for the next text field
        QCOMPARE(model.fieldIndex, IndexOf(model.fields, "Selection"));
    }

    void copyContentsOffersJoiningOnlyForATextToField() {
        CScriptedInteractionNC port;
        CCopyContentsDialogModel model;
        model.fields = EditFields(port, DataSet::Collections, EditFieldList::Copy);
        // Notes, a text field, offers appending. appendSeparator starts at -1, with no separator
        // chosen.
        model.toIndex = IndexOf(model.fields, "Notes");
        model.append = true;
        model.appendSeparator = -1;
        CDialogCopyContentsNC dialog(model);
        dialog.show();
        auto* append = dialog.findChild<QCheckBox*>(QStringLiteral("append"));
        QVERIFY(append->isVisible() && append->isChecked());
        dialog.findChild<QComboBox*>(QStringLiteral("toField"))
            ->setCurrentIndex(IndexOf(model.fields, "Altitude"));
        // A numeric target hides append, and accept then writes append as false even though it was
        // true before.
        QVERIFY(!append->isVisible());
        dialog.findChild<QCheckBox*>(QStringLiteral("backup"))->setChecked(false);
        dialog.accept();
        QVERIFY(!model.append);
        QVERIFY(!model.backup);
        QCOMPARE(model.toIndex, IndexOf(model.fields, "Altitude"));
    }

    void calculateKeepsTheFieldWhenReorderedAndRefusesAConstantThatIsNoNumber() {
        CScriptedInteractionNC port;
        CCalculateDialogModel model;
        model.fields = EditFields(port, DataSet::Collections, EditFieldList::Calculate);
        model.fieldIndex = IndexOf(model.fields, "Longitude");
        model.constant = "1.5";
        // The dialog is given an empty help callback.
        CDialogCalculateNC dialog(model, port, {});
        auto* field = dialog.findChild<QComboBox*>(QStringLiteral("field"));
        QCOMPARE(field->currentText(), QStringLiteral("Longitude"));
        // Sorting alphabetically puts Altitude first but keeps Longitude selected. On accept,
        // fieldIndex is still Longitude's position in model.fields, not its position in the sorted
        // list.
        dialog.findChild<QCheckBox*>(QStringLiteral("alphabetical"))->setChecked(true);
        QCOMPARE(field->itemText(0), QStringLiteral("Altitude"));
        QCOMPARE(field->currentText(), QStringLiteral("Longitude"));
        auto* constant = dialog.findChild<QLineEdit*>(QStringLiteral("constant"));
        // A lone decimal comma is rewritten as a point when editing finishes.
        constant->setText(QStringLiteral("2,5")); // a decimal comma is taken as the point
        emit constant->editingFinished();
        QCOMPARE(constant->text(), QStringLiteral("2.5"));
        // With both a point and a comma, the text is no number. The edit returns to the last
        // accepted value, and that value is stored on accept.
        constant->setText(QStringLiteral("1.002,5")); // beside a point it is no number: refused
        emit constant->editingFinished();
        QCOMPARE(constant->text(), QStringLiteral("2.5"));
        dialog.accept();
        QCOMPARE(model.fieldIndex, IndexOf(model.fields, "Longitude"));
        QCOMPARE(model.constant, std::string("2.5"));
        QVERIFY(model.alphabetical);
    }
};

QTEST_MAIN(FieldEditsDialogsTest)
#include "field_edits_dialogs_test.moc"
