// The forms and dialogs as the user meets them: every field chooser under the fields' labels,
// the form's captions the same, a decimal comma in a typed number, Save/Discard/Cancel when a
// window with an unsaved edit closes, a new record written only on Save, and the work names'
// order and usage.
#include "TestShellNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/edits/FieldEditCommandsNC.h"
#include "core/engine/CStatement.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/filter/FilterDialogSettingsNC.h"
#include "core/filter/SortSearchNC.h"
#include "core/views/ListsNC.h"
#include "gui/dialogs/CDialogFilterGeneral.h"
#include "gui/dialogs/CDialogsFieldEditsNC.h"
#include "gui/dialogs/CDialogsSortSearch.h"
#include "gui/lists/CDialogsListsNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/CWorkNamesFormViewNC.h"
#include "gui/views/RecordViewsNC.h"
#include "ui_CCollectionsFormView.h"
#include "ui_CWorkNamesFormViewNC.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace nc;

class FormsFieldsTest : public QObject {
    Q_OBJECT

    using Shell = nc::test::DataShell;

    // Three names, each as a work name and as a Collections record, plus a fourth record for "Aloe
    // dichotoma" with original name "x". So Aloe dichotoma is used by 2 records and the other
    // names by 1 each, as the usage test below expects.
    std::string MakeDatabase() {
        std::vector<std::string> rows;
        for (const char* n : {"Welwitschia mirabilis", "Acacia erioloba", "Aloe dichotoma"}) {
            rows.push_back(std::string("INSERT INTO [WorkNames]([Name]) VALUES ('") + n + "')");
            rows.push_back(
                std::string("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('") + n +
                "','" + n + "')");
        }
        rows.push_back(
            "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('Aloe dichotoma','x')");
        return test::NewTestDatabase(m_dir, m_count, rows);
    }

    // Opens the file read-only and returns the first column of the first row as a double. It
    // returns -12345, a value no check expects, when the query gives no row.
    double Stored(const std::string& path, const std::string& sql) {
        CDatabase db;
        db.Open(path, {.readOnly = true});
        CStatement st(db, sql);
        return st.Step() ? st.ColumnDouble(0) : -12345;
    }

    // The Qt dialog of a field-choosing model, built as the program builds it.
    static std::unique_ptr<QDialog> DialogOf(CDialogModel& m, CUserInteractionNC& port) {
        // An empty function, so the dialogs that take a help callback get none.
        const std::function<void(const QString&)> noHelp;
        if (auto* f = dynamic_cast<CFilterDialogModel*>(&m))
            return std::make_unique<CDialogFilterGeneral>(*f, noHelp);
        if (auto* f = dynamic_cast<CFilterFileDialogModel*>(&m))
            return std::make_unique<CDialogFilterFile>(*f, noHelp);
        if (auto* s = dynamic_cast<CSortDialogModel*>(&m)) return std::make_unique<CDialogSort>(*s);
        if (auto* s = dynamic_cast<CSearchDialogModel*>(&m)) return std::make_unique<CDialogSearch>(*s);
        if (auto* e = dynamic_cast<CSetFieldEntryDialogModel*>(&m))
            return std::make_unique<CDialogSetFieldEntryNC>(*e);
        if (auto* e = dynamic_cast<CCopyContentsDialogModel*>(&m))
            return std::make_unique<CDialogCopyContentsNC>(*e);
        if (auto* e = dynamic_cast<CCalculateDialogModel*>(&m))
            return std::make_unique<CDialogCalculateNC>(*e, port, noHelp);
        if (auto* e = dynamic_cast<CFieldCaseDialogModel*>(&m))
            return std::make_unique<CDialogFieldCaseNC>(*e);
        if (auto* l = dynamic_cast<CListFieldsDialogModel*>(&m))
            return std::make_unique<CDialogListFields>(*l, noHelp);
        if (auto* l = dynamic_cast<CMissingEntriesDialogModel*>(&m))
            return std::make_unique<CDialogMissingEntries>(*l, noHelp);
        // Models not listed give nullptr, which the caller records as a problem and declines.
        return nullptr;
    }

