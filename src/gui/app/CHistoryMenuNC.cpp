/*
 * Adds the Edit menu's Undo, Redo and History entries and runs the History dialog. All of them act
 * on the database of the active data window or, failing that, of the first child with an open
 * database. Undo and redo go through Flip, which calls the history functions and, only when the
 * outcome is done, requeries the record sets of every window and notifies its views. The menu
 * rewrites its labels from the stored history each time it opens, and the dialog refills its list
 * after each button so that the list and the button states follow the database.
 */
#include "gui/app/CHistoryMenuNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CViewNC.h"
#include "core/filter/FilterCommandsNC.h"
#include "core/history/HistoryNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CMainFrame.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace nc {

namespace {

// The database of the active data window, or of the first one open.
CDatabase* CurrentDatabase(CMainFrame& frame) {
    CChildFrame* active = frame.ActiveChild();
    // An active window without an open database falls through to the scan of all children.
    if (active && active->Document().Database().IsOpen()) return &active->Document().Database();
    for (CChildFrame* c : frame.Children())
        if (c->Document().Database().IsOpen()) return &c->Document().Database();
    // Null makes every caller return without doing anything.
    return nullptr;
}

// Every window shows the records as they are after an undo or redo.
void RequeryAll(CMainFrame& frame) {
    for (CChildFrame* c : frame.Children()) {
        CNerivoCollectionsDoc& doc = c->Document();
        if (doc.Collections().IsOpen()) doc.Collections().Requery();
        if (doc.WorkNames().IsOpen()) doc.WorkNames().Requery();
        CZelle hint;
        // The notice goes with an empty hint that names no particular cell.
        doc.UpdateAllViews(nullptr, Notice::RecordsDeleted, hint);
    }
    frame.RefreshRecordStatus();
}

void Flip(CMainFrame& frame, bool undo) {
    CDatabase* db = CurrentDatabase(frame);
    if (!db) return;
    CUserInteractionNC& port = frame.Context().port;
    // The history functions get the port themselves, so any question or message comes from them;
    // only the outcome matters here.
    const CHistoryResultNC r = undo ? UndoLatestCommand(port, *db) : RedoLatestCommand(port, *db);
    if (r.outcome.IsDone()) RequeryAll(frame);
}

void ShowHistoryWindow(CMainFrame& frame) {
    CDatabase* db = CurrentDatabase(frame);
    if (!db) return;
    // The dialog is modal, lives on the stack and is parented to the frame; the lambdas below
    // capture locals by reference, which holds because exec blocks until the dialog closes.
    QDialog dialog(&frame);
    dialog.setWindowTitle(QStringLiteral("History"));
    dialog.resize(760, 420);
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("historyList"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Records"), QStringLiteral("Time"),
                           QStringLiteral("Filter"), QStringLiteral("State")});
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, &frame,
                     [&frame] { frame.ShowHelpTopic(QStringLiteral("UndoHistory.htm")); });
    QPushButton* undo = buttons->addButton(QStringLiteral("&Undo"), QDialogButtonBox::ActionRole);
    QPushButton* redo = buttons->addButton(QStringLiteral("&Redo"), QDialogButtonBox::ActionRole);
    QPushButton* clear = buttons->addButton(QStringLiteral("&Clear history"), QDialogButtonBox::ActionRole);
    undo->setToolTip(QStringLiteral("Undo the latest command that is not undone"));
    redo->setToolTip(QStringLiteral("Redo the command undone last"));
    layout->addWidget(buttons);
    // Rebuilds the whole list from storage rather than patching it. Undo and Redo are enabled
    // exactly when their menu texts are non-empty, and Clear whenever any entry exists.
    auto fill = [&] {
        list->clear();
        const auto history = ReadHistory(*db);
        CAppContextNC& context = frame.Context();
        for (const auto& e : history) {
            // The filter in the words of the filter line, the stored text in its tooltip.
            auto* item = new QTreeWidgetItem(
                {QString::fromStdString(HistoryEntryText(e)), QString::number(e.records),
                 QString::fromStdString(e.time),
                 QString::fromStdString(HistoryFilterLine(context.port, context.settings, e.filter)),
                 e.undone ? QStringLiteral("undone") : QStringLiteral("done")});
            // Column 3 is Filter; its tooltip keeps the raw stored filter text.
            item->setToolTip(3, QString::fromStdString(e.filter));
            list->addTopLevelItem(item);
        }
        list->header()->resizeSections(QHeaderView::ResizeToContents);
        undo->setEnabled(!UndoMenuText(history).empty());
        redo->setEnabled(!RedoMenuText(history).empty());
        clear->setEnabled(!history.empty());
    };
    // Close has the reject role, so it ends exec.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(undo, &QPushButton::clicked, &dialog, [&] {
        Flip(frame, true);
        fill();
    });
    QObject::connect(redo, &QPushButton::clicked, &dialog, [&] {
        Flip(frame, false);
        fill();
    });
    QObject::connect(clear, &QPushButton::clicked, &dialog, [&] {
        // Clearing cannot itself be undone.
        CUserInteractionNC& port = frame.Context().port;
        // Only an explicit Yes goes on; any other answer leaves the history untouched.
        if (port.Ask("Clear the history of this database?\nIts commands can no longer be undone.",
                     "Clear history", Buttons::YesNo, MessageIcon::Question) != Answer::Yes)
            return;
        ClearHistory(port, *db);
        fill();
    });
    fill();
    dialog.exec();
}

} // namespace

void AddHistoryMenu(CMainFrame& frame, QMenu* edit) {
    edit->setObjectName(QStringLiteral("editMenu"));
    // These labels are placeholders; the aboutToShow handler replaces them before the menu is
    // seen.
    QAction* undo = edit->addAction(QStringLiteral("Undo"), &frame, [&frame] { Flip(frame, true); });
    undo->setObjectName(QStringLiteral("historyUndo"));
    undo->setStatusTip(
        QStringLiteral("Put back every value the latest command that changed many records overwrote"));
    QAction* redo = edit->addAction(QStringLiteral("Redo"), &frame, [&frame] { Flip(frame, false); });
    redo->setObjectName(QStringLiteral("historyRedo"));
    redo->setStatusTip(QStringLiteral("Do again the command undone last"));
    edit->addSeparator();
    edit->addAction(QStringLiteral("&History..."), &frame, [&frame] { ShowHistoryWindow(frame); })
        ->setStatusTip(QStringLiteral(
            "The last commands that changed many records, with their counts, time and filter"));
    // Reads the history afresh each time the menu opens. With no current database the history
    // stays empty, so both entries show plain Undo and Redo and are disabled.
    QObject::connect(edit, &QMenu::aboutToShow, &frame, [&frame, undo, redo] {
        std::vector<CHistoryEntryNC> history;
        if (CDatabase* db = CurrentDatabase(frame)) history = ReadHistory(*db);
        const std::string u = UndoMenuText(history), r = RedoMenuText(history);
        undo->setText(QString::fromStdString(u.empty() ? "Undo" : u));
        undo->setEnabled(!u.empty());
        redo->setText(QString::fromStdString(r.empty() ? "Redo" : r));
        redo->setEnabled(!r.empty());
    });
}

} // namespace nc
