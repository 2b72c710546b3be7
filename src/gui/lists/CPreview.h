#pragma once
// The preview window "Analyse": shows the list the views of its document hand over,
// scrolls through it, prints it (pages across, then down) and exports it to a file.
#include "core/app/CViewNC.h"
#include "core/lists/CPreviewTableNC.h"

#include <QAbstractScrollArea>

class QPainter;
class QPrinter;

namespace nc {

struct CAppContextNC;
class CNerivoCollectionsDoc;

class CPreview : public QAbstractScrollArea, public CViewNC {
    Q_OBJECT
public:
    CPreview(CAppContextNC& context, CNerivoCollectionsDoc& doc);
    ~CPreview() override;

    void OnUpdate(CViewNC* sender, int code, const CZelle& hint) override;
    ViewKind Kind() const override { return ViewKind::Preview; }
    void ActivateFrame() override;

    const CPreviewTableNC& Table() const { return m_table; }
    QList<QAction*> ViewActions() const { return m_actions; }
    // Prints the whole list on the printer; answers the number of pages.
    int PrintOn(QPrinter& printer);
    void ExportInFile();
    void Print();
    void PrintPreview();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Paints the cells that reach into the clip (in table units) at scale factor a (units to
    // painter units).
    void PaintTable(QPainter& painter, double a, const QRectF& clipUnits) const;
    void UpdateScrollBars();

    CAppContextNC& m_context;
    CNerivoCollectionsDoc& m_doc;
    CPreviewTableNC m_table;
    QList<QAction*> m_actions;
    bool m_printing = false; // screen painting waits while a print job is prepared and printed
    int m_pagesAcross = 1;
};

} // namespace nc
