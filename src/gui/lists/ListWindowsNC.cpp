#include "gui/lists/ListWindowsNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "gui/app/CChildFrame.h"
#include "gui/app/CMainFrame.h"
#include "gui/lists/CPreview.h"

#include <QMdiArea>

namespace nc {

namespace {

CChildFrame* PreviewFrame(CMainFrame& frame, const CNerivoCollectionsDoc* doc) {
    for (CChildFrame* c : frame.Children())
        if (&c->Document() == doc && c->HasView(ViewKind::Preview)) return c;
    return nullptr;
}

} // namespace

void RegisterListWindows(CMainFrame& frame) {
    frame.RegisterView(
        ViewKind::Preview, CMainFrame::OpenRule::DataView,
        [](CAppContextNC& ctx, CNerivoCollectionsDoc& doc) -> QWidget* { return new CPreview(ctx, doc); });
}

bool ShowListInPreview(CMainFrame& frame, const CPreviewListNC& list) {
    if (!list.doc || !list.table) return false;
    CChildFrame* preview = PreviewFrame(frame, list.doc);
    if (!preview) {
        // A new window joins the group of the window that is active: make it the document's.
        for (CChildFrame* c : frame.Children())
            if (&c->Document() == list.doc && !c->IsStartPanel()) {
                frame.MdiArea()->setActiveSubWindow(c);
                break;
            }
        frame.OpenView(ViewKind::Preview);
        preview = PreviewFrame(frame, list.doc);
        if (!preview) return false;
    }
    CZelle hint;
    hint.columns = list.columns;
    hint.rows = list.rows;
    hint.table = const_cast<CTableau*>(list.table); // read only by the preview
    // Only the preview takes this notice: the record views answer codes they do not know with an
    // error message.
    for (CViewNC* v : preview->Views())
        if (v != list.sender) v->OnUpdate(list.sender, Notice::ListToPreview, hint);
    frame.MdiArea()->setActiveSubWindow(preview);
    if (CViewNC* v = preview->View()) v->ActivateFrame();
    return true;
}

} // namespace nc
