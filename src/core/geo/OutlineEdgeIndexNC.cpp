/*
 * Answers whether a point lies within a given distance of an outline edge. The constructor
 * flattens every ring of the outlines, in degrees, into one edge list with a box per ring, then
 * files each edge's index under every cell of a fixed latitude/longitude grid that the edge's box
 * touches. Near turns the distance into a query box in degrees and visits only the cells that box
 * covers. For each edge there, it checks the ring box first and then the exact distance on a local
 * plane. NearPlain gets the same answer by walking every ring, and Shipped builds the index of the
 * shipped outlines once.
 */
#include "core/geo/OutlineEdgeIndexNC.h"

#include "core/geo/CountryOutlinesNC.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nc {

namespace {

// One km-per-degree figure serves latitude everywhere; Reach scales the longitude figure by the
// cosine of latitude.
constexpr double kKmPerDegreeLatitude = 110.574;
constexpr double kKmPerDegreeLongitude = 111.320; // at the equator

} // namespace

const COutlineEdgeIndexNC& COutlineEdgeIndexNC::Shipped() {
    static const COutlineEdgeIndexNC index(CCountryOutlinesNC::Shipped());
    return index;
}

COutlineEdgeIndexNC::COutlineEdgeIndexNC(const CCountryOutlinesNC& outlines, double cellDegrees)
    : m_cell(cellDegrees) {
    for (int c = 0; c < static_cast<int>(outlines.Countries().size()); ++c)
        for (const auto& points : outlines.Rings(c)) {
            if (points.empty()) continue;
            // The box starts inverted (west 180, east -180) so that the first point sets it. The
            // ring's edges start at the current end of m_edges, one per point, including the
            // closing edge from last to first.
            CRingBoxNC r{c, 180, 90, -180, -90, m_edges.size(), points.size()};
            const size_t n = points.size();
            for (size_t i = 0; i < n; ++i) {
                const auto& [x1, y1] = points[i];
                const auto& [x2, y2] = points[(i + 1) % n];
                r.west = std::min(r.west, x1);
                r.east = std::max(r.east, x1);
                r.south = std::min(r.south, y1);
                r.north = std::max(r.north, y1);
                m_edges.push_back({x1, y1, x2, y2, static_cast<int32_t>(m_rings.size())});
            }
            m_rings.push_back(r);
        }
    // With 0.25-degree cells this gives 1440 columns by 720 rows, or 1,036,800 cells; m_cellStart
    // is one entry longer to hold the end offset.
    m_columns = static_cast<int>(std::ceil(360 / m_cell));
    m_rows = static_cast<int>(std::ceil(180 / m_cell));
    const size_t cells = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
    // Twice over the edges: counting each cell's, then placing them. An edge goes into every cell
    // its box touches, so that any query box its box meets shares a cell with it.
    auto eachCell = [&](const CEdgeNC& e, const auto& visit) {
        const int x0 = CellX(std::min(e.x1, e.x2)), x1 = CellX(std::max(e.x1, e.x2));
        const int y0 = CellY(std::min(e.y1, e.y2)), y1 = CellY(std::max(e.y1, e.y2));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                visit(static_cast<size_t>(y) * static_cast<size_t>(m_columns) + static_cast<size_t>(x));
    };
    // Counts go one slot ahead, and the running sum turns them into start offsets. next then
    // advances as the second pass files each edge index.
    m_cellStart.assign(cells + 1, 0);
    for (const CEdgeNC& e : m_edges)
        eachCell(e, [&](size_t cell) { ++m_cellStart[cell + 1]; });
    for (size_t c = 0; c < cells; ++c)
        m_cellStart[c + 1] += m_cellStart[c];
    m_cellEdges.resize(m_cellStart.back());
    std::vector<uint32_t> next(m_cellStart.begin(), m_cellStart.end() - 1);
    for (uint32_t k = 0; k < m_edges.size(); ++k)
        eachCell(m_edges[k], [&](size_t cell) { m_cellEdges[next[cell]++] = k; });
}

int COutlineEdgeIndexNC::CellX(double longitude) const {
    // Clamped, so that the cell of a value is never smaller for a smaller value; a NaN goes to 0.
    const double c = std::floor((longitude + 180) / m_cell);
    return c >= 0 ? static_cast<int>(std::min(c, static_cast<double>(m_columns - 1))) : 0;
}

