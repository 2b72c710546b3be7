// The fields of place, habitat, determination and identity in the windows: the form's second
// page writes them with their rules, the occurrence identifier is shown and never written, a
// copy gets its own, and a list shows any of them as a column the user chooses.
#include "TestShellNC.h"
#include "core/app/CNerivoCollectionsDoc.h"
#include "core/engine/CStatement.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/RecordViewsNC.h"
#include "ui_CCollectionsFormView.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace nc;

class NewFieldsViewsTest : public QObject {
    Q_OBJECT

    using Shell = nc::test::DataShell;

    // Record 1 carries a country and its code so the form opens on known values; record 2 has only
    // the species name, and a copy saved later becomes record 3.
    std::string MakeDatabase() {
        return test::NewTestDatabase(
            m_dir, m_count,
            {"INSERT INTO [WorkNames]([Name]) VALUES ('Puya raimondii')",
             "INSERT INTO [Collections]([SpeciesName],[Country],[CountryCode]) VALUES "
             "('Puya raimondii','Peru','PE')",
             "INSERT INTO [Collections]([SpeciesName]) VALUES ('Puya raimondii')"});
    }

    // Opens a separate read-only connection on each call, so it reads what has reached the file.
    // It returns "(none)" when the query gives no row, so a missing record fails the comparison
    // with a readable value.
    static std::string Text(const std::string& path, const std::string& sql) {
        CDatabase db;
        db.Open(path, {.readOnly = true});
        CStatement st(db, sql);
        return st.Step() ? st.ColumnText(0) : "(none)";
    }

    // Selecting all first makes the typed text replace the edit's contents rather than being
    // inserted at the cursor, so each call leaves the given text as typed.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Holds the database files of all tests; each call to MakeDatabase passes the counter along
    // with it.
    QTemporaryDir m_dir;
    int m_count = 0;

private slots:
    void theSecondPageWritesTheNewFieldsWithTheirRules() {
        const std::string path = MakeDatabase();
        Shell s(path);
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        Ui::CCollectionsFormView& ui = form->Form();
        // The identifier is read from the file before any edit, so that after the save it can be
        // compared with the stored one and shown to be unchanged.
        const std::string id = Text(path, "SELECT [OccurrenceID] FROM [Collections] WHERE [ID]=1");
        QCOMPARE(ui.occurrenceId->text().toStdString(), id);
        QVERIFY(ui.occurrenceId->isReadOnly());
        QCOMPARE(ui.country->text(), QStringLiteral("Peru"));
        QCOMPARE(ui.basisOfRecord->currentText(), QStringLiteral("PreservedSpecimen"));
        QCOMPARE(ui.duplicates->text(), QStringLiteral("1"));

        // Shows the second page, where the new fields sit, before typing into them.
        ui.pages->setCurrentWidget(ui.morePage);
        Type(ui.stateProvince, QStringLiteral("Áncash"));
        ui.habitat->setPlainText(QStringLiteral("Puna grassland on rocky slopes"));
        Type(ui.determiner, QStringLiteral("M. Weigend"));
        Type(ui.determinationDate, QStringLiteral("20240301"));
        ui.basisOfRecord->setCurrentText(QStringLiteral("HumanObservation"));
        // Each value the field cannot take is refused naming the field; what was typed stays.
        const struct {
            QLineEdit* edit;
            QString typed;
            // Compared in full with the port's last text, so the wording is part of the check,
            // including the fixed six-digit numbers: "-5" is reported as -5.000000 against the
            // bound 0.000000.
            std::string message;
        } refused[] = {
            {ui.countryCode, "QQ",
             "Country code: 'QQ' must be a country code of ISO 3166-1 (two letters, for example DE)."},
            {ui.coordinateUncertainty, "-5",
             "Co-ordinate uncertainty [m]: -5.000000 value lesser than 0.000000"},
            {ui.coordinateUncertainty, "20037510",
             "Co-ordinate uncertainty [m]: 20037510.000000 value greater than 20037509.000000"},
            {ui.duplicates, "1000", "Duplicates: 1000.000000 value greater than 999.000000"},
            {ui.duplicates, "2,5", "Duplicates: '2,5' is not a whole number; write it like 12"},
        };
        // Each refused value is followed by a valid one ("pe" for the code, "3" otherwise), so the
        // next row's refusal can only come from its own field. The uncertainty field is left at 3
        // and is set to 250 after the loop, while Duplicates keeps 3.
        for (const auto& r : refused) {
            Type(r.edit, r.typed);
            // The typed value names the failing row in the report.
            QVERIFY2(!form->Save(), qPrintable(r.typed));
            QCOMPARE(QString::fromStdString(s.port.LastText()), QString::fromStdString(r.message));
            QCOMPARE(r.edit->text(), r.typed);
            Type(r.edit, r.edit == ui.countryCode ? QStringLiteral("pe") : QStringLiteral("3"));
        }
        Type(ui.coordinateUncertainty, QStringLiteral("250"));
        QVERIFY(form->Save());
        QCOMPARE(ui.countryCode->text(), QStringLiteral("PE")); // stored as the code is written
        // Joins the nine columns with '|' so that all of them are checked in one read, in the
        // order of the expected string.
        const std::string stored =
            Text(path, "SELECT [Country]||'|'||[CountryCode]||'|'||[StateProvince]||'|'||"
                       "[Habitat]||'|'||[Determiner]||'|'||[DeterminationDate]||'|'||"
                       "[CoordinateUncertainty]||'|'||[BasisOfRecord]||'|'||[Duplicates]"
                       " FROM [Collections] WHERE [ID]=1");
        QCOMPARE(stored, std::string("Peru|PE|Áncash|Puna grassland on rocky slopes|M. Weigend|20240301|250|"
                                     "HumanObservation|3"));
        // Saving the edits leaves the occurrence identifier stored before untouched.
        QCOMPARE(Text(path, "SELECT [OccurrenceID] FROM [Collections] WHERE [ID]=1"), id);

        // A copy keeps the values shown but gets an identifier of its own when it is saved.
        form->NewRecord(false);
        // The copy made by NewRecord(false) still shows the second page's values.
        QCOMPARE(ui.stateProvince->text(), QStringLiteral("Áncash"));
        // The copy already shows an identifier different from its source before it is saved.
        QVERIFY(ui.occurrenceId->text() != QString::fromStdString(id));
        QVERIFY(form->Save());
        // The database held two records, so the saved copy is record 3.
        const std::string copied = Text(path, "SELECT [OccurrenceID] FROM [Collections] WHERE [ID]=3");
        QCOMPARE(Text(path, "SELECT [StateProvince]||[Duplicates] FROM [Collections] WHERE [ID]=3"),
                 std::string("Áncash3"));
        // rfind with position 0 is a prefix test: the stored identifier must begin with
        // "urn:uuid:" and differ from the source's.
        QVERIFY(copied.rfind("urn:uuid:", 0) == 0 && copied != id);
        // The form shows the identifier that was stored for the copy, not a different one.
        QCOMPARE(ui.occurrenceId->text().toStdString(), copied);
        // A new record starts from the fields' own defaults.
        form->NewRecord(true);
        QCOMPARE(ui.basisOfRecord->currentText(), QStringLiteral("PreservedSpecimen"));
        QCOMPARE(ui.duplicates->text(), QStringLiteral("1"));
        QCOMPARE(ui.coordinateUncertainty->text(), QStringLiteral("0"));
        QCOMPARE(ui.country->text(), QString());
        // Discards the unsaved new record at the end of the test.
        form->Undo();
    }

