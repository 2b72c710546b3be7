#include "gui/views/RecordViewsNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/ShellCommandsNC.h"
#include "core/db/CCollectionsSet.h"
#include "core/engine/CEngineError.h"
#include "core/port/CUserInteractionNC.h"
#include "core/views/CollectionsFormFunctionsNC.h"
#include "core/views/ListColumnLayoutNC.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CommandCatalogueNC.h"
#include "gui/views/CCollectionsFormView.h"
#include "gui/views/CListViewNC.h"
#include "gui/views/CWorkNamesFormViewNC.h"

#include <QMdiArea>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace nc {

namespace {

// A list view of Collections whose double click and Ctrl Q bring up the form.
CListViewNC* MakeCollectionsList(CMainFrame& frame, CAppContextNC& ctx, CNerivoCollectionsDoc& doc) {
    // The first window of the table opens its set with the stored filter and sort, as the form
    // does; a filter the engine refuses (an old or damaged settings file) gives way to all records.
    if (CCollectionsSet& set = doc.Collections(); !set.IsOpen()) {
        SetStoredCollectionsCriteria(ctx.settings, set);
        try {
            doc.CollectionsSet(ctx.state.currentDatabasePath);
        } catch (const CEngineError& e) {
            ctx.port.ShowMessage("Error 124579:\n" + e.Description());
            set.SetFilter("");
            set.SetSort("");
        }
    }
    auto* list =
        new CListViewNC(ctx, doc, doc.CollectionsSet(ctx.state.currentDatabasePath),
                        ChosenListColumns(ctx.port, ctx.settings, "Collections", CollectionsListColumns()),
                        ViewKind::CollectionsList, QStringLiteral("Collections (List) "));
    list->showForm = [&frame] { frame.OpenView(ViewKind::CollectionsForm); };
    return list;
}

// The Work names list: double click and Ctrl Q bring up the form; New and Copy run in the form.
CListViewNC* MakeWorkNamesList(CMainFrame& frame, CAppContextNC& ctx, CNerivoCollectionsDoc& doc) {
    auto* list =
        new CListViewNC(ctx, doc, doc.WorkNamesSet(ctx.state.currentDatabasePath),
                        ChosenListColumns(ctx.port, ctx.settings, "WorkNames", WorkNamesListColumns()),
                        ViewKind::WorkNamesList, QStringLiteral("Species work names (list)"));
    list->showForm = [&frame] { frame.OpenView(ViewKind::WorkNamesForm); };
    // A new name is made and shown in the form: from the list, New and Copy bring up the form (the
    // one beside the list, or the form window) and run there, so the user sees the name to edit.
    auto inForm = [&frame, list](CommandId id) {
        return [&frame, list, id] {
            // The form of the list's document: in the list's own window, another one, or opened
            // from the list's window.
            CChildFrame* own = nullptr;
            for (QWidget* w = list; w && !own; w = w->parentWidget())
                own = qobject_cast<CChildFrame*>(w);
            CChildFrame* child = nullptr;
            if (own)
                for (CChildFrame* c : frame.Children())
                    if (!child && c->SharedDocument() == own->SharedDocument() &&
                        c->HasView(ViewKind::WorkNamesForm))
                        child = c;
            if (!child) {
                if (own) frame.MdiArea()->setActiveSubWindow(own);
                child = frame.OpenView(ViewKind::WorkNamesForm);
            }
            if (!child) return;
            for (CViewNC* v : child->Views())
                if (auto* form = dynamic_cast<CWorkNamesFormViewNC*>(v))
                    for (QAction* a : form->actions())
                        if (ActionCommand(a) == id) {
                            if (a->isEnabled()) a->trigger();
                            return;
                        }
        };
    };
    QList<QAction*> added;
    AddCommandActions(list, added,
                      {{CommandId::NewRecord, inForm(CommandId::NewRecord)},
                       {CommandId::CopyRecord, inForm(CommandId::CopyRecord)}});
    return list;
}

bool DatabaseReadable(CMainFrame& frame) {
    if (IsReadableFile(frame.Context().state.currentDatabasePath)) return true;
    frame.Context().port.ShowMessage(
        "Caution: Invalid name of database\nPlease open a valid database with menu: file>open");
    return false;
}

} // namespace

