// A command started by its key acts as the same command started from its menu: the status line
// follows it either way, the confirmation of a deletion names how many records go, and no key
// means two things in one window.
#include "TestShellNC.h"
#include "core/app/ConfirmationNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/edits/FieldEditCommandsNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/filter/FilterDialogSettingsNC.h"
#include "core/filter/SortSearchNC.h"
#include "gui/app/CommandCatalogueNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/RecordViewsNC.h"
#include "ui_CCollectionsFormView.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <set>

using namespace nc;

namespace {

// The standard or extended filter dialog answered with one criterion on the species name.
bool FilterOnSpecies(CDialogModel& m) {
    auto& f = dynamic_cast<CFilterDialogModel&>(m);
    f.group[0].field =
        static_cast<int>(std::find(f.fields.begin(), f.fields.end(), "SpeciesName") - f.fields.begin());
    f.group[0].criterion = "Species 101*";
    f.connection = FilterConnection::No;
    return true;
}

// The sort dialog answered with the species name, descending.
bool SortBySpeciesDescending(CDialogModel& m) {
    auto& d = dynamic_cast<CSortDialogModel&>(m);
    d.rows = {
        {static_cast<int>(std::find(d.fields.begin(), d.fields.end(), "SpeciesName") - d.fields.begin()), 1}};
    return true;
}

// The action of a command in the menus of the main window, as a click on the menu entry reaches it.
QAction* MenuEntry(CMainFrame& frame, CommandId id) {
    for (QAction* top : frame.menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions())
                if (ActionCommand(a) == id) return a;
    return nullptr;
}

QString Describe(const QKeySequence& key) {
    return key.toString(QKeySequence::PortableText);
}

} // namespace

class CommandKeysTest : public QObject {
    Q_OBJECT

    struct Shell : nc::test::DataShell {
        using DataShell::DataShell;
        // The combined Collections window, its form's genus field focused.
        CCollectionsFormView* OpenCombined() {
            frame.m_combinedCollections = true;
            frame.OpenView(ViewKind::CollectionsForm);
            QApplication::setActiveWindow(&frame);
            auto* form = Find<CCollectionsFormView>();
            if (form) form->Form().genus->setFocus();
            return form;
        }
    };

    std::string MakeDatabase(int records) {
        const std::string path = m_dir.filePath(QStringLiteral("db%1.mdb").arg(++m_count)).toStdString();
        CScriptedInteractionNC quiet;
        if (!CreateDatabase(quiet, path, true)) qFatal("cannot create a database");
        CDatabase db;
        db.Open(path);
        CTransaction tx(db);
        CStatement name(db, "INSERT INTO [WorkNames]([Name]) VALUES (?1)");
        CStatement rec(db, "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES (?1,?1)");
        for (int i = 1; i <= records; ++i) {
            const std::string n = "Species " + std::to_string(1000 + i);
            name.Reset();
            name.BindText(1, n);
            name.Step();
            rec.Reset();
            rec.BindText(1, n);
            rec.Step();
        }
        tx.Commit();
        return path;
    }

    QTemporaryDir m_dir;
    int m_count = 0;

private slots:
    void statusLineAfterAKeyIsTheOneAfterTheMenuEntry() {
        const std::string path = MakeDatabase(40);
        struct Case {
            CommandId id;
            QKeySequence key;
            std::function<bool(CDialogModel&)> answer;
        };
        const std::vector<Case> cases = {
            {CommandId::StandardFilter, QKeySequence(Qt::Key_F10), FilterOnSpecies},
            {CommandId::ExtendedFilter, QKeySequence(Qt::CTRL | Qt::Key_F10), FilterOnSpecies},
            {CommandId::Sort, QKeySequence(Qt::Key_F11), SortBySpeciesDescending},
        };
        for (const Case& c : cases) {
            const QString name = Describe(c.key);
            QString byMenu, before;
            {
                Shell s(path);
                QVERIFY(s.OpenCombined());
                QTRY_VERIFY(!s.frame.RecordStatusText().isEmpty());
                before = s.frame.RecordStatusText();
                QAction* entry = MenuEntry(s.frame, c.id);
                QVERIFY2(entry, qPrintable(name));
                s.port.dialogs.push_back(c.answer);
                entry->trigger();
                QVERIFY2(s.port.dialogs.empty(), qPrintable(name));
                QTRY_VERIFY2(s.frame.RecordStatusText() != before, qPrintable(name));
                byMenu = s.frame.RecordStatusText();
            }
            // Started by the key from a field of the form and from the list of the same window.
            for (bool fromList : {false, true}) {
                Shell s(path);
                CCollectionsFormView* form = s.OpenCombined();
                QVERIFY(form);
                QTRY_COMPARE(s.frame.RecordStatusText(), before);
                QWidget* target = form->Form().genus;
                if (fromList) {
                    target = s.Find<CListViewNC>();
                    target->setFocus();
                }
                s.port.dialogs.push_back(c.answer);
                QTest::keySequence(target, c.key);
                QVERIFY2(s.port.dialogs.empty(), qPrintable(name));
                QTRY_COMPARE(s.frame.RecordStatusText(), byMenu);
            }
        }
    }

