// The Work names views in their windows: the View menu's entries, the combined window, the
// form's modified flag and Save, and the commands that need the form.
#include "TestShellNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/CWorkNamesFormViewNC.h"
#include "gui/views/RecordViewsNC.h"
#include "ui_CWorkNamesFormViewNC.h"

#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace nc;

// Opens the Work names form and list views on a small test database and checks their menus, Alt
// letters, saving and the New and Copy commands.
class WorkNamesViewsTest : public QObject {
    Q_OBJECT

    struct Shell : nc::test::Shell {
        // Registers the record views and writes the database path to the settings before calling
        // StartUp last.
        explicit Shell(const std::string& db) {
            RegisterRecordViews(frame);
            settings.WriteText("Database", "DBFilename", db);
            frame.resize(1200, 800);
            frame.StartUp();
        }
        // Finds an entry of the View menu by its exact text, including ampersands and tabs;
        // returns nullptr if none matches.
        QAction* ViewEntry(const QString& text) {
            for (QAction* a : frame.ViewMenu()->actions())
                if (a->text() == text) return a;
            return nullptr;
        }
    };

    // Searches only the actions added to the widget itself, not the menus, and returns nullptr
    // when none has the text.
    static QAction* Command(QWidget* view, const QString& text) {
        for (QAction* a : view->actions())
            if (a->text() == text) return a;
        return nullptr;
    }

    // Builds a database with three work names and one Collections row whose species name is the
    // first of them, which the save test relies on.
    std::string MakeDatabase() {
        std::vector<std::string> rows;
        for (const char* n : {"Abies alba", "Larix decidua", "Picea abies"})
            rows.push_back(std::string("INSERT INTO [WorkNames]([Name]) VALUES ('") + n + "')");
        rows.push_back(
            "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('Abies alba','Abies alba')");
        // The temporary directory and the counter are passed along, so each test gets its database
        // from the same directory.
        return test::NewTestDatabase(m_dir, m_count, rows);
    }

    QTemporaryDir m_dir;
    int m_count = 0;

private slots:
    void combinedWindowHoldsFormAndList() {
        Shell s(MakeDatabase());
        // The form-only entry carries a tab before "(form)", while the combined window's entry is
        // the plain name.
        QVERIFY(s.ViewEntry(QStringLiteral("Work names\t(form)")));
        QAction* combined = s.ViewEntry(QStringLiteral("Work names"));
        QVERIFY(combined);
        combined->trigger();
        auto* form = s.Find<CWorkNamesFormViewNC>();
        QVERIFY(form);
        bool listBeside = false;
        // Finds the child frame that holds the form and checks that a Work names list is among the
        // views of that same frame.
        for (CChildFrame* c : s.frame.Children())
            if (c->Views().contains(form))
                for (CViewNC* v : c->Views())
                    listBeside = listBeside || v->Kind() == ViewKind::WorkNamesList;
        QVERIFY(listBeside);
        QCOMPARE(form->Form().name->text(), QStringLiteral("Abies alba"));
        QCOMPARE(form->Form().shortInfo->text(), QStringLiteral("3 | 1"));
        // The form's Alt letters leave the menus of its window theirs.
        QSet<QChar> menus;
        // Collects the letter after the first ampersand of each visible menu bar title, so
        // "&Records" adds 'R'.
        for (QAction* a : s.frame.menuBar()->actions())
            if (a->isVisible() && a->text().contains('&'))
                menus.insert(a->text().at(a->text().indexOf('&') + 1));
        // Any child of the form whose text property has an Alt letter must not reuse a menu
        // letter; the failure message names the clashing text.
        for (QWidget* w : form->findChildren<QWidget*>()) {
            const QString text = w->property("text").toString();
            if (text.contains('&'))
                QVERIFY2(!menus.contains(text.at(text.indexOf('&') + 1)), qPrintable(text));
        }
    }

    void editingGuardsTheRecordUntilSaved() {
        Shell s(MakeDatabase());
        s.frame.OpenView(ViewKind::WorkNamesForm);
        auto* form = s.Find<CWorkNamesFormViewNC>();
        QVERIFY(form);
        // Before any edit, Save is disabled and moving to the next record is allowed.
        QVERIFY(!form->saveAction->isEnabled());
        QVERIFY(form->nextAction->isEnabled());
        form->Form().name->setFocus();
        // The keys are added to the end of "Abies alba", which the check after Save expects as
        // "Abies alba x".
        QTest::keyClicks(form->Form().name, QStringLiteral(" x"));
        QVERIFY(form->IsModified());
        QVERIFY(form->saveAction->isEnabled());
        // While the record is modified, moving away and starting a new record are both blocked
        // until Save.
        QVERIFY(!form->nextAction->isEnabled());
        QVERIFY(!Command(form, QStringLiteral("&New record"))->isEnabled());
        QVERIFY(form->Save());
        QVERIFY(!form->IsModified());
        QCOMPARE(form->Form().name->text(), QStringLiteral("Abies alba x"));
        // A second connection opened on the path kept in the settings reads what Save wrote.
        CDatabase db;
        db.Open(s.settings.GetText("Database", "DBFilename", ""));
        CStatement species(db, "SELECT [SpeciesName] FROM [Collections]");
        QVERIFY(species.Step());
        QCOMPARE(species.ColumnText(0), std::string("Abies alba x")); // the record followed the name
    }

