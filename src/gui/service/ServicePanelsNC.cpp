/*
 * Wires the check, update and merge panels into the main frame. Each panel is registered as a view
 * kind whose factory ignores the document and builds the panel from the shared context, and each
 * one gets an entry under Service tools. Every entry goes through OpenServicePanel: if data
 * windows are open, the user is asked to confirm, and they are closed first; then the current
 * database path is cleared and the requested panel opens.
 */
#include "gui/service/ServicePanelsNC.h"

#include "core/port/CUserInteractionNC.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CMainFrame.h"
#include "gui/service/CServicePanelNC.h"

namespace nc {

void RegisterServicePanels(CMainFrame& frame) {
    // The factories leave the document argument unused. A panel depends only on the context,
    // because it chooses its own database file.
    frame.RegisterView(ViewKind::CheckPanel, CMainFrame::OpenRule::Panel,
                       [](CAppContextNC& ctx, CNerivoCollectionsDoc&) -> QWidget* {
                           return new CCheckPanelFormViewNC(ctx);
                       });
    frame.RegisterView(ViewKind::UpdatePanel, CMainFrame::OpenRule::Panel,
                       [](CAppContextNC& ctx, CNerivoCollectionsDoc&) -> QWidget* {
                           return new CUpdatePanelFormViewNC(ctx);
                       });
    frame.RegisterView(ViewKind::MergePanel, CMainFrame::OpenRule::Panel,
                       [](CAppContextNC& ctx, CNerivoCollectionsDoc&) -> QWidget* {
                           return new CMergePanelFormViewNC(ctx);
                       });
    // The entries capture the frame by pointer, so the frame has to outlive them.
    CMainFrame* f = &frame;
    frame.AddServiceTool(QStringLiteral("Update database structure"),
                         QStringLiteral("Bring a database of an older structure to the latest one"),
                         [f] { OpenServicePanel(*f, ViewKind::UpdatePanel); });
    frame.AddServiceTool(QStringLiteral("Check database structure"),
                         QStringLiteral("Compare a database with the expected structure and write a log"),
                         [f] { OpenServicePanel(*f, ViewKind::CheckPanel); });
    frame.AddServiceTool(QStringLiteral("Merge two databases"),
                         QStringLiteral("Merge or add the records of one database into another"),
                         [f] { OpenServicePanel(*f, ViewKind::MergePanel); });
}

void OpenServicePanel(CMainFrame& frame, ViewKind panel) {
    // The tools work on database files: no data window may hold one open meanwhile.
    bool dataWindows = false;
    // A window counts as a data window unless it is the start panel or shows one of the three
    // panels. For example, one records window plus an open merge panel makes dataWindows true.
    for (CChildFrame* c : frame.Children())
        if (!c->IsStartPanel() && !c->HasView(ViewKind::CheckPanel) && !c->HasView(ViewKind::UpdatePanel) &&
            !c->HasView(ViewKind::MergePanel))
            dataWindows = true;
    if (dataWindows) {
        if (frame.Context().port.Ask(
                "The service tools work on database files that no window may hold open.\n"
                "The data windows will be closed first. Go on?",
                "Service tools", Buttons::YesNo, MessageIcon::Question) != Answer::Yes)
            return;
        // If the frame does not close every data window, no panel opens and the current path stays
        // as it was.
        if (!frame.CloseDataWindowsForOpen()) return;
    }
    // The path is cleared before UpdateTitle, so the title names no database while the panel is
    // open.
    frame.Context().state.currentDatabasePath.clear();
    frame.UpdateTitle();
    // When the last window goes, the main window brings back the stored database and the start panel.
    frame.OpenView(panel);
}

} // namespace nc
