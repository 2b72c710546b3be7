// The species-name and grid-reference commands of the Collections form: their menu,
// their work on the form's texts, and their dialog.
#include "TestShellNC.h"
#include "core/batch/GridReferenceCommandsNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "gui/app/CommandMenusNC.h"
#include "gui/dialogs/CDialogGridNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/RecordViewsNC.h"
#include "ui_CCollectionsFormView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace nc;

// Exercises the Collections form's species-name and grid-reference commands on small temporary
// databases holding one work name and one collection record. A nested shell stores the database as
// the DBFilename setting, starts up and opens the Collections form; commands are found among the
// form's view actions by exact label and triggered directly. Split and construct change only the
// form's fields until the record is saved, the grid command takes its choices from a scripted
// dialog handler, and the last test drives the grid dialog itself.
class SpeciesGridTest : public QObject {
    Q_OBJECT

    struct Shell : nc::test::Shell {
        // The file name is written before StartUp, which opens it as the stored database; record
        // views are registered before the form is opened.
        explicit Shell(const std::string& db) {
            RegisterRecordViews(frame);
            settings.WriteText("Database", "DBFilename", db);
            frame.StartUp();
            frame.OpenView(ViewKind::CollectionsForm);
        }
    };

    // The two inserts give a work name and a Collections row with the same species name, at
    // latitude -22.6 and longitude 17.2, which the grid command then uses.
    std::string MakeDatabase() {
        return test::NewTestDatabase(
            m_dir, m_count,
            {"INSERT INTO [WorkNames]([Name]) VALUES ('Acacia erioloba')",
             "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Latitude],[Longitude]) "
             "VALUES ('Acacia erioloba','x',-22.6,17.2)"});
    }

    // Returns null when no view action has this exact text, mnemonic ampersand included.
    static QAction* Action(CCollectionsFormView* form, const QString& text) {
        for (QAction* a : form->ViewActions())
            if (a->text() == text) return a;
        return nullptr;
    }

    QTemporaryDir m_dir;
    // Passed to NewTestDatabase with m_dir on every call.
    int m_count = 0;

private slots:
    // Each of the six labels must exist, be tagged through kViewMenuProperty for the kToDoMenu
    // menu, and carry a status tip.
    void theSixCommandsAreInTheToDoMenu() {
        Shell s(MakeDatabase());
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        const QStringList labels = {
            QStringLiteral("Sp&lit species name"),        QStringLiteral("Split &all species names"),
            QStringLiteral("Construct species &name"),    QStringLiteral("L&ift names to species level"),
            QStringLiteral("Calculate &grid references"), QStringLiteral("Calculate c&o-ordinates")};
        for (const QString& label : labels) {
            QAction* a = Action(form, label);
            QVERIFY2(a, qPrintable(label));
            QCOMPARE(a->property(kViewMenuProperty).toString(), QString::fromUtf8(kToDoMenu));
            QVERIFY(!a->statusTip().isEmpty());
        }
    }

    void splitAndConstructWorkOnTheFormsTexts() {
        const std::string path = MakeDatabase();
        Shell s(path);
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        auto& ui = form->Form();
        // A name with a "cf" prefix and a variety: split fills family, genus, epithet and variety,
        // marks the form modified and shows no message.
        ui.speciesName->setText(QStringLiteral("cf Abutilon angulatum var. angulatum"));
        Action(form, QStringLiteral("Sp&lit species name"))->trigger();
        QCOMPARE(ui.family->text(), QStringLiteral("Malvaceae"));
        QCOMPARE(ui.genus->text(), QStringLiteral("Abutilon"));
        QCOMPARE(ui.epithet->text(), QStringLiteral("angulatum"));
        QCOMPARE(ui.variety->text(), QStringLiteral("angulatum"));
        QVERIFY(form->IsModified());
        QVERIFY(s.port.shown.empty());

        // With a subspecies added, construct joins genus, epithet, "ssp." subspecies and "var."
        // variety; the "cf" prefix does not come back.
        ui.subspecies->setText(QStringLiteral("alba"));
        Action(form, QStringLiteral("Construct species &name"))->trigger();
        QCOMPARE(ui.speciesName->text(), QStringLiteral("Abutilon angulatum ssp. alba var. angulatum"));
        // Nothing reaches the file until the record is saved.
        CDatabase db;
        db.Open(path);
        // IFNULL reads a NULL Genus as an empty string, so the check holds whether the column is
        // NULL or empty.
        CStatement genus(db, "SELECT IFNULL([Genus],'') FROM [Collections]");
        QVERIFY(genus.Step());
        QCOMPARE(genus.ColumnText(0), std::string());
    }

    void gridReferencesShowInTheForm() {
        Shell s(MakeDatabase());
        auto* form = s.Find<CCollectionsFormView>();
        QVERIFY(form);
        // The handler answers the grid dialog with resolution index 2 and backup off.
        s.port.dialogs.push_back([](CDialogModel& m) {
            auto& g = dynamic_cast<CGridDialogModel&>(m);
            g.resolution = 2;
            g.backup = false;
            return true;
        });
        Action(form, QStringLiteral("Calculate &grid references"))->trigger();
        // The form shows the reference for latitude -22.6 and longitude 17.2 at that resolution,
        // and the port reports one changed record.
        QCOMPARE(form->Form().gridRef->text(), QStringLiteral("E017S22CA"));
        QCOMPARE(s.port.LastText(), std::string("Done,\n1 record has been changed."));
    }

    // The model's texts and values set the dialog's controls, and accept writes the changed
    // controls back into the same model.
    void theDialogShowsAndReturnsTheChoices() {
        CGridDialogModel m;
        m.title = "Calculate grid references";
        m.resolutionLabel = "Please, choose a grid resolution.";
        m.resolutions = GridResolutionTexts();
        m.resolution = 3;
        m.checkOneLabel = "Version QDGC (ticked) / Version tree-atlas (not ticked)";
        m.checkOne = true;
        m.backupLabel = "Backup in file: xBackup1.mdb";
        CDialogGridNC dialog(m, {});
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("resolution"));
        auto* notation = dialog.findChild<QCheckBox*>(QStringLiteral("checkOne"));
        auto* backup = dialog.findChild<QCheckBox*>(QStringLiteral("backup"));
        QVERIFY(list && notation && backup);
        // Resolution 3 makes the fourth of the six GridResolutionTexts entries current; the backup
        // box starts checked though the test never set backup.
        QCOMPARE(list->count(), 6);
        QCOMPARE(list->currentText(), QStringLiteral("1/32-degree squares"));
        QCOMPARE(backup->text(), QStringLiteral("Backup in file: xBackup1.mdb"));
        QVERIFY(backup->isChecked());
        list->setCurrentIndex(5);
        notation->setChecked(false);
        backup->setChecked(false);
        dialog.accept();
        QCOMPARE(m.resolution, 5);
        QVERIFY(!m.checkOne);
        QVERIFY(!m.backup);

        CGridDialogModel coordinates;
        // A model with no resolutions or labels, as for co-ordinates, hides the resolution list.
        CDialogGridNC second(coordinates, {});
        QVERIFY(second.findChild<QComboBox*>(QStringLiteral("resolution"))->isHidden());
    }
};

QTEST_MAIN(SpeciesGridTest)
#include "species_grid_test.moc"
