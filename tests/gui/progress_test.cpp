// The progress window of a long command in the program's own port: it appears,
// tells the remaining time, and its Stop button ends the command with nothing changed.
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/engine/CStatement.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/CQtInteractionNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CMainFrame.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/RecordViewsNC.h"
#include "ui_CCollectionsFormView.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace nc;

class ProgressWindowTest : public QObject {
    Q_OBJECT

    // The program with the windows' own port, started on the database.
    struct Shell {
        // Unlike the shell of the messages test, this one leaves opening the form to the test.
        explicit Shell(const std::string& db) {
            RegisterRecordViews(frame);
            settings.WriteText("Database", "DBFilename", db);
            port.SetParent(&frame);
            frame.resize(1300, 900);
            frame.StartUp();
        }
        CQtInteractionNC port;
        CMemorySettingsStoreNC settings;
        CAppContextNC context{port, settings, {}, QCoreApplication::applicationDirPath() + "/"};
        CMainFrame frame{context};
    };

    // Enough records for Select records to run well beyond the half second before the window shows.
    std::string MakeDatabase(int records) {
        // One database per run; the test calls this once.
        const std::string path = m_dir.filePath(QStringLiteral("large.mdb")).toStdString();
        CScriptedInteractionNC quiet;
        if (!CreateDatabase(quiet, path, true)) qFatal("cannot create a database");
        CDatabase db;
        db.Open(path);
        // All the inserted records go into a single commit.
        CTransaction tx(db);
        db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('Abrus precatorius')");
        // A recursive query numbers the rows from 1 up to records; the third, sixth and every
        // further multiple of three are marked. With 6 records, rows 3 and 6 are marked.
        db.Execute("INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality],[Selection]) "
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
                   std::to_string(records) + ") SELECT 'Abrus precatorius','x','Locality '||i,i%3=0 FROM n");
        tx.Commit();
        return path;
    }

    // Returns "count:sum of IDs" of the marked records. A Stop that added or removed marks changes
    // the count or the sum of their IDs.
    static std::string Marks(const std::string& path) {
        CDatabase db;
        db.Open(path);
        CStatement st(db, "SELECT count(*) || ':' || total([ID]) FROM [Collections] WHERE [Selection]");
        st.Step();
        return st.ColumnText(0);
    }

    QTemporaryDir m_dir;

private slots:
    void stopInTheProgressWindowKeepsEveryMark() {
        // 600000 records make Select records run well past the half second.
        const std::string path = MakeDatabase(600000);
        // Read before the shell opens the database.
        const std::string before = Marks(path);
        Shell s(path);
        s.frame.m_combinedCollections = true;
        s.frame.OpenView(ViewKind::CollectionsForm);
        QApplication::setActiveWindow(&s.frame);
        CCollectionsFormView* form = nullptr;
        for (CChildFrame* c : s.frame.Children())
            for (CViewNC* v : c->Views())
                if (auto* f = dynamic_cast<CCollectionsFormView*>(v)) form = f;
        QVERIFY(form);

        // Watches for the window while the command runs: presses its Stop button, then answers the message.
        QString label, message;
        bool shown = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // shown ensures Stop is pressed only once, even though the window stays visible
                // for a few more ticks.
                if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible() && !shown) {
                    shown = true;
                    label = p->labelText();
                    // The first push button found in the progress window is taken as its Stop
                    // button.
                    auto* stop = p->findChild<QPushButton*>();
                    if (stop) QTest::mouseClick(stop, Qt::LeftButton);
                }
                // Messages, such as the one saying the command was stopped, are answered and their
                // text kept for the check.
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    message = box->text();
                    box->accept();
                }
            }
        });
        watch.start();
        form->Form().genus->setFocus();
        // F8 is sent to a field of the form, as a user would press it while editing.
        QTest::keyClick(form->Form().genus, Qt::Key_F8); // Select records
        watch.stop();

        QVERIFY(shown);
        QVERIFY2(label.contains(QStringLiteral("Database table: Collections")), qPrintable(label));
        QVERIFY2(label.contains(QStringLiteral("remaining time: ")), qPrintable(label));
        QCOMPARE(message, QString::fromUtf8(kStoppedMessage));
        // After Stop the marks are as they were before the command.
        QCOMPARE(Marks(path), before);
    }
};

QTEST_MAIN(ProgressWindowTest)
#include "progress_test.moc"