void RegisterRecordViews(CMainFrame& frame) {
    CMainFrame* f = &frame;
    frame.RegisterView(ViewKind::CollectionsList, CMainFrame::OpenRule::DataView,
                       [f](CAppContextNC& ctx, CNerivoCollectionsDoc& doc) -> QWidget* {
                           return MakeCollectionsList(*f, ctx, doc);
                       });
    frame.RegisterView(ViewKind::WorkNamesList, CMainFrame::OpenRule::DataView,
                       [f](CAppContextNC& ctx, CNerivoCollectionsDoc& doc) -> QWidget* {
                           return MakeWorkNamesList(*f, ctx, doc);
                       });
    frame.RegisterView(ViewKind::WorkNamesForm, CMainFrame::OpenRule::DataView,
                       [f](CAppContextNC& ctx, CNerivoCollectionsDoc& doc) -> QWidget* {
                           auto* form = new CWorkNamesFormViewNC(ctx, doc);
                           form->showList = [f] { f->OpenView(ViewKind::WorkNamesList); };
                           if (!f->m_combinedWorkNames) return form;
                           // The combined window: the form on the left, the list on the right.
                           auto* split = new QSplitter(Qt::Horizontal);
                           split->setWindowTitle(QStringLiteral("Work names"));
                           split->addWidget(form);
                           split->addWidget(MakeWorkNamesList(*f, ctx, doc));
                           split->setSizes({560, 400});
                           split->setStretchFactor(1, 1);
                           return split;
                       });
    frame.RegisterView(ViewKind::CollectionsForm, CMainFrame::OpenRule::DataView,
                       [f](CAppContextNC& ctx, CNerivoCollectionsDoc& doc) -> QWidget* {
                           auto* form = new CCollectionsFormView(ctx, doc);
                           form->showList = [f] { f->OpenView(ViewKind::CollectionsList); };
                           // The fields scroll up and down when the window is lower than the form
                           // (never sideways: they stretch to the pane); the record buttons stay
                           // below them, always in view.
                           auto* scroll = new QScrollArea;
                           scroll->setWidget(form);
                           scroll->setWidgetResizable(true);
                           scroll->setFrameShape(QFrame::NoFrame);
                           scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                           auto* pane = new QWidget;
                           pane->setWindowTitle(form->windowTitle());
                           auto* column = new QVBoxLayout(pane);
                           column->setContentsMargins(0, 0, 0, 0);
                           column->setSpacing(0);
                           column->addWidget(scroll, 1);
                           column->addWidget(form->DetachButtonRow());
                           if (!f->m_combinedCollections) return pane;
                           // The combined window: the form on the left, the list on the right.
                           auto* split = new QSplitter(Qt::Horizontal);
                           split->setWindowTitle(QStringLiteral("Collections"));
                           split->addWidget(pane);
                           CListViewNC* list = MakeCollectionsList(*f, ctx, doc);
                           split->addWidget(list);
                           split->setSizes({630, 500});
                           split->setStretchFactor(1, 1);
                           return split;
                       });

    QMenu* view = frame.ViewMenu();
    auto combined = [f] {
        if (!DatabaseReadable(*f)) return;
        f->m_combinedCollections = true;
        f->OpenView(ViewKind::CollectionsForm);
    };
    view->addAction(QStringLiteral("Collections"), f, combined);
    view->addAction(QStringLiteral("Collections\t(list)"), f, [f] {
        f->m_combinedCollections = false;
        f->OpenView(ViewKind::CollectionsList);
    });
    view->addAction(QStringLiteral("Collections\t(form)"), f, [f] {
        f->m_combinedCollections = false;
        f->OpenView(ViewKind::CollectionsForm);
    });
    view->addAction(QStringLiteral("Work names"), f, [f] {
        if (!DatabaseReadable(*f)) return;
        f->m_combinedWorkNames = true;
        f->OpenView(ViewKind::WorkNamesForm);
    });
    view->addAction(QStringLiteral("Work names\t(list)"), f, [f] {
        f->m_combinedWorkNames = false;
        f->OpenView(ViewKind::WorkNamesList);
    });
    view->addAction(QStringLiteral("Work names\t(form)"), f, [f] {
        f->m_combinedWorkNames = false;
        f->OpenView(ViewKind::WorkNamesForm);
    });
    view->addSeparator();
    view->addAction(QStringLiteral("Open all list views"), f, [f] {
        if (!DatabaseReadable(*f)) return;
        f->OpenView(ViewKind::CollectionsList);
        f->OpenView(ViewKind::WorkNamesList);
        f->MdiArea()->tileSubWindows();
    });
    frame.AddStartPanelButton(QStringLiteral("&Collections"), combined);
}

} // namespace nc
