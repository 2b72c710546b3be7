#pragma once
// The preview's own copy of a list: for each row from -1 and each column the cell's text,
// placement, colour and rectangle, held densely (a long list stays small), with the painted
// size and where each row lies, so that painting looks only at the rows in view.
#include "core/lists/TableExportNC.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

class CPreviewTableNC {
public:
    struct Cell {
        size_t textAt = 0; // the text lies in the table's one text buffer
        uint32_t textSize = 0;
        int32_t placement = 0; // 0 left, 1 centred, 2 right
        uint32_t colour = 0;   // 0x00BBGGRR
        CCellRect rect;
    };

    // Copies rows -1 .. rows - 1 of columns 0 .. columns - 1.
    void Assign(const CTableau& table, int columns, int rows);
    void Clear();
    bool HasTable() const { return m_hasTable; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    const Cell& At(int row, int col) const {
        return m_cells[static_cast<size_t>(row + 1) * static_cast<size_t>(m_columns) +
                       static_cast<size_t>(col)];
    }
    std::string_view Text(int row, int col) const {
        const Cell& c = At(row, col);
        return std::string_view(m_texts).substr(c.textAt, c.textSize);
    }
    CTableExtent Extent() const { return m_extent; }
    // The least top and the largest bottom of the row's cells (row from -1), in table units.
    int RowTop(int row) const { return m_rowTop[static_cast<size_t>(row + 1)]; }
    int RowBottom(int row) const { return m_rowBottom[static_cast<size_t>(row + 1)]; }
    // The rows (from -1) whose cells may reach into [top, bottom) table units.
    std::pair<int, int> RowsWithin(int top, int bottom) const;
    // The export lines of every row.
    void Export(std::ostream& out) const;

private:
    std::vector<Cell> m_cells;
    std::string m_texts;
    std::vector<int> m_rowTop;      // per row from -1: the least top of its cells
    std::vector<int> m_rowBottom;   // per row from -1: the largest bottom of its cells
    std::vector<int> m_bottomSoFar; // per row from -1: the largest bottom up to and including it
    int m_columns = 0;
    int m_rows = 0;
    bool m_hasTable = false;
    CTableExtent m_extent;
};

} // namespace nc