    void commandsThatNeedTheForm() {
        Shell s(MakeDatabase());
        s.frame.OpenView(ViewKind::CollectionsForm);
        auto* collections = s.Find<CCollectionsFormView>();
        QVERIFY(collections);
        QAction* import = Command(collections, QStringLiteral("Import csv file..."));
        QVERIFY(import);
        // The preset Cancel answers the first question the import asks, and the shown list records
        // each question's caption.
        s.port.answers = {Answer::Cancel};
        import->trigger();
        QCOMPARE(s.port.shown.back().caption, std::string("CSV Import"));

        s.frame.OpenView(ViewKind::WorkNamesList);
        auto* list = s.Find<CListViewNC>();
        // Find may return some other list view, so the loop keeps the one whose kind is the Work
        // names list.
        for (CChildFrame* c : s.frame.Children())
            for (CViewNC* v : c->Views())
                if (v->Kind() == ViewKind::WorkNamesList) list = dynamic_cast<CListViewNC*>(v);
        QVERIFY(list);
        // From the list alone, New and Copy bring up the form and make the name there.
        s.port.shown.clear();
        Command(list, QStringLiteral("&New record"))->trigger();
        auto* form = s.Find<CWorkNamesFormViewNC>();
        QVERIFY(form);
        QVERIFY2(s.port.shown.empty(), s.port.LastText().c_str());
        // New, triggered from the list, must open the form and put a fresh name in it without
        // asking anything.
        QCOMPARE(form->Form().name->text(), QStringLiteral("new00"));
        Command(list, QStringLiteral("&Copy record"))->trigger();
        QVERIFY(s.port.shown.empty());
        QCOMPARE(form->Form().name->text(), QStringLiteral("new01")); // the copy of new00
    }

    void combinedWindowRunsTheFormsNewAndCopy() {
        Shell s(MakeDatabase());
        s.ViewEntry(QStringLiteral("Work names"))->trigger();
        auto* form = s.Find<CWorkNamesFormViewNC>();
        QVERIFY(form);
        QMenu* records = nullptr;
        // Picks the menu bar entry titled exactly "&Records" that has a submenu.
        for (QAction* m : s.frame.menuBar()->actions())
            if (m->menu() && m->text() == QStringLiteral("&Records")) records = m->menu();
        QVERIFY(records);
        // For New and then Copy, the Records menu must hold exactly one entry, and that entry must
        // be the form's own action object.
        for (const QString& text : {QStringLiteral("&New record"), QStringLiteral("&Copy record")}) {
            QAction* entry = nullptr;
            int entries = 0;
            for (QAction* a : records->actions())
                if (a->text() == text) {
                    entry = a;
                    ++entries;
                }
            QVERIFY2(entry, qPrintable(text));
            QCOMPARE(entries, 1);
            QVERIFY(form->actions().contains(entry)); // the form's own command
            const QString before = form->Form().name->text();
            s.port.shown.clear();
            entry->trigger();
            QVERIFY2(s.port.shown.empty(), s.port.LastText().c_str());
            // A changed name shows that the command ran on the form without asking anything.
            QVERIFY2(form->Form().name->text() != before, qPrintable(text));
        }
        // With the list focused, the keys reach the form's commands as well.
        for (CChildFrame* c : s.frame.Children())
            for (CViewNC* v : c->Views())
                if (v->Kind() == ViewKind::WorkNamesList) {
                    auto* list = dynamic_cast<CListViewNC*>(v);
                    const QString before = form->Form().name->text();
                    // Triggers the list's own Copy action, which must reach the form in the same
                    // window and change its name.
                    Command(list, QStringLiteral("&Copy record"))->trigger();
                    QVERIFY(s.port.shown.empty());
                    QVERIFY(form->Form().name->text() != before);
                }
    }
};

QTEST_MAIN(WorkNamesViewsTest)
#include "work_names_views_test.moc"
