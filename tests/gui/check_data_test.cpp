// Check data in the windows: the dialog fills its model from the ticks and the year, and the Lists
// menu of the Collections form and list runs the command: the report in the preview, the question,
// and the marks the list then shows.
#include "TestShellNC.h"
#include "core/engine/CDatabase.h"
#include "gui/dialogs/CDialogCheckDataNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace nc;

// Each slot stands alone: the dialog slot builds its own model, and the menu slot builds a new
// database in m_dir and a main window on it.
class CheckDataTest : public QObject {
    Q_OBJECT

    static QAction* Action(const QList<QAction*>& actions, const QString& text) {
        for (QAction* a : actions)
            if (a->text() == text) return a;
        return nullptr;
    }

    // Holds the databases made by the slots, and is removed with the test object.
    QTemporaryDir m_dir;
    // Numbers the database files; NewTestDatabase raises it before naming, so the first file is
    // db1.mdb.
    int m_count = 0;

private slots:
    // Three flags start ticked {true, false, true}; "none" and then one tick must give {false,
    // true, false}, which tells the buttons and the tick apart from the starting state.
    void theDialogTakesTheTicksAndTheYear() {
        CCheckDataDialogModel model;
        model.names = {"in-sea", "date-too-early", "number-missing"};
        model.sentences = {"In the sea.", "Too early.", "No number."};
        model.checked = {true, false, true};
        model.earliestYear = "1750";
        CDialogCheckDataNC dialog(model, {});
        // The flags list is found by its object name, and each item's text starts with the flag's
        // name.
        auto* flags = dialog.findChild<QListWidget*>(QStringLiteral("flags"));
        QVERIFY(flags);
        QCOMPARE(flags->count(), 3);
        QVERIFY(flags->item(0)->text().startsWith(QStringLiteral("in-sea")));
        QCOMPARE(flags->item(1)->checkState(), Qt::Unchecked);
        dialog.findChild<QPushButton*>(QStringLiteral("none"))->click();
        flags->item(1)->setCheckState(Qt::Checked);
        auto* year = dialog.findChild<QLineEdit*>(QStringLiteral("earliestYear"));
        QCOMPARE(year->text(), QStringLiteral("1750"));
        // Selecting all first makes the typed "1820" replace "1750" instead of being added to it.
        year->selectAll();
        QTest::keyClicks(year, QStringLiteral("1820"));
        dialog.accept();
        QCOMPARE(model.checked, (std::vector<bool>{false, true, false}));
        QCOMPARE(model.earliestYear, std::string("1820"));
        // A second accept on the same dialog writes the model again, so "all" must turn every tick
        // back on.
        dialog.findChild<QPushButton*>(QStringLiteral("all"))->click();
        dialog.accept();
        QCOMPARE(model.checked, (std::vector<bool>{true, true, true}));
    }

    // Altitudes 1200, 9999 and -999; only the Seydel record (-999) starts marked, yet afterwards
    // the only marked ID is 2 and the report shows Altitude=9999.
    void theListsMenuChecksAndMarksTheFlaggedRecords() {
        const std::string path = test::NewTestDatabase(
            m_dir, m_count,
            {"INSERT INTO [WorkNames]([Name]) VALUES ('Acacia erioloba')",
             "INSERT INTO "
             "[Collections]([SpeciesName],[SpNameOriginal],[Collector_Observer],[CollectionNumber],"
             "[Altitude]) VALUES ('Acacia erioloba','x','Dinter','1',1200)",
             "INSERT INTO "
             "[Collections]([SpeciesName],[SpNameOriginal],[Collector_Observer],[CollectionNumber],"
             "[Altitude]) VALUES ('Acacia erioloba','x','Rusch','2',9999)",
             "INSERT INTO "
             "[Collections]([SpeciesName],[SpNameOriginal],[Collector_Observer],[CollectionNumber],"
             "[Altitude],[Selection]) VALUES ('Acacia erioloba','x','Seydel','3',-999,TRUE)"});
        test::DataShell s(path);
        // The combined window holds both the form and the list, so both Find calls below succeed.
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* form = s.Find<CCollectionsFormView>();
        auto* list = s.Find<CListViewNC>();
        QVERIFY(form && list);
        for (const QList<QAction*>& actions : {form->ViewActions(), list->actions()})
            QVERIFY(Action(actions, QStringLiteral("Chec&k data...")));

        // The scripted port answers the check dialog with this function: every tick cleared, only
        // AltitudeImplausible ticked, and true to accept. The index is the enum's value, so the
        // flag order must match the model's checked order.
        s.port.dialogs.push_back([](CDialogModel& m) {
            auto& d = dynamic_cast<CCheckDataDialogModel&>(m);
            d.checked.assign(d.checked.size(), false);
            d.checked[static_cast<size_t>(CheckFlag::AltitudeImplausible)] = true;
            return true;
        });
        // Answers Yes to the question that asks whether to mark the flagged records.
        s.port.answers = {Answer::Yes};
        Action(form->ViewActions(), QStringLiteral("Chec&k data..."))->trigger();
        // Lets events queued by the command run before the results are read.
        QCoreApplication::processEvents();
        QVERIFY2(s.port.LastText().starts_with("Mark the 1 flagged record?"), s.port.LastText().c_str());
        // Reading with a default of 1 shows that the unticked "in-sea" was stored as 0.
        QCOMPARE(s.settings.GetInt(kCheckSettingsSection, "in-sea", 1), 0);

        CDatabase db;
        db.Open(path);
        // group_concat joins the IDs of all marked rows, so "2" means exactly one row is marked.
        CStatement marked(db, "SELECT group_concat([ID]) FROM [Collections] WHERE [Selection]");
        QVERIFY(marked.Step());
        QCOMPARE(marked.ColumnText(0), std::string("2"));
        // The report went to the preview: the one flag counted at the top, its line at the end.
        QCOMPARE(s.port.previews.size(), size_t(1));
        const auto& p = s.port.previews[0];
        // Row 1 holds the count and the flag's name; the last row holds, in column 2, the field
        // and value that raised the flag.
        QCOMPARE(p.table.GetText(1, 0) + "|" + p.table.GetText(1, 1), std::string("1|altitude-implausible"));
        QCOMPARE(p.table.GetText(p.rows - 1, 2), std::string("Altitude=9999"));
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class lives in this
// file.
QTEST_MAIN(CheckDataTest)
#include "check_data_test.moc"
