#include "core/lists/PrintLayoutNC.h"

#include <algorithm>

namespace nc {

std::vector<CPrintBandNC> PrintBands(const std::vector<std::pair<int, int>>& segments, int length) {
    length = std::max(length, 1);
    std::vector<CPrintBandNC> bands;
    bool open = false;
    CPrintBandNC band;
    for (const auto& [from, to] : segments) {
        if (to <= from) continue;
        if (open && to - band.from <= length) {
            band.to = std::max(band.to, to);
            continue;
        }
        if (open) bands.push_back(band);
        open = false;
        // A segment starts the next band; one longer than a band is sliced, each slice marked.
        if (to - from <= length) {
            band = {from, to, false, false};
            open = true;
            continue;
        }
        for (int at = from; at < to; at += length)
            bands.push_back({at, std::min(at + length, to), at > from, at + length < to});
    }
    if (open) bands.push_back(band);
    return bands;
}

CPrintLayoutNC LayOutPrint(const CPreviewTableNC& table, int pageWidth, int pageHeight) {
    CPrintLayoutNC layout;
    const int rows = table.Rows();
    const int body = pageHeight - kPrintFooterHeight;
    // The header: rows -1 and 0 when there are rows below them, as long as it leaves room for them.
    int headerTop = 0, headerBottom = 0;
    bool header = false;
    for (int r = -1; r <= 0 && r < rows; ++r) {
        if (table.RowTop(r) >= table.RowBottom(r)) continue;
        headerTop = header ? std::min(headerTop, table.RowTop(r)) : table.RowTop(r);
        headerBottom = header ? std::max(headerBottom, table.RowBottom(r)) : table.RowBottom(r);
        header = true;
    }
    const bool repeat = header && rows > 1 && headerBottom - headerTop <= body / 2;
    if (repeat) {
        layout.headerTop = headerTop;
        layout.headerBottom = headerBottom;
    }
    std::vector<std::pair<int, int>> segments;
    for (int r = repeat ? 1 : -1; r < rows; ++r)
        segments.emplace_back(table.RowTop(r), table.RowBottom(r));
    layout.down = PrintBands(segments, body - layout.HeaderHeight());
    if (layout.down.empty()) layout.down.push_back({headerBottom, headerBottom, false, false});

    // Columns by the cells of the header row, or of the first row when there is no header.
    segments.clear();
    const int columnRow = rows > 0 ? 0 : -1;
    for (int c = 0; c < table.Columns(); ++c) {
        const CCellRect& rect = table.At(columnRow, c).rect;
        segments.emplace_back(rect.left, rect.right);
    }
    std::sort(segments.begin(), segments.end());
    // Whatever reaches further right than the columns (a wider cell below) is printed too.
    const int extentWidth = table.Extent().width;
    int right = 0;
    for (const auto& s : segments)
        right = std::max(right, s.second);
    if (right < extentWidth) segments.emplace_back(right, extentWidth);
    layout.across = PrintBands(segments, pageWidth);
    if (layout.across.empty()) layout.across.push_back({0, extentWidth, false, false});
    return layout;
}

std::string PageFooterText(int page, int pages) {
    return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

} // namespace nc
