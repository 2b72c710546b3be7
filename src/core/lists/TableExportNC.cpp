/*
 * Lays out list cells in a CTableau, writes its rows as semicolon-separated lines and reads such
 * lines back, and works out how many printed pages the painted table needs. AppendExportCell is
 * the one encoder: ExportLine and WriteExport both build lines through it, and SplitExportLine
 * undoes it, so a change to the quoting rules must be made on both sides. PaintedExtent measures
 * the table in table units, and PrintPages turns that size into a page grid.
 */
#include "core/lists/TableExportNC.h"

#include <algorithm>
#include <cmath>

namespace nc {

void LayOutListCell(CTableau& table, int row, int col, int left, int width, std::string text) {
    table.SetText(row, col, std::move(text));
    table.SetNumber(row, col, 0);
    table.SetColour(row, col, kListCellColour);
    // Each row is kListRowHeight high and starts at row times that height: row 2 spans [32, 48),
    // so the cells of one row line up whatever their columns.
    table.SetRect(row, col,
                  {left, kListRowHeight * row, left + width, kListRowHeight * row + kListRowHeight});
}

void AppendExportCell(std::string& line, std::string_view text) {
    // A reader trims blanks around a cell that is not enclosed, and takes a quote at its start as
    // the opening of an enclosed cell: such cells are enclosed too, so that every text reads back.
    const bool enclosed = text.find_first_of(";\"\r\n") != std::string_view::npos ||
                          (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                             text.back() == ' ' || text.back() == '\t'));
    if (!enclosed) {
        line.append(text);
        line += ';';
        return;
    }
    // Example: the text a"b is written "a""b"; and SplitExportLine reads the doubled quote back as
    // one.
    line += '"';
    for (const char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += "\";";
}

std::vector<std::string> SplitExportLine(std::string_view line) {
    std::vector<std::string> cells;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == '"') {
            // An enclosed cell: up to the quote that is not doubled, then to the next ";".
            std::string cell;
            size_t j = i + 1;
            for (; j < line.size(); ++j) {
                if (line[j] != '"') {
                    cell += line[j];
                } else if (j + 1 < line.size() && line[j + 1] == '"') {
                    cell += '"';
                    ++j;
                } else {
                    break;
                }
            }
            // j below the size means the closing quote was found. Any text after it, up to the
            // next ";", is kept in the cell; with no ";" left, i moves past the end and the loop
            // stops.
            if (j < line.size()) {
                const size_t semi = line.find(';', j + 1);
                const size_t end = semi == std::string_view::npos ? line.size() : semi;
                cell.append(line.substr(j + 1, end - j - 1));
                cells.push_back(std::move(cell));
                i = end + 1;
                continue;
            }
            // Never closed: the quote is text.
        }
        const size_t semi = line.find(';', i);
        const size_t end = semi == std::string_view::npos ? line.size() : semi;
        cells.emplace_back(line.substr(i, end - i));
        // Stepping past the ";" means a line's final ";" opens no further cell: "a;;" gives "a"
        // and an empty cell, "a;" gives "a" alone, and an empty line gives no cells.
        i = end + 1;
    }
    return cells;
}

std::string ExportLine(const std::vector<std::string>& cells) {
    std::string line;
    for (const auto& c : cells)
        AppendExportCell(line, c);
    line += '\n';
    return line;
}

void WriteExport(std::ostream& out, const CTableau& table, int columns, int rows) {
    std::string line;
    for (int r = -1; r < rows; ++r) {
        line.clear();
        for (int c = 0; c < columns; ++c) {
            AppendExportCell(line, table.FindText(r, c).value_or(std::string_view()));
        }
        line += '\n';
        out << line;
    }
}

CTableExtent PaintedExtent(const CTableau& table, int columns, int rows) {
    CTableExtent e;
    if (columns > 0)
        for (int r = -1; r < rows; ++r)
            e.width = std::max(e.width, table.GetRect(r, columns - 1).right);
    for (int c = 0; c < columns; ++c)
        e.height = std::max(e.height, table.GetRect(rows - 1, c).bottom);
    return e;
}

CPageGrid PrintPages(CTableExtent extent, double printableWidthMm, double printableHeightMm) {
    auto count = [](double size, double page) {
        if (page <= 0) return 1;
        // Both sides are in 0.01 mm: 800 units times 25 is 20000, and a 190 mm page is 19000, so
        // ceil(1.05) gives 2 pages. A page size of zero or less counts as one page.
        return std::max(1, static_cast<int>(std::ceil(size / (page * 100.0))));
    };
    return {count(static_cast<double>(extent.width) * kPrintUnit, printableWidthMm),
            count(static_cast<double>(extent.height) * kPrintUnit, printableHeightMm)};
}

} // namespace nc
