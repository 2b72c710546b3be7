#pragma once
// What every list shares once it is a table: the cell layout the list builders use,
// the semicolon-separated export lines, the painted size of a table and the pages
// it prints on.
#include "core/lists/CTableau.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

// A line of a list is this many table units high.
inline constexpr int kListRowHeight = 16;
inline constexpr uint32_t kListCellColour = 0xffffff;

// Fills one cell of a list: its text, placed left, on white, spanning [left, left + width) on its row.
void LayOutListCell(CTableau& table, int row, int col, int left, int width, std::string text);

// One exported cell followed by its ";": a text holding ";", a double quote or a line break, or
// beginning or ending with a blank or tab, goes into double quotes with its inner quotes doubled
// (its line breaks kept), so that a reader gives back exactly the text; any other stands as it is.
void AppendExportCell(std::string& line, std::string_view text);
// The cells of one export line (without its line end): a cell that starts with a quote is
// enclosed (a doubled quote inside is one), a quote inside any other cell is text. The reverse
// of AppendExportCell for every text without line breaks.
std::vector<std::string> SplitExportLine(std::string_view line);
// The export line of a row of cells, ended by "\n".
std::string ExportLine(const std::vector<std::string>& cells);
// Every row from -1 to rows - 1, columns 0 to columns - 1, one line each.
void WriteExport(std::ostream& out, const CTableau& table, int columns, int rows);

// The size the table paints to, in table units: the largest right edge of the last column and
// the largest bottom edge of the last row (at least 1 each).
struct CTableExtent {
    int width = 1;
    int height = 1;
};
CTableExtent PaintedExtent(const CTableau& table, int columns, int rows);

// One table unit on paper, in 0.01 mm.
inline constexpr int kPrintUnit = 25;
struct CPageGrid {
    int across = 1;
    int down = 1;
    int Pages() const { return across * down; }
};
// How many pages the extent needs on a printable area of the given size in millimetres, the
// pages running left to right, then down.
CPageGrid PrintPages(CTableExtent extent, double printableWidthMm, double printableHeightMm);

} // namespace nc
