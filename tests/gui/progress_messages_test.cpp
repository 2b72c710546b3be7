// Messages raised while a command's progress runs: the progress window never covers them nor
// takes their input; the message is the active modal window and its OK closes it.
#include "core/app/CMemorySettingsStoreNC.h"
#include "core/db/DBStructureFunctionsNC.h"
#include "core/engine/CDatabase.h"
#include "core/port/CScriptedInteractionNC.h"
#include "gui/CQtInteractionNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CommandCatalogueNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/RecordViewsNC.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace nc;

class ProgressMessagesTest : public QObject {
    Q_OBJECT

    // The program with the windows' own port, started on the database.
    struct Shell {
        // The record views are registered and the database path written to the settings before
        // StartUp is called. The combined flag is set before the form opens, so the form opens
        // with its list in one window, and the frame is made active so the keys and windows reach
        // it.
        explicit Shell(const std::string& db) {
            RegisterRecordViews(frame);
            settings.WriteText("Database", "DBFilename", db);
            port.SetParent(&frame);
            frame.resize(1300, 900);
            frame.StartUp();
            frame.m_combinedCollections = true;
            frame.OpenView(ViewKind::CollectionsForm);
            QApplication::setActiveWindow(&frame);
        }
        CQtInteractionNC port;
        CMemorySettingsStoreNC settings;
        // Members are built in declaration order: the port and settings come before the context
        // that takes them, and the context before the frame built on it.
        CAppContextNC context{port, settings, {}, QCoreApplication::applicationDirPath() + "/"};
        CMainFrame frame{context};
    };

    std::string MakeDatabase() {
        // Each call makes a new file (import1.mdb, import2.mdb, …), so the rows of a data-driven
        // test never share a database.
        const std::string path = m_dir.filePath(QStringLiteral("import%1.mdb").arg(++m_count)).toStdString();
        // Creation reports through a scripted port, so none of its messages open a window.
        CScriptedInteractionNC quiet;
        // Without its database the test cannot run, so creation failing stops the whole run.
        if (!CreateDatabase(quiet, path, true)) qFatal("cannot create a database");
        CDatabase db;
        db.Open(path);
        db.Execute("INSERT INTO [WorkNames]([Name]) VALUES ('Abrus precatorius')");
        // One record is there before the import, so a count of inserted records counts only the
        // file's rows.
        db.Execute(
            "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES ('Abrus precatorius','x')");
        return path;
    }

    QString WriteCsv(const QByteArray& text) {
        // The same file name is used each time; Truncate empties it, so each row writes only its
        // own text.
        const QString path = m_dir.filePath(QStringLiteral("import.csv"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
            qFatal("cannot write the file");
        return path;
    }

    QTemporaryDir m_dir;
    int m_count = 0;

private slots:
    void messagesOfAnImportAreNeverCoveredByItsProgress_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("last");
        // The refusal ends the command; the error about line 4's extra field comes while the
        // import runs on.
        QTest::newRow("refused at line 4")
            << QByteArray("Species name;Latitude\nAloe dichotoma;1\nAloe vera;2\nAloe ferox;north\n")
            << QStringLiteral("Line 4 of the file. Nothing of the file was imported.")
            << QStringLiteral("Line 4 of the file. Nothing of the file was imported.");
        QTest::newRow("error at line 4 while the import runs")
            << QByteArray("Species name;Latitude\nAloe dichotoma;1\nAloe vera;2\nAloe ferox;3;north\n")
            << QStringLiteral("Line 4: the fields beyond the header's keywords are left out.")
            << QStringLiteral("Done. 3 new records have been inserted.");
    }

    void messagesOfAnImportAreNeverCoveredByItsProgress() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(QString, last);
        const QString csv = WriteCsv(file);
        Shell s(MakeDatabase());
        s.settings.WriteText("Collections", "Import", csv.toStdString()); // the file dialog offers it
        CCollectionsFormView* form = nullptr;
        // Finds the form among the views of every child window; if there are several, the last one
        // found is kept.
        for (CChildFrame* c : s.frame.Children())
            for (CViewNC* v : c->Views())
                if (auto* f = dynamic_cast<CCollectionsFormView*>(v)) form = f;
        QVERIFY(form);
        QAction* import = nullptr;
        // Looks up the form's own action for the CSV import command.
        for (QAction* a : form->ViewActions())
            if (ActionCommand(a) == CommandId::ImportCsv) import = a;
        QVERIFY(import);

        // Answers the explanation and the file choice; the message about line 4 is left open for
        // well over the half second after which a progress window shows, then OK is clicked.
        bool seen = false, closedByOk = false;
        // Starts with a text no class name can match, so a check that never ran shows in the
        // failure message.
        QString activeModal = QStringLiteral("no modal window");
        QStringList texts;
        QElapsedTimer open;
        QPointer<QMessageBox> lineBox;
        // trigger runs the whole import before returning, so this timer fires inside the nested
        // event loops of the dialogs and messages the command opens.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&] {
            // Second phase: the chosen message is left open for 1.5 seconds, longer than the half
            // second after which a progress window shows. Only then is the active modal window
            // recorded and OK clicked.
            if (lineBox) {
                if (open.elapsed() < 1500) return;
                if (QWidget* w = QApplication::activeModalWidget())
                    activeModal = w == lineBox ? QStringLiteral("the message") : w->metaObject()->className();
                // Clicks OK as a user would; processEvents lets the click take effect. The
                // QPointer becomes null if the box was deleted, which counts as closed.
                QTest::mouseClick(lineBox->button(QMessageBox::Ok), Qt::LeftButton);
                QCoreApplication::processEvents();
                closedByOk = !lineBox || !lineBox->isVisible();
                if (!closedByOk) {
                    // Lets the command end, so that the test can report the fault.
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) p->cancel();
                    lineBox->accept();
                }
                // With lineBox cleared, the watcher goes back to answering the windows that
                // follow.
                lineBox = nullptr;
                return;
            }
            // First phase: answers whichever visible dialog is up, one per tick.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (auto* d = qobject_cast<QFileDialog*>(w)) {
                    d->selectFile(csv);
                    static_cast<QDialog*>(d)->accept(); // the dialog's own accept, through the base
                    return;
                }
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    // A box stays visible over several ticks, so a text is added only when it
                    // differs from the last one recorded; the list is the order of distinct
                    // messages.
                    if (texts.isEmpty() || texts.back() != box->text()) texts << box->text();
                    // Only the first box carrying the expected text is held open; later ones are
                    // answered like any other.
                    if (box->text().contains(message) && !seen) {
                        seen = true;
                        lineBox = box;
                        open.start();
                        return;
                    }
                    // Other messages are answered with OK, or accepted when they have no OK
                    // button.
                    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                        ok->click();
                    else
                        box->accept();
                    return;
                }
            }
        });
        // Started before the trigger so that it is running when the first dialog opens; it is
        // stopped once the import has returned.
        watch.start();
        import->trigger();
        watch.stop();

        // On failure, prints every message seen, in order.
        QVERIFY2(seen, qPrintable(texts.join(QStringLiteral(" | "))));
        QCOMPARE(activeModal, QStringLiteral("the message"));
        QVERIFY(closedByOk);
        // The last message is the refusal itself, or the import's closing summary.
        QVERIFY2(texts.back().contains(last), qPrintable(texts.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(ProgressMessagesTest)
#include "progress_messages_test.moc"
