#pragma once
// A list view: a grid of the records of one table drawn from the list
// machinery's visible rows, with a header, flag stripes, the current and
// marked records coloured, keys, wheel, scroll bar, clicks and jumps.
#include "core/views/ListViewFunctions.h"

#include <QAbstractScrollArea>
#include <QTimer>
#include <functional>

namespace nc {

struct CAppContextNC;
class CNerivoCollectionsDoc;

class CListViewNC : public QAbstractScrollArea, public CViewNC {
    Q_OBJECT
public:
    // kind: the Collections list or the Work names list.
    CListViewNC(CAppContextNC& context, CNerivoCollectionsDoc& doc, CRecordSet& set,
                std::vector<CListColumnNC> columns, ViewKind kind, const QString& title);
    ~CListViewNC() override;

    void OnUpdate(CViewNC* sender, int code, const CZelle& hint) override;
    ViewKind Kind() const override { return m_kind; }
    CRecordSet* RecordSet() const override { return &m_set; }
    void ActivateFrame() override;

    CListViewModelNC& Model() { return m_model; }
    CRecordSet& Set() const { return m_set; }
    int RowHeight() const;
    int ColumnLeft(int col) const;
    int ColumnWidth(int col) const;
    QList<QAction*> ViewActions() const { return m_actions; }
    // Double click and Ctrl Q: show the form of the same table (set by the window that makes the view).
    std::function<void()> showForm;

    // Colours of the rows.
    static QColor CurrentAndMarked() { return QColor(0, 200, 0); }
    static QColor MarkedOnly() { return QColor(255, 255, 180); }
    static QColor FlagCell() { return QColor(174, 255, 255); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // "Export list": the records shown, with the columns that show fields, into a file.
    void ExportList();
    void Recount();
    void SyncScrollBar();
    int BorderAt(int x) const; // column whose right border is under x, or -1
    int CellAt(const QPoint& pos, int& row) const;

    CAppContextNC& m_context;
    CNerivoCollectionsDoc& m_doc;
    CRecordSet& m_set;
    CListViewModelNC m_model;
    ViewKind m_kind;
    std::vector<int> m_widths;
    QList<QAction*> m_actions;
    bool m_syncing = false;
    QTimer* m_keysetTimer = nullptr; // reads the rest of a large keyset on idle time
    int m_dragColumn = -1;
    int m_dragStartX = 0;
    int m_dragStartWidth = 0;
};

} // namespace nc