    void bothPagesOfTheFormFitASmallScreen() {
        // Started at 1366 by 768, the sizes the checks below measure against.
        Shell s(MakeDatabase(), {1366, 768});
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        // The main window's menu, tool and status bars and a child's title take about 150 pixels.
        QVERIFY2(form->minimumSizeHint().height() <= 768 - 150,
                 qPrintable(QString::number(form->minimumSizeHint().height())));
        // The width needs no allowance for bars.
        QVERIFY(form->minimumSizeHint().width() <= 1366);
    }

    void aListShowsTheFieldsTheUserChoosesAsColumns() {
        const std::string path = MakeDatabase();
        Shell s(path);
        s.frame.OpenView(ViewKind::CollectionsList);
        auto* list = s.Find<CListViewNC>();
        QVERIFY(list);
        // The list's columns before the choice; an added column at the end gets this number as its
        // index.
        const int own = static_cast<int>(list->Model().Columns().size());
        // The menu key opens the column menu; "Country" is ticked there.
        QStringList offered;
        // The context menu runs its own event loop inside sendEvent, so the inspection is queued
        // with a zero timer and runs once the menu is up.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            // The first action of the menu carries the submenu of fields that can be added.
            QMenu* fields = menu->actions().first()->menu();
            QVERIFY(fields);
            for (QAction* a : fields->actions())
                offered << a->text();
            for (QAction* a : fields->actions())
                if (a->text() == QStringLiteral("Country")) a->setChecked(true);
            // Closing the menu ends its event loop, so sendEvent returns and the checks below run.
            menu->close();
        });
        // The Keyboard reason makes this the menu key's event rather than a mouse click.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(10, 10), list->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(list, &key);
        QVERIFY(offered.contains(QStringLiteral("Occurrence ID")));
        QVERIFY(!offered.contains(QStringLiteral("Species name"))); // shown already
        QVERIFY(!offered.contains(QStringLiteral("Temporary mark 1")));
        // Exactly one column was added, at the end.
        QCOMPARE(int(list->Model().Columns().size()), own + 1);
        QCOMPARE(list->Model().Columns().back().field, std::string("[Country]"));
        // Row 0 is record 1, whose country is Peru.
        QCOMPARE(list->Model().CellText(0, own), std::string("Peru"));
        // The choice is kept for the next list of the table.
        QVERIFY(s.frame.ActiveChild()->close());
        QTRY_VERIFY(!s.Find<CListViewNC>());
        s.frame.OpenView(ViewKind::CollectionsList);
        list = s.Find<CListViewNC>();
        QVERIFY(list);
        // A list opened afresh ends with the chosen column again.
        QCOMPARE(list->Model().Columns().back().field, std::string("[Country]"));
    }
};

// Provides main with an application object and runs every private slot as a test.
QTEST_MAIN(NewFieldsViewsTest)
#include "new_fields_views_test.moc"
