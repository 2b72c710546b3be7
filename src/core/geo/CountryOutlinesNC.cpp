/*
 * Reads the outline text into one list of grid-unit points shared by all rings, with each ring a
 * slice of that list tied to the country named on the last country line. It then checks each
 * country's stated box against its rings and converts the boxes to degrees. BuildBands sorts every
 * non-level edge into latitude bands of kBandHeight grid units, stored one band after another with
 * per-band start offsets. CountryAt maps a point to the grid and casts an even-odd ray through
 * that point's single band. CountryAtPlain casts the ray over whole rings instead, and Rings maps
 * points back to degrees. Shipped parses the built-in text once, on first use, into a
 * function-local static.
 */
#include "core/geo/CountryOutlinesNC.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace nc {

// The text of resources/geo/countries-50m.txt, built into the library by CMake.
extern const char kShippedCountryOutlines[];
extern const size_t kShippedCountryOutlinesSize;

namespace {

// Grid units per latitude band of the index: about 0.11 degrees on the shipped grid, so a band
// holds few edges and an edge crosses few bands.
constexpr int32_t kBandHeight = 64;

// Never returns, so a caller can carry on as if the check held. The message carries the 1-based
// number of the text line, counting blank and comment lines.
[[noreturn]] void Malformed(size_t line, const std::string& why) {
    throw std::runtime_error("country outlines, line " + std::to_string(line) + ": " + why);
}

// Skips leading spaces and returns the word up to the next space, leaving rest at that space. When
// rest holds only spaces, both the word and rest come back empty, and ReadNumber then refuses the
// empty word.
std::string_view NextWord(std::string_view& rest) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// The whole word must be the number, so "12x", an empty word and a value outside T's range all
// fail.
template <class T> bool ReadNumber(std::string_view word, T& value) {
    if (word.empty()) return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

// The encoded-polyline numbers of a ring: zigzag integers in groups of five bits, low group first,
// each group + 63, 0x20 set on every group but a number's last.
bool DecodeRing(std::string_view text, std::vector<int32_t>& xs, std::vector<int32_t>& ys) {
    // Keeps two running sums, x then y, and each decoded number is a delta from the previous value
    // on its axis. Example: 'A' is 65, giving group 2 without 0x20, zigzag 2 and delta +1; 'B'
    // gives zigzag 3 and delta -2; "_@" is group 32 (continue, low bits 0) followed by group 1
    // shifted by 5, giving zigzag 32 and delta +16.
    int64_t values[2] = {0, 0};
    int which = 0;
    uint64_t zigzag = 0;
    int shift = 0;
    for (const char ch : text) {
        // A byte outside '?'..'~' fails, including a negative char. A ninth group within one
        // number (shift 40) also fails, which bounds each delta to 40 bits.
        if (ch < 63 || ch > 126 || shift > 35) return false;
        const uint64_t group = static_cast<uint64_t>(ch - 63);
        zigzag |= (group & 0x1F) << shift;
        if (group & 0x20) {
            shift += 5;
            continue;
        }
        const int64_t delta =
            (zigzag & 1) ? -static_cast<int64_t>(zigzag >> 1) - 1 : static_cast<int64_t>(zigzag >> 1);
        values[which] += delta;
        // The sum is checked after each step, so every stored coordinate fits int32 and the int64
        // sum cannot keep growing.
        if (values[which] < std::numeric_limits<int32_t>::min() ||
            values[which] > std::numeric_limits<int32_t>::max())
            return false;
        (which == 0 ? xs : ys).push_back(static_cast<int32_t>(values[which]));
        which = 1 - which;
        zigzag = 0;
        shift = 0;
    }
    // A ring must end on a y value with no unfinished number, so xs and ys always gain the same
    // count.
    return which == 0 && shift == 0;
}

} // namespace

const CCountryOutlinesNC& CCountryOutlinesNC::Shipped() {
    static const CCountryOutlinesNC outlines =
        Parse(std::string_view(kShippedCountryOutlines, kShippedCountryOutlinesSize));
    return outlines;
}

CCountryOutlinesNC CCountryOutlinesNC::Parse(std::string_view text) {
    CCountryOutlinesNC o;
    bool haveGrid = false;
    std::vector<int32_t> fileBoxes;
    size_t lineNo = 0;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // The min keeps the last line, which may lack a '\n', from stepping past the end of the
        // text.
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNo;
        // A "\r\n" ending loses its '\r'. Blank lines and lines starting with '#' are skipped but
        // still counted in lineNo.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::string_view keyword = NextWord(line);
        if (keyword == "grid") {
            double v[4];
            for (double& d : v)
                if (!ReadNumber(NextWord(line), d) || !std::isfinite(d))
                    Malformed(lineNo, "a grid of four numbers");
            // Positive steps keep the divisions in ToGrid finite and keep each degree box with
            // west at most east. A later grid line replaces an earlier one, and the grid in force
            // at the end converts every box, because boxes are converted only after the last line.
            if (v[2] <= 0 || v[3] <= 0) Malformed(lineNo, "grid steps must be positive");
            o.m_originX = v[0];
            o.m_originY = v[1];
            o.m_scaleX = v[2];
            o.m_scaleY = v[3];
            haveGrid = true;
        } else if (keyword == "country") {
            if (!haveGrid) Malformed(lineNo, "a country before the grid");
            CCountryNC c;
            c.code = std::string(NextWord(line));
            if (c.code.size() != 2 ||
                !std::all_of(c.code.begin(), c.code.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
                Malformed(lineNo, "a country code of two capital letters");
            int32_t box[4];
            for (int32_t& b : box)
                if (!ReadNumber(NextWord(line), b)) Malformed(lineNo, "a box of four whole numbers");
            // The name is the rest of the line after the box, with inner spaces kept.
            const size_t nameStart = line.find_first_not_of(' ');
            if (nameStart == std::string_view::npos) Malformed(lineNo, "a country without a name");
            c.name = std::string(line.substr(nameStart));
            if (o.CountryIndex(c.code) >= 0) Malformed(lineNo, "the country " + c.code + " twice");
            o.m_countries.push_back(std::move(c));
            fileBoxes.insert(fileBoxes.end(), box, box + 4);
        } else if (keyword == "ring") {
            if (o.m_countries.empty()) Malformed(lineNo, "a ring before its country");
            // A ring belongs to the last country line, so each country's rings are contiguous in
            // m_rings and appear in country order. first is the position where DecodeRing starts
            // appending.
            CRing r{static_cast<int>(o.m_countries.size() - 1), o.m_xs.size(), 0, 0, 0};
            // On failure the throw discards o, so any points a bad ring appended go with it.
            if (!DecodeRing(NextWord(line), o.m_xs, o.m_ys)) Malformed(lineNo, "a ring that cannot be read");
            r.count = o.m_xs.size() - r.first;
            if (r.count < 3) Malformed(lineNo, "a ring of fewer than three points");
            // The ring's points are the last ones appended, so its y range runs to m_ys.end().
            const auto [lo, hi] =
                std::minmax_element(o.m_ys.begin() + static_cast<ptrdiff_t>(r.first), o.m_ys.end());
            r.minY = *lo;
            r.maxY = *hi;
            o.m_rings.push_back(r);
        } else {
            Malformed(lineNo, "an unknown line '" + std::string(keyword) + "'");
        }
    }
    // With no country line at all, lineNo names the text's last line.
    if (o.m_countries.empty()) Malformed(lineNo, "no country");
    // Each country's box as its rings give it: the file's must be the same.
    o.m_boxes.assign(o.m_countries.size() * 4, 0);
    // seen starts each country's box at its first point; without it, the zero fill would stretch
    // every box to include 0.
    std::vector<bool> seen(o.m_countries.size(), false);
    for (const CRing& r : o.m_rings) {
        int32_t* b = &o.m_boxes[static_cast<size_t>(r.country) * 4];
        for (size_t i = r.first; i < r.first + r.count; ++i) {
            if (!seen[static_cast<size_t>(r.country)]) {
                b[0] = b[2] = o.m_xs[i];
                b[1] = b[3] = o.m_ys[i];
                seen[static_cast<size_t>(r.country)] = true;
            }
            b[0] = std::min(b[0], o.m_xs[i]);
            b[1] = std::min(b[1], o.m_ys[i]);
            b[2] = std::max(b[2], o.m_xs[i]);
            b[3] = std::max(b[3], o.m_ys[i]);
        }
    }
    for (size_t c = 0; c < o.m_countries.size(); ++c) {
        // This check also guarantees that m_ys is non-empty before BuildBands takes its minimum
        // and maximum.
        if (!seen[c]) throw std::runtime_error("country outlines: " + o.m_countries[c].code + " has no ring");
        if (!std::equal(fileBoxes.begin() + static_cast<ptrdiff_t>(c * 4),
                        fileBoxes.begin() + static_cast<ptrdiff_t>(c * 4 + 4),
                        o.m_boxes.begin() + static_cast<ptrdiff_t>(c * 4)))
            throw std::runtime_error("country outlines: the box of " + o.m_countries[c].code +
                                     " is not that of its rings");
        CCountryNC& country = o.m_countries[c];
        // Grid to degrees: with origin -180 and step 0.001, x 5000 gives west -175.
        country.west = o.m_originX + o.m_boxes[c * 4] * o.m_scaleX;
        country.south = o.m_originY + o.m_boxes[c * 4 + 1] * o.m_scaleY;
        country.east = o.m_originX + o.m_boxes[c * 4 + 2] * o.m_scaleX;
        country.north = o.m_originY + o.m_boxes[c * 4 + 3] * o.m_scaleY;
    }
    o.BuildBands();
    return o;
}

void CCountryOutlinesNC::BuildBands() {
    m_bandHeight = kBandHeight;
    // Bands start at the lowest point. With m_bandMinY -90000 and maxY 90000, 180000 / 64 + 1
    // gives 2813 bands, and y -89936 falls in band 1.
    m_bandMinY = *std::min_element(m_ys.begin(), m_ys.end());
    const int32_t maxY = *std::max_element(m_ys.begin(), m_ys.end());
    const size_t bands = static_cast<size_t>((maxY - m_bandMinY) / m_bandHeight) + 1;
    auto bandOf = [&](int32_t y) { return static_cast<size_t>((y - m_bandMinY) / m_bandHeight); };
    // Twice over the edges: first counting each band's, then placing them. Rings come country by
    // country, so each band's edges come out grouped by country.
    std::vector<uint32_t> counts(bands + 1, 0);
    // Both passes must visit the same edges in the same order, so they share this walk. The
    // closing edge runs from a ring's last point back to its first.
    auto eachEdge = [&](const auto& visit) {
        for (const CRing& r : m_rings)
            for (size_t k = 0; k < r.count; ++k) {
                const size_t i = r.first + k, j = r.first + (k + 1) % r.count;
                if (m_ys[i] == m_ys[j]) continue; // a level edge is never crossed by a level ray
                const bool up = m_ys[i] < m_ys[j];
                const size_t lo = up ? i : j, hi = up ? j : i;
                // Each edge is stored from its lower end, with dxPerDy the change in x per grid
                // unit of y, so CountryAt can read the edge's x at any y in its range.
                CEdge e{static_cast<double>(m_xs[lo]),
                        static_cast<double>(m_xs[hi] - m_xs[lo]) / static_cast<double>(m_ys[hi] - m_ys[lo]),
                        m_ys[lo],
                        m_ys[hi],
                        std::min(m_xs[lo], m_xs[hi]),
                        std::max(m_xs[lo], m_xs[hi]),
                        r.country};
                // The edge goes into every band its y range touches, so any y in [yLow, yHigh)
                // finds it in that y's band.
                for (size_t b = bandOf(e.yLow); b <= bandOf(e.yHigh) && b < bands; ++b)
                    visit(b, e);
            }
    };
    // counts[b + 1] gathers band b's edges. The running sum then turns counts into start offsets,
    // with counts[0] staying 0 and the last entry holding the total.
    eachEdge([&](size_t b, const CEdge&) { ++counts[b + 1]; });
    for (size_t b = 0; b < bands; ++b)
        counts[b + 1] += counts[b];
    m_bandStart = counts;
    m_bandEdges.resize(m_bandStart.back());
    // next holds each band's write position and advances as the second pass places edges.
    std::vector<uint32_t> next(m_bandStart.begin(), m_bandStart.end() - 1);
    eachEdge([&](size_t b, const CEdge& e) { m_bandEdges[next[b]++] = e; });
}

// A linear search; Parse also uses it to refuse a repeated code.
int CCountryOutlinesNC::CountryIndex(std::string_view code) const {
    for (size_t i = 0; i < m_countries.size(); ++i)
        if (m_countries[i].code == code) return static_cast<int>(i);
    return -1;
}

bool CCountryOutlinesNC::ToGrid(double latitude, double longitude, double& x, double& y) const {
    // Written so that a NaN fails too.
    if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180)) return false;
    // The results are fractional grid units: with origin -180 and step 0.001, longitude 10 gives x
    // 190000.
    x = (longitude - m_originX) / m_scaleX;
    y = (latitude - m_originY) / m_scaleY;
    return true;
}

