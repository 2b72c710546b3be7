// The review of name proposals: only proposals can be ticked, a group is ticked at once, OK hands
// over exactly the ticked ones with the choices for work names and families, Cancel hands over
// nothing; and the menus of the Collections form and the Work names form offer the command.
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/namecheck/ChecklistLoadNC.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/app/CHelpWindow.h"
#include "gui/app/CommandCatalogueNC.h"
#include "gui/dialogs/CDialogNameReviewNC.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace nc;

class NameReviewTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled once in initTestCase. Each test builds its own dialog over this shared result and its
    // own acceptance object.
    CNameCheckResultNC m_result;

    std::string Path(const char* name) const { return (m_dir.path() + "/" + name).toStdString(); }

private slots:
    // The checklist holds two accepted names, each with one synonym pointing at it through
    // acceptedNameUsageID. The database gets both synonyms, one accepted name and Leontopodium
    // nivale, which the checklist lacks, so the four matches cover exact, synonym and missing
    // names.
    void initTestCase() {
        QFile list(QString::fromStdString(Path("names.csv")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(
            "taxonID;scientificName;scientificNameAuthorship;taxonomicStatus;acceptedNameUsageID;family\n"
            "1;Abies alba;Mill.;accepted;;Pinaceae\n"
            "2;Abies pectinata;(Lam.) DC.;synonym;1;Pinaceae\n"
            "3;Quercus robur;L.;accepted;;Fagaceae\n"
            "4;Quercus pedunculata;Ehrh.;synonym;3;Fagaceae\n");
        list.close();
        CScriptedInteractionNC port;
        QVERIFY(LoadChecklist(port, Path("names.csv"), Path("checklist.db"), "2026-12-01").IsDone());
        QVERIFY(CreateDatabase(port, Path("x.mdb"), true));
        CDatabase db;
        db.Open(Path("x.mdb"));
        for (const char* name :
             {"Abies pectinata", "Abies alba", "Leontopodium nivale", "Quercus pedunculata"}) {
            // The SQL is built by concatenation; it works here because every name is a fixed
            // literal without quotes.
            db.Execute(std::string("INSERT INTO [WorkNames]([Name]) VALUES ('") + name + "')");
            db.Execute(std::string("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('") +
                       name + "','" + name + "')");
        }
        QVERIFY(CheckNames(port, db, Path("checklist.db"), "", m_result).IsDone());
        QCOMPARE(m_result.matches.size(), std::size_t{4});
    }

    // The row for Leontopodium nivale, which has no proposal, gets no checkbox, while row 0 does.
    // Column 3 shows the accepted name with its authorship.
    void onlyProposalsCanBeTicked() {
        CNameAcceptanceNC acceptance;
        CDialogNameReviewNC dialog(m_result, acceptance);
        QTableWidget* table = dialog.Table();
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("Leontopodium nivale"));
        QVERIFY(!(table->item(2, 0)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(table->item(0, 0)->flags() & Qt::ItemIsUserCheckable);
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("synonym"));
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("Abies alba Mill."));
    }

    void aGroupIsTickedAtOnceAndOkHandsOverTheTicked() {
        CNameAcceptanceNC acceptance;
        CDialogNameReviewNC dialog(m_result, acceptance);
        // Groups are picked by their data key. TickGroup(true) ticks every row in the group, and
        // accept hands over their indexes in ascending order, here {1, 3}.
        dialog.Groups()->setCurrentIndex(dialog.Groups()->findData(QStringLiteral("exact-synonym")));
        dialog.TickGroup(true);
        dialog.ReplaceNames()->setChecked(true);
        dialog.accept();
        QCOMPARE(acceptance.accepted, (std::vector<std::size_t>{1, 3}));
        QVERIFY(acceptance.replaceWorkNames);
        QVERIFY(!acceptance.setFamily);

        // One ticked by hand, one group cleared again.
        CNameAcceptanceNC second;
        // Row 0 is ticked by hand, "all" then ticks rows 1 and 3, and clearing exact-synonym takes
        // 1 and 3 away again. Row 2 cannot be ticked, so only {0} is left.
        CDialogNameReviewNC again(m_result, second);
        again.Table()->item(0, 0)->setCheckState(Qt::Checked);
        again.Groups()->setCurrentIndex(again.Groups()->findData(QStringLiteral("all")));
        again.TickGroup(true);
        again.Groups()->setCurrentIndex(again.Groups()->findData(QStringLiteral("exact-synonym")));
        again.TickGroup(false);
        again.SetFamilies()->setChecked(true);
        again.accept();
        QCOMPARE(second.accepted, (std::vector<std::size_t>{0}));
        QVERIFY(second.setFamily);
    }

    void cancelHandsOverNothing() {
        CNameAcceptanceNC acceptance;
        CDialogNameReviewNC dialog(m_result, acceptance);
        // A group is ticked first, so the empty result comes from reject and not from an empty
        // dialog.
        dialog.TickGroup(true);
        dialog.reject();
        QVERIFY(acceptance.accepted.empty());
    }

    void theCatalogueOffersBothCommandsInTheListsMenu() {
        // Both commands belong in the Lists menu and share one help topic. That topic must resolve
        // to a help resource.
        for (const CommandId id : {CommandId::CheckNames, CommandId::LoadChecklist}) {
            const CCommandInfoNC info = CommandInfo(id);
            QCOMPARE(QString(info.menu), QString(kListsMenu));
            QCOMPARE(QString(info.helpTopic), QStringLiteral("CheckNames.htm"));
            QVERIFY(!CHelpWindow::TopicResource(QString::fromUtf8(info.helpTopic)).isEmpty());
        }
        QCOMPARE(QString(CommandInfo(CommandId::CheckNames).label),
                 QStringLiteral("Check &names against the checklist..."));
    }
};

QTEST_MAIN(NameReviewTest)
#include "name_review_test.moc"
