/*
 * Wraps one view widget in a sub-window of the main window's workspace and ties it to a document
 * that its group of windows shares. The frame finds its views by walking its widget and that
 * widget's descendants, so View and RecordSet get their answer from the first view found. Closing
 * always runs through closeEvent: a forced close passes, the start panel refuses, and a data
 * window first lets its document save or discard edits. m_closed then marks the frame as waiting
 * for deletion.
 */
#include "gui/app/CChildFrame.h"

#include "core/port/CUserInteractionNC.h"
#include "gui/app/CAppContextNC.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CommandCatalogueNC.h"

#include <QCloseEvent>
#include <QMenu>

#include <algorithm>

namespace nc {

CChildFrame::CChildFrame(CAppContextNC& context, std::shared_ptr<CNerivoCollectionsDoc> document,
                         QWidget* view)
    : m_context(context), m_document(std::move(document)) {
    // Qt deletes the frame after an accepted close, so m_closed marks it in the meantime.
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(view);
    setWindowIcon(CMainFrame::ProgramIcon());
    // The window menu's Close answers to the catalogue's key only: the desktop's other keys for
    // closing belong to commands of the views.
    if (QMenu* menu = systemMenu()) {
        // These are the desktop's standard close keys; any system-menu action bound to one of them
        // is retargeted below.
        const QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
        const CCommandInfoNC info = CommandInfo(CommandId::CloseWindow);
        for (QAction* a : menu->actions()) {
            const QList<QKeySequence> keys = a->shortcuts();
            // Actions that share none of those keys, such as Move or Size, are left as they are.
            if (std::none_of(keys.begin(), keys.end(),
                             [&](const QKeySequence& k) { return closeKeys.contains(k); }))
                continue;
            a->setText(QString::fromUtf8(info.label));
            a->setShortcut(info.key);
            a->setProperty(kCommandIdProperty, static_cast<int>(CommandId::CloseWindow));
        }
    }
}

QList<CViewNC*> CChildFrame::Views() const {
    QList<CViewNC*> out;
    if (!widget()) return out;
    // The top widget comes first, then its descendants in findChildren order; View takes the front
    // of this list.
    if (auto* v = dynamic_cast<CViewNC*>(widget())) out.push_back(v);
    for (QWidget* w : widget()->findChildren<QWidget*>())
        if (auto* v = dynamic_cast<CViewNC*>(w)) out.push_back(v);
    return out;
}

CViewNC* CChildFrame::View() const {
    const QList<CViewNC*> views = Views();
    return views.isEmpty() ? nullptr : views.front();
}

bool CChildFrame::HasView(ViewKind kind) const {
    for (const CViewNC* v : Views())
        if (v->Kind() == kind) return true;
    return false;
}

CRecordSet* CChildFrame::RecordSet() const {
    for (const CViewNC* v : Views())
        if (CRecordSet* set = v->RecordSet()) return set;
    return nullptr;
}

bool CChildFrame::IsStartPanel() const {
    return HasView(ViewKind::StartPanel);
}

void CChildFrame::ForceClose() {
    m_forced = true;
    close();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    if (m_forced) {
        m_closed = true;
        event->accept();
        return;
    }
    if (IsStartPanel()) { // the start panel stays until a data window replaces it
        event->ignore();
        return;
    }
    // When the document does not complete the save or discard, the window stays open, the event is
    // ignored and m_closed stays false.
    if (!m_document->SaveOrDiscardEdits(m_context.port)) {
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
}

} // namespace nc