int CCountryOutlinesNC::CountryAt(double latitude, double longitude) const {
    double x = 0, y = 0;
    // South of the lowest point no edge can be crossed; the next check does the same for points
    // north of the last band.
    if (!ToGrid(latitude, longitude, x, y) || y < m_bandMinY) return -1;
    const size_t band = static_cast<size_t>((y - m_bandMinY) / m_bandHeight);
    if (band + 1 >= m_bandStart.size()) return -1;
    int current = -1;
    bool inside = false;
    // inside flips only for the current country. A true value returns at the switch, so inside is
    // always false when the next country begins and needs no reset.
    for (uint32_t k = m_bandStart[band]; k < m_bandStart[band + 1]; ++k) {
        const CEdge& e = m_bandEdges[k];
        if (e.country != current) {
            // Outlines do not overlap: the first country the point is in is the one.
            if (inside) return current;
            current = e.country;
        }
        // The y test is half-open, so a vertex shared by two edges counts once. The ray runs east:
        // an edge wholly west of the point (x at or past maxX) is skipped, and one wholly east (x
        // below minX) counts as crossed without computing its x.
        if (y < e.yLow || y >= e.yHigh || x >= e.maxX) continue;
        if (x < e.minX || x < e.xLow + (y - e.yLow) * e.dxPerDy) inside = !inside;
    }
    return inside ? current : -1;
}

