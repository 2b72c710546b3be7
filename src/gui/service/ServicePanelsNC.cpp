#include "gui/service/ServicePanelsNC.h"

#include "core/app/CSettingsStoreNC.h"
#include "core/app/ShellCommandsNC.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CMainFrame.h"
#include "gui/service/CServicePanelNC.h"

#include <QPointer>
#include <QTimer>

namespace nc {

void RegisterServicePanels(CMainFrame& frame) {
    frame.RegisterView("CCheckPanelFormViewNC", CMainFrame::ViewKind::Panel,
                       [](CAppContextNC& ctx, CNerivoCollectionsDoc&) -> QWidget* {
                           return new CCheckPanelFormViewNC(ctx);
                       });
    frame.RegisterView("CUpdatePanelFormViewNC", CMainFrame::ViewKind::Panel,
                       [](CAppContextNC& ctx, CNerivoCollectionsDoc&) -> QWidget* {
                           return new CUpdatePanelFormViewNC(ctx);
                       });
    frame.RegisterView("CMergePanelFormViewNC", CMainFrame::ViewKind::Panel,
                       [](CAppContextNC& ctx, CNerivoCollectionsDoc&) -> QWidget* {
                           return new CMergePanelFormViewNC(ctx);
                       });
}

void OpenServicePanel(CMainFrame& frame, const std::string& viewClass) {
    frame.Context().state.currentDatabasePath.clear();
    frame.UpdateTitle();
    CChildFrame* child = frame.OpenView(viewClass);
    if (!child) return;
    QPointer<CMainFrame> f(&frame);
    QObject::connect(child, &QObject::destroyed, [f] {
        // Queued: a frame that is itself going away drops the call.
        if (!f) return;
        QTimer::singleShot(0, f.data(), [f] {
            if (!f || !f->Children().isEmpty()) return;
            CAppContextNC& ctx = f->Context();
            ctx.state.currentDatabasePath =
                ctx.settings.GetText(SectionDatabase, KeyDatabaseFile, DefaultDatabasePath);
            f->UpdateTitle();
            f->OpenView("CStartPanelFormViewNC");
        });
    });
}

} // namespace nc