    void deleteAllShownAsksWithTheCount() {
        Shell s(MakeDatabase(1234));
        CCollectionsFormView* form = s.OpenCombined();
        QVERIFY(form);
        std::string question;
        s.port.dialogs.push_back([&question](CDialogModel& m) {
            question = dynamic_cast<CConfirmDialogModel&>(m).text;
            return false; // cancelled: nothing is deleted
        });
        QAction* entry = MenuEntry(s.frame, CommandId::DeleteAllShown);
        QVERIFY(entry);
        entry->trigger();
        QVERIFY2(question.find("Delete all 1,234 shown records?") != std::string::npos, question.c_str());
    }

    void ctrlWInAFormFieldStartsSetFieldEntries() {
        QCOMPARE(CommandInfo(CommandId::SetFieldEntries).key, QKeySequence(Qt::CTRL | Qt::Key_W));
        Shell s(MakeDatabase(3));
        CCollectionsFormView* form = s.OpenCombined();
        QVERIFY(form);
        bool asked = false;
        s.port.dialogs.push_back([&asked](CDialogModel& m) {
            asked = dynamic_cast<CSetFieldEntryDialogModel*>(&m) != nullptr;
            return false;
        });
        QTest::keySequence(form->Form().genus, QKeySequence(Qt::CTRL | Qt::Key_W));
        QVERIFY(asked);
        QCOMPARE(s.frame.Children().size(), 1); // the window stays open
        // From the list of the same window Ctrl+W does not close the window either.
        auto* list = s.Find<CListViewNC>();
        list->setFocus();
        s.port.dialogs.push_back([](CDialogModel&) { return false; });
        QTest::keySequence(list, QKeySequence(Qt::CTRL | Qt::Key_W));
        QCoreApplication::processEvents();
        QCOMPARE(s.frame.Children().size(), 1);
        // The window closes with Ctrl+F4.
        QTest::keySequence(form->Form().genus, QKeySequence(Qt::CTRL | Qt::Key_F4));
        QTRY_COMPARE(s.frame.Children().size(), 0);
    }

    void noKeyHasTwoMeaningsInAnyWindow() {
        // The catalogue gives each key to one command.
        std::map<QKeySequence, CommandId> owners;
        for (CommandId id : AllCommands()) {
            const QKeySequence key = CommandInfo(id).key;
            if (key.isEmpty()) continue;
            const auto [it, added] = owners.emplace(key, id);
            QVERIFY2(added, qPrintable(Describe(key) + QStringLiteral(" belongs to two commands")));
        }
        // Every data window: the keys of its views' commands, of its own window menu and of the main
        // window's menus; a command that the form and the list both offer is one meaning.
        Shell s(MakeDatabase(3));
        QVERIFY(s.OpenCombined());
        s.frame.OpenView(ViewKind::WorkNamesForm);
        s.frame.m_combinedCollections = false;
        s.frame.OpenView(ViewKind::CollectionsList);
        QVERIFY(s.frame.Children().size() >= 2);
        for (CChildFrame* child : s.frame.Children()) {
            std::map<QKeySequence, std::set<QString>> meanings;
            auto note = [&meanings](const QAction* a) {
                const auto id = ActionCommand(a);
                const QString meaning = id ? QStringLiteral("command %1").arg(static_cast<int>(*id))
                                           : QString(a->text()).remove(QLatin1Char('&'));
                for (const QKeySequence& key : a->shortcuts())
                    if (!key.isEmpty()) meanings[key].insert(meaning);
            };
            for (CViewNC* v : child->Views())
                if (auto* w = dynamic_cast<QWidget*>(v))
                    for (QAction* a : w->actions())
                        note(a);
            if (QMenu* system = child->systemMenu())
                for (QAction* a : system->actions())
                    note(a);
            for (QAction* top : s.frame.menuBar()->actions())
                if (QMenu* menu = top->menu())
                    for (QAction* a : menu->actions())
                        if (!a->property(kViewMenuProperty).isValid()) note(a);
            for (const auto& [key, what] : meanings)
                QVERIFY2(what.size() == 1, qPrintable(child->windowTitle() + QStringLiteral(": ") +
                                                      Describe(key) + QStringLiteral(" means ") +
                                                      QStringList(what.begin(), what.end()).join(", ")));
        }
    }
};

QTEST_MAIN(CommandKeysTest)
#include "command_keys_test.moc"
