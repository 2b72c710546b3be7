#pragma once
// A list view: a grid of the records of one table drawn from the list
// machinery's visible rows, with a header, flag stripes, the current and
// marked records coloured, keys, wheel, scroll bar, clicks and jumps. As in a spreadsheet, a
// click on a column header sorts by it, a header dragged sideways moves its column (order and
// widths are kept per table), Shift or a drag selects rows or cells, and Ctrl+C copies them.
#include "core/views/ListCopyNC.h"
#include "core/views/ListViewFunctions.h"
#include "gui/app/CQuickFindTargetNC.h"

#include <QAbstractScrollArea>
#include <QTimer>
#include <functional>

namespace nc {

struct CAppContextNC;
class CNerivoCollectionsDoc;

class CListViewNC : public QAbstractScrollArea, public CViewNC, public CQuickFindTargetNC {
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
    // By column (an index into the model's columns), wherever it is shown.
    int ColumnLeft(int col) const;
    int ColumnWidth(int col) const;
    // The columns in the order shown, left to right.
    const std::vector<int>& ColumnOrder() const { return m_order; }
    // The column whose header shows the sort arrow (the set's first sort field), and whether it
    // points down; -1 when the records are sorted by no column.
    int SortColumn(bool* descending = nullptr) const;
    // What Ctrl+C copies: the rows from the anchor to the current record, all columns, or the
    // block of cells dragged over.
    CListCopyRangeNC Selection() const;
    bool IsSelected(int row, int col) const;
    // Puts the selection on the clipboard.
    void CopySelection();

    QuickFindResult QuickFind(const std::string& text, bool backwards) override;
    void FocusView() override { setFocus(); }
    QList<QAction*> ViewActions() const { return m_actions; }
    // Double click and Ctrl Q: show the form of the same table (set by the window that makes the view).
    std::function<void()> showForm;

    // Colours of the rows.
    static QColor CurrentAndMarked() { return QColor(0, 200, 0); }
    static QColor MarkedOnly() { return QColor(255, 255, 180); }
    static QColor FlagCell() { return QColor(174, 255, 255); }
    static QColor SelectedCell() { return QColor(200, 220, 255); }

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
    // The menu of the columns: each field of the table can be shown or hidden (also by the menu key).
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // "Export list": the records shown, with the columns that show fields, into a file.
    void ExportList();
    void Recount();
    void SyncScrollBar();
    void Repaint();
    int BorderAt(int x) const; // column whose right border is under x, or -1
    int CellAt(const QPoint& pos, int& row) const;
    int Place(int col) const; // where a column shows, from 0 at the left
    void SaveLayout();
    // Shows the list's own columns and the optional fields given, keeping the places and widths
    // of the columns that stay; the choice is kept per table.
    void ShowOptionalColumns(const std::vector<std::string>& fields);
    void ClearSelection();
    void AfterStatusChange(); // the main window's status line reads the set again

    CAppContextNC& m_context;
    CNerivoCollectionsDoc& m_doc;
    CRecordSet& m_set;
    CListViewModelNC m_model;
    ViewKind m_kind;
    std::vector<int> m_widths;
    QList<QAction*> m_actions;
    bool m_syncing = false;
    QTimer* m_keysetTimer = nullptr; // reads the rest of a large keyset on idle time
    std::vector<int> m_order;        // the column at each place
    int m_dragColumn = -1;           // a border being dragged: the column left of it
    int m_dragStartX = 0;
    int m_dragStartWidth = 0;
    int m_headerColumn = -1; // a header pressed: a click sorts, a drag sideways moves the column
    bool m_movingColumn = false;
    // The selection: from the anchor (keyset position) to the current record; a block of cells
    // from the anchor's column to the current column when dragged, else whole rows.
    int64_t m_anchor = -1;
    int m_anchorColumn = -1;
    int m_currentColumn = -1;
    bool m_cells = false;
    bool m_selecting = false; // the button is down on the rows
};

} // namespace nc
