/*
 * Builds and reads the preview's dense copy of a CTableau. Assign clears first, then copies every
 * cell of rows -1 .. rows-1 into one flat vector at (row+1)*columns+col and appends each text to
 * one string, kept by offset and length. For each row it records the least top, the largest bottom
 * and the largest bottom so far, which RowsWithin searches by position. Export writes one line per
 * row, header first.
 */
#include "core/lists/CPreviewTableNC.h"

#include <algorithm>
#include <limits>

namespace nc {

// shrink_to_fit gives back the memory a long list held, not only its contents.
void CPreviewTableNC::Clear() {
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_texts.clear();
    m_texts.shrink_to_fit();
    m_rowTop.clear();
    m_rowBottom.clear();
    m_bottomSoFar.clear();
    m_columns = m_rows = 0;
    m_hasTable = false;
    m_extent = {};
}

void CPreviewTableNC::Assign(const CTableau& table, int columns, int rows) {
    Clear();
    m_columns = std::max(columns, 0);
    m_rows = std::max(rows, 0);
    const size_t lines = static_cast<size_t>(m_rows) + 1;
    m_cells.resize(lines * static_cast<size_t>(m_columns));
    m_rowTop.resize(lines);
    m_rowBottom.resize(lines);
    m_bottomSoFar.resize(lines);
    // Carried across rows, bottom keeps m_bottomSoFar from ever decreasing, which the binary
    // search in RowsWithin relies on.
    int bottom = std::numeric_limits<int>::min();
    for (int r = -1; r < m_rows; ++r) {
        int top = std::numeric_limits<int>::max();
        int rowBottom = std::numeric_limits<int>::min();
        for (int c = 0; c < m_columns; ++c) {
            Cell& cell =
                m_cells[static_cast<size_t>(r + 1) * static_cast<size_t>(m_columns) + static_cast<size_t>(c)];
            if (const auto text = table.FindText(r, c)) {
                cell.textAt = m_texts.size();
                cell.textSize = static_cast<uint32_t>(text->size());
                m_texts += *text;
            }
            cell.placement = table.GetNumber(r, c);
            cell.colour = table.GetColour(r, c);
            cell.rect = table.GetRect(r, c);
            top = std::min(top, cell.rect.top);
            rowBottom = std::max(rowBottom, cell.rect.bottom);
        }
        bottom = std::max(bottom, rowBottom);
        m_rowTop[static_cast<size_t>(r + 1)] = top;
        m_rowBottom[static_cast<size_t>(r + 1)] = rowBottom;
        m_bottomSoFar[static_cast<size_t>(r + 1)] = bottom;
    }
    m_extent = PaintedExtent(table, m_columns, m_rows);
    m_hasTable = true;
}

std::pair<int, int> CPreviewTableNC::RowsWithin(int top, int bottom) const {
    // The first row whose cells (or an earlier row's) reach below top; rows are laid out downwards,
    // so the rows in view end at the first one that starts at or below bottom.
    const auto first = std::upper_bound(m_bottomSoFar.begin(), m_bottomSoFar.end(), top);
    // Example: bottoms so far {10, 25, 40} for rows -1, 0, 1 and top 25 give index 2, so from is
    // row 1; when no row reaches below top, from is m_rows.
    int from = static_cast<int>(first - m_bottomSoFar.begin()) - 1;
    int to = from;
    // to stops at the first row from `from` on that starts at or below bottom, or at m_rows, so
    // the pair reads as [from, to).
    while (to < m_rows && m_rowTop[static_cast<size_t>(to + 1)] < bottom)
        ++to;
    return {from, to};
}

void CPreviewTableNC::Export(std::ostream& out) const {
    std::string line;
    for (int r = -1; r < m_rows; ++r) {
        line.clear();
        for (int c = 0; c < m_columns; ++c)
            AppendExportCell(line, Text(r, c));
        line += '\n';
        out << line;
    }
}

} // namespace nc