// Latitude 90 would land one row past the end: (90 + 90) / 0.25 gives 720, which is clamped to
// 719. Longitude 180 is clamped the same way in CellX.
int COutlineEdgeIndexNC::CellY(double latitude) const {
    const double c = std::floor((latitude + 90) / m_cell);
    return c >= 0 ? static_cast<int>(std::min(c, static_cast<double>(m_rows - 1))) : 0;
}

COutlineEdgeIndexNC::CReachNC COutlineEdgeIndexNC::Reach(double latitude, double longitude, double km) {
    // The cosine is floored at 0.01, so near the poles the reach in longitude stays finite. At
    // latitude 60, kx is 55.66 km per degree, and 10 km reaches 0.0904 degrees of latitude and
    // 0.1797 of longitude. km2 lets distances be compared without a square root.
    const double cosLat = std::max(std::cos(latitude * std::numbers::pi / 180), 0.01);
    const double kx = kKmPerDegreeLongitude * cosLat;
    return {latitude, longitude, km / kKmPerDegreeLatitude, km / kx, kx, km * km};
}

bool COutlineEdgeIndexNC::RingNear(const CReachNC& q, const CRingBoxNC& r) {
    return !(q.latitude < r.south - q.dLat || q.latitude > r.north + q.dLat ||
             q.longitude < r.west - q.dLon || q.longitude > r.east + q.dLon);
}

bool COutlineEdgeIndexNC::EdgeNear(const CReachNC& q, const CEdgeNC& e) {
    const double latitude = q.latitude, longitude = q.longitude, dLat = q.dLat, dLon = q.dLon;
    // Cheap rejection first: both ends lie beyond the same side of the query box.
    if ((e.y1 < latitude - dLat && e.y2 < latitude - dLat) ||
        (e.y1 > latitude + dLat && e.y2 > latitude + dLat) ||
        (e.x1 < longitude - dLon && e.x2 < longitude - dLon) ||
        (e.x1 > longitude + dLon && e.x2 > longitude + dLon))
        return false;
    // On a plane about the point: x east and y north in km.
    const double x1 = (e.x1 - longitude) * q.kx, y1 = (e.y1 - latitude) * kKmPerDegreeLatitude;
    const double x2 = (e.x2 - longitude) * q.kx, y2 = (e.y2 - latitude) * kKmPerDegreeLatitude;
    const double ex = x2 - x1, ey = y2 - y1;
    const double len2 = ex * ex + ey * ey;
    // t locates the point of the segment closest to the origin (the query point), clamped to the
    // segment's ends. A zero-length edge is measured from its first end.
    double t = len2 > 0 ? -(x1 * ex + y1 * ey) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = x1 + t * ex, py = y1 + t * ey;
    return px * px + py * py <= q.km2;
}

bool COutlineEdgeIndexNC::Near(double latitude, double longitude, int country, double km) const {
    const CReachNC q = Reach(latitude, longitude, km);
    // The cells of the query box, from the very bounds the edges are compared with.
    const int x0 = CellX(longitude - q.dLon), x1 = CellX(longitude + q.dLon);
    const int y0 = CellY(latitude - q.dLat), y1 = CellY(latitude + q.dLat);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const size_t cell =
                static_cast<size_t>(y) * static_cast<size_t>(m_columns) + static_cast<size_t>(x);
            // An edge filed in several of these cells can be tested more than once. The first hit
            // returns, so repeats cost only extra work.
            for (uint32_t k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k) {
                const CEdgeNC& e = m_edges[m_cellEdges[k]];
                const CRingBoxNC& r = m_rings[static_cast<size_t>(e.ring)];
                // A country of -1 takes every ring.
                if (country >= 0 && r.country != country) continue;
                if (RingNear(q, r) && EdgeNear(q, e)) return true;
            }
        }
    return false;
}

bool COutlineEdgeIndexNC::NearPlain(double latitude, double longitude, int country, double km) const {
    const CReachNC q = Reach(latitude, longitude, km);
    for (const CRingBoxNC& r : m_rings) {
        if ((country >= 0 && r.country != country) || !RingNear(q, r)) continue;
        // A ring's edges are contiguous from firstEdge, in the order the constructor appended
        // them.
        for (size_t k = r.firstEdge; k < r.firstEdge + r.edgeCount; ++k)
            if (EdgeNear(q, m_edges[k])) return true;
    }
    return false;
}

} // namespace nc