    QTemporaryDir m_dir;
    int m_count = 0;

private slots:
    void everyFieldChooserShowsLabelsWithTheStoredNameAsTip() {
        const std::string path = MakeDatabase();
        CScriptedInteractionNC port;
        CMemorySettingsStoreNC settings;
        CNerivoCollectionsDoc doc;
        CCollectionsSet& set = doc.CollectionsSet(path);
        const CCommandContextNC ctx{port, settings, &doc, nullptr};
        using Command = std::function<bool(const CCommandContextNC&, CRecordSet&)>;
        const std::vector<std::pair<const char*, Command>> commands = {
            {"Standard filter", StandardFilterCommand},
            {"Extended filter", ExtendedFilterCommand},
            {"Create a file for filter", CreateFilterFileCommand},
            {"Sort", SortCommand},
            {"Search", [](const CCommandContextNC& c,
                          CRecordSet& s) { return SearchCommand(c, s, SearchMode::First); }},
            {"Set field entries", SetFieldEntriesCommand},
            {"Copy contents", CopyContentsCommand},
            {"Calculate field entries", CalculateFieldEntriesCommand},
            {"Trim field values", TrimFieldValuesCommand},
            {"Change field characters case", ChangeFieldCaseCommand},
            {"List selected fields", ListSelectedFieldsCommand},
            {"List missing entries", ListMissingEntriesCommand},
        };
        for (const auto& [name, run] : commands) {
            int choosers = 0;
            QStringList problems;
            // One queued answer per command. It builds the Qt dialog for the model, checks its
            // lists and returns false to decline, so no command goes on to change the records.
            // choosers and problems are captured by reference and read after run returns.
            port.dialogs.push_back([&](CDialogModel& m) {
                std::unique_ptr<QDialog> dialog = DialogOf(m, port);
                if (!dialog) {
                    problems << QStringLiteral("no dialog");
                    return false;
                }
                for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
                    // A field chooser carries the stored names as tips; no other list of the
                    // dialog (tables, directions, predefined lists) shows a stored name either.
                    bool fieldChooser = false;
                    // A list counts as a field chooser if any of its items carries a tooltip.
                    for (int i = 0; i < box->count(); ++i)
                        if (!box->itemData(i, Qt::ToolTipRole).toString().isEmpty()) fieldChooser = true;
                    for (int i = 0; i < box->count(); ++i) {
                        const std::string text = box->itemText(i).toStdString();
                        const std::string stored = StoredFieldName("", text);
                        // No item is a stored name that differs from its label.
                        if (!stored.empty() && FieldLabel("", stored) != text)
                            problems << QStringLiteral("stored name shown: ") + box->itemText(i);
                        const QString tip = box->itemData(i, Qt::ToolTipRole).toString();
                        if (stored.empty() || !fieldChooser) continue;
                        // In a chooser, each field item's tip must be exactly its stored name, and
                        // no field the program keeps for itself may be offered.
                        if (tip.toStdString() != stored)
                            problems << box->itemText(i) + QStringLiteral(" has the tip '") + tip + "'";
                        if (IsProgramOwnedField(stored)) problems << QStringLiteral("offered: ") + tip;
                    }
                    if (fieldChooser) ++choosers;
                }
                return false;
            });
            run(ctx, set);
            // An empty queue proves the command showed a dialog and used the answer. At least one
            // chooser must have been found in it.
            QVERIFY2(port.dialogs.empty(), name);
            QVERIFY2(choosers > 0, name);
            QVERIFY2(problems.isEmpty(), qPrintable(QString::fromLatin1(name) + ": " + problems.join("; ")));
        }
    }

    void formCaptionsAreTheFieldLabels() {
        Shell s(MakeDatabase());
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        // Maps each input's object name to its stored column. Every label with a buddy must name
        // one of these inputs, and its text without '&' must equal that column's label.
        const std::map<QString, std::string> stored = {
            {"family", "Family"},
            {"genus", "Genus"},
            {"epithet", "Epithet"},
            {"subspecies", "Subspecies"},
            {"variety", "Variety"},
            {"speciesName", "SpeciesName"},
            {"spNameOriginal", "SpNameOriginal"},
            {"collectionNumber", "CollectionNumber"},
            {"date", "Date"},
            {"collector", "Collector_Observer"},
            {"latitude", "Latitude"},
            {"longitude", "Longitude"},
            {"gridRef", "GridRef"},
            {"altitude", "Altitude"},
            {"locality", "Locality"},
            {"herbarId", "HerbarID"},
            {"herbarLocation", "HerbarLocation"},
            {"sourceProvider", "SourceProvider"},
            {"notes", "Notes"},
            {"proposalText", "Proposal"},
            {"rationale", "Rationale"},
            {"country", "Country"},
            {"countryCode", "CountryCode"},
            {"stateProvince", "StateProvince"},
            {"habitat", "Habitat"},
            {"determiner", "Determiner"},
            {"determinationDate", "DeterminationDate"},
            {"coordinateUncertainty", "CoordinateUncertainty"},
            {"duplicates", "Duplicates"},
            {"basisOfRecord", "BasisOfRecord"},
            {"occurrenceId", "OccurrenceID"},
        };
        int captions = 0;
        for (QLabel* label : form->findChildren<QLabel*>()) {
            if (!label->buddy()) continue;
            const auto it = stored.find(label->buddy()->objectName());
            QVERIFY2(it != stored.end(), qPrintable(label->buddy()->objectName()));
            QCOMPARE(label->text().remove(QLatin1Char('&')),
                     QString::fromStdString(FieldLabel("Collections", it->second)));
            ++captions;
        }
        // With the lookup above, the count shows there are as many captioned inputs as entries in
        // this map.
        QCOMPARE(captions, int(stored.size()));
        // The two checkboxes carry their own text and have no buddy label, so they are checked
        // apart from the rest.
        QCOMPARE(form->Form().selection->text().remove(QLatin1Char('&')), QStringLiteral("Selection"));
        QCOMPARE(form->Form().changed->text().remove(QLatin1Char('&')), QStringLiteral("Changed"));
    }

    void aDecimalCommaInTheFormIsSavedAsANumber() {
        const std::string path = MakeDatabase();
        Shell s(path);
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        QLineEdit* latitude = form->Form().latitude;
        latitude->selectAll();
        // The trailing 'x' makes the text no number. Save refuses, names the field, shows the
        // expected form and leaves the text in place to be corrected.
        QTest::keyClicks(latitude, QStringLiteral("-22,5x"));
        QVERIFY(!form->Save());
        QCOMPARE(s.port.LastText(), std::string("Latitude: '-22,5x' is not a number; write it like -22.5"));
        QCOMPARE(latitude->text(), QStringLiteral("-22,5x")); // what was typed stays to be corrected
        // Backspace removes the 'x', leaving "-22,5". Save then accepts it, rewrites the edit as
        // "-22.5" and stores -22.5 in record ID 1, the one the form was on.
        QTest::keyClick(latitude, Qt::Key_Backspace);
        QVERIFY(form->Save());
        QCOMPARE(latitude->text(), QStringLiteral("-22.5"));
        QCOMPARE(Stored(path, "SELECT [Latitude] FROM [Collections] WHERE [ID]=1"), -22.5);
    }

    void closingAWindowWithAnEditAsksSaveDiscardOrCancel() {
        const std::string path = MakeDatabase();
        Shell s(path);
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        // Every close with an unsaved edit asks this question; the queued answer decides what
        // happens.
        const std::string question =
            "The record shown in the Collections form has changes that are not saved.\n"
            "Save them, discard them, or cancel and go on editing?";
        auto edit = [&](const QString& text) {
            form->Form().altitude->selectAll();
            QTest::keyClicks(form->Form().altitude, text);
            QVERIFY(form->IsModified());
        };
        // Cancel: the window and the edit stay.
        edit(QStringLiteral("1250"));
        s.port.answers = {Answer::Cancel};
        // close() returns false when the window stays open.
        QVERIFY(!s.frame.ActiveChild()->close());
        QCOMPARE(s.port.LastText(), question);
        QVERIFY(form->IsModified());
        QCOMPARE(form->Form().altitude->text(), QStringLiteral("1250"));
        // A save that is refused says why and keeps the window.
        edit(QStringLiteral("99999"));
        s.port.answers = {Answer::Save};
        QVERIFY(!s.frame.ActiveChild()->close());
        QCOMPARE(s.port.LastText(), std::string("Altitude: 99999.000000 value greater than 32767.000000"));
        QVERIFY(form->IsModified());
        // Quitting asks too; Cancel keeps the program.
        s.port.answers = {Answer::Cancel};
        // Closing the whole frame asks the same question. Cancel keeps the frame and the edit.
        QVERIFY(!s.frame.close());
        QVERIFY(form->IsModified());
        // Save saves and the window closes.
        edit(QStringLiteral("1250"));
        s.port.answers = {Answer::Save};
        QVERIFY(s.frame.ActiveChild()->close());
        QCOMPARE(Stored(path, "SELECT [Altitude] FROM [Collections] WHERE [ID]=1"), 1250.0);
        // Discard leaves the record as it was stored.
        QTRY_VERIFY(!s.Find<CCollectionsFormView>());
        s.frame.OpenView(ViewKind::CollectionsForm);
        form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        edit(QStringLiteral("7"));
        s.port.answers = {Answer::Discard};
        QVERIFY(s.frame.ActiveChild()->close());
        QCOMPARE(s.port.LastText(), question);
        // Discard closes without writing, so the stored altitude is still the 1250 saved above.
        QCOMPARE(Stored(path, "SELECT [Altitude] FROM [Collections] WHERE [ID]=1"), 1250.0);
        // Each queued answer was used up, so no close asked a question the test did not expect.
        QVERIFY(s.port.answers.empty());
    }

    void aNewRecordIsWrittenOnlyWhenSavedAndUndoLeavesNoTrace() {
        const std::string path = MakeDatabase();
        Shell s(path);
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        QVERIFY(form && list);
        // Record order is insertion order, so moving by 1 from the first record shows the second
        // one, "Acacia erioloba".
        form->MoveBy(1);
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Acacia erioloba"));
        auto count = [&](const std::string& where) { return Stored(path, "SELECT count(*) FROM " + where); };
        // New, then Undo: nothing written, no work name "new", the form on the record it showed.
        QApplication::setActiveWindow(&s.frame);
        form->Form().genus->setFocus();
        // Ctrl+N starts a new record. The form shows "new" and nothing else of the previous
        // record. The edit counts as a change but writes nothing: the table still has its 4 rows.
        QTest::keySequence(form->Form().genus, QKeySequence(Qt::CTRL | Qt::Key_N));
        QVERIFY(form->ShowsNewRecord());
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("new"));
        QCOMPARE(form->Form().spNameOriginal->text(), QString()); // nothing of the record shown before
        QVERIFY(form->IsModified());
        QCOMPARE(count("[Collections]"), 4.0);
        // Undo drops the unsaved record, returns the form and the list (row 1) to Acacia erioloba,
        // and leaves no work name "new" behind.
        form->Undo();
        QVERIFY(!form->ShowsNewRecord());
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Acacia erioloba"));
        QVERIFY(list->Model().RowIsCurrent(1));
        QCOMPARE(count("[Collections]"), 4.0);
        QCOMPARE(count("[WorkNames] WHERE [Name]='new'"), 0.0);
        // New, then Save: the record is written as typed, its original name the name it was saved with.
        form->NewRecord(true);
        form->Form().speciesName->clear();
        QTest::keyClicks(form->Form().speciesName, QStringLiteral("Boscia albitrunca"));
        form->Form().latitude->selectAll();
        // The decimal comma is taken as a point, so the row is found with Latitude = -19.25. The
        // untouched altitude is written as -999, and the original name is the name the record was
        // saved with.
        QTest::keyClicks(form->Form().latitude, QStringLiteral("-19,25"));
        QVERIFY(form->Save());
        QVERIFY(!form->ShowsNewRecord());
        QCOMPARE(count("[Collections]"), 5.0);
        QCOMPARE(count("[Collections] WHERE [SpeciesName]='Boscia albitrunca' AND "
                       "[SpNameOriginal]='Boscia albitrunca' AND [Latitude]=-19.25 AND [Altitude]=-999"),
                 1.0);
        // The list grows to 5 rows, and its last row (index 4) becomes current.
        QCOMPARE(list->Model().RecordCount(), 5);
        QVERIFY(list->Model().RowIsCurrent(4));
        QCOMPARE(form->Form().speciesName->text(), QStringLiteral("Boscia albitrunca"));
        // Copy keeps the values of the record shown, and is written only when saved too.
        form->NewRecord(false);
        QCOMPARE(form->Form().latitude->text(), QStringLiteral("-19.25"));
        QCOMPARE(count("[Collections]"), 5.0);
        form->Undo();
        QCOMPARE(count("[Collections]"), 5.0);
    }

    void workNamesAreAlphabeticalAndTheFormShowsTheirUsage() {
        Shell s(MakeDatabase());
        s.frame.OpenView(ViewKind::WorkNamesForm);
        auto* form = s.Find<CWorkNamesFormViewNC>();
        QVERIFY(form);
        // The work names were inserted with Welwitschia first but are shown alphabetically. The
        // usage line switches between "record" and "records" for counts of 1 and 2.
        QCOMPARE(form->Form().name->text(), QStringLiteral("Acacia erioloba"));
        QCOMPARE(form->Form().usage->text(), QStringLiteral("Used by 1 Collections record"));
        form->MoveBy(1);
        QCOMPARE(form->Form().name->text(), QStringLiteral("Aloe dichotoma"));
        QCOMPARE(form->Form().usage->text(), QStringLiteral("Used by 2 Collections records"));
        form->MoveBy(1);
        QCOMPARE(form->Form().name->text(), QStringLiteral("Welwitschia mirabilis"));
    }
};

QTEST_MAIN(FormsFieldsTest)
#include "forms_fields_test.moc"