// The ring cursor walks m_rings alongside the countries. This works because Parse stores each
// country's rings contiguously and in country order.
int CCountryOutlinesNC::CountryAtPlain(double latitude, double longitude, Plain how) const {
    double x = 0, y = 0;
    if (!ToGrid(latitude, longitude, x, y)) return -1;
    size_t ring = 0;
    for (size_t c = 0; c < m_countries.size(); ++c) {
        const int32_t* b = &m_boxes[c * 4];
        const size_t firstRing = ring;
        while (ring < m_rings.size() && m_rings[ring].country == static_cast<int>(c))
            ++ring;
        // The skip comes after the cursor has passed this country's rings, so the next country
        // still starts at its own first ring.
        if (how == Plain::BoxesFirst && (x < b[0] || x > b[2] || y < b[1] || y > b[3])) continue;
        bool inside = false;
        for (size_t r = firstRing; r < ring; ++r) {
            const CRing& rg = m_rings[r];
            // j trails k by one vertex, starting at the last, so the closing edge is included. The
            // strict y test counts a shared vertex once and never divides by a zero yj - yi.
            for (size_t k = 0, j = rg.count - 1; k < rg.count; j = k++) {
                const double xi = m_xs[rg.first + k], yi = m_ys[rg.first + k];
                const double xj = m_xs[rg.first + j], yj = m_ys[rg.first + j];
                if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi)) inside = !inside;
            }
        }
        if (inside) return static_cast<int>(c);
    }
    return -1;
}

// A country index with no rings, or out of range, gives an empty list.
std::vector<std::vector<std::pair<double, double>>> CCountryOutlinesNC::Rings(int country) const {
    std::vector<std::vector<std::pair<double, double>>> rings;
    for (const CRing& r : m_rings) {
        if (r.country != country) continue;
        auto& points = rings.emplace_back();
        for (size_t i = r.first; i < r.first + r.count; ++i)
            points.emplace_back(m_originX + m_xs[i] * m_scaleX, m_originY + m_ys[i] * m_scaleY);
    }
    return rings;
}

} // namespace nc
