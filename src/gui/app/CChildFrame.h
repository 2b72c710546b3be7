#pragma once
// A child window of the main window: one view (or a form and a list side by
// side) on a document shared with the other child windows of its group.
#include "core/app/CNerivoCollectionsDoc.h"

#include <QMdiSubWindow>
#include <memory>

namespace nc {

struct CAppContextNC;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CAppContextNC& context, std::shared_ptr<CNerivoCollectionsDoc> document, QWidget* view);

    CNerivoCollectionsDoc& Document() const { return *m_document; }
    std::shared_ptr<CNerivoCollectionsDoc> SharedDocument() const { return m_document; }
    // The view in the window (the form, for a combined window), and all of them.
    CViewNC* View() const;
    QList<CViewNC*> Views() const;
    bool HasView(ViewKind kind) const;
    bool IsStartPanel() const;
    // The record set the window shows (the form's, in a combined window); none for a panel.
    CRecordSet* RecordSet() const;
    // Closes without the questions, also the start panel (Close all windows, File/Open).
    void ForceClose();
    // Closed and waiting to be deleted.
    bool IsClosed() const { return m_closed; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CAppContextNC& m_context;
    std::shared_ptr<CNerivoCollectionsDoc> m_document;
    bool m_forced = false;
    bool m_closed = false;
};

} // namespace nc
