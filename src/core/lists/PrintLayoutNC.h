#pragma once
// How a list goes onto paper: the header rows repeated at the top of every page, the other rows
// whole on the page that holds them (a row taller than a page is cut into slices, each marked),
// the columns whole on the page that holds them where they fit, and a footer line for the page
// number. Pages run left to right, then down. Everything is in table units.
#include "core/lists/CPreviewTableNC.h"

#include <string>
#include <vector>

namespace nc {

// Room the footer line ("Page n of m") takes at the foot of every page, in table units.
inline constexpr int kPrintFooterHeight = 24;

// A stretch [from, to) of the table on one page. cutBefore: the page starts inside a row (or
// column) the page before began; cutAfter: the row (or column) goes on on the next page.
struct CPrintBandNC {
    int from = 0;
    int to = 0;
    bool cutBefore = false;
    bool cutAfter = false;
    bool operator==(const CPrintBandNC&) const = default;
};

struct CPrintLayoutNC {
    // The header rows printed at the top of every page; empty (top == bottom) when none is repeated.
    int headerTop = 0;
    int headerBottom = 0;
    std::vector<CPrintBandNC> across; // column stretches, left to right
    std::vector<CPrintBandNC> down;   // row stretches below the header, top to bottom
    int Pages() const { return static_cast<int>(across.size() * down.size()); }
    int HeaderHeight() const { return headerBottom - headerTop; }
};

// Cuts segments [from, to), in order, into bands of at most length: a band ends before the first
// segment that would not fit whole; a segment longer than length alone is cut into slices.
std::vector<CPrintBandNC> PrintBands(const std::vector<std::pair<int, int>>& segments, int length);

// The pages of the table on a printable area of the given size in table units. The header is
// rows -1 and 0 (the list's title line and field names); it is repeated unless it takes more than
// half the page.
CPrintLayoutNC LayOutPrint(const CPreviewTableNC& table, int pageWidth, int pageHeight);

// The footer text of page n (from 1) of m.
std::string PageFooterText(int page, int pages);

} // namespace nc
