#pragma once
// The edges of the country outlines in a grid of cells, for "is this point within a few kilometres
// of a coast or border": a point looks only at the edges of the cells around it instead of every
// edge of every ring whose box holds it (a point off the coast of a large country would otherwise
// walk tens of thousands of edges).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nc {

class CCountryOutlinesNC;

class COutlineEdgeIndexNC {
public:
    // The index of the shipped outlines, built on first use.
    static const COutlineEdgeIndexNC& Shipped();
    explicit COutlineEdgeIndexNC(const CCountryOutlinesNC& outlines, double cellDegrees = kCellDegrees);

    // Whether the point lies within km of an edge of the rings of the country (index into the
    // outlines' countries), or of any country for -1. Distances are measured on a plane about the
    // point (km per degree of latitude, and of longitude at the point's latitude).
    bool Near(double latitude, double longitude, int country, double km) const;
    // The same answer by walking every ring whose box is near the point, for comparison.
    bool NearPlain(double latitude, double longitude, int country, double km) const;

    size_t EdgeCount() const { return m_edges.size(); }
    // How many edge entries the cells hold (an edge is in every cell its box touches).
    size_t CellEntryCount() const { return m_cellEdges.size(); }

    static constexpr double kCellDegrees = 0.25;

private:
    struct CRingBoxNC {
        int32_t country;
        double west, south, east, north;
        size_t firstEdge, edgeCount;
    };
    // An edge from one point of a ring to the next, in degrees.
    struct CEdgeNC {
        double x1, y1, x2, y2;
        int32_t ring;
    };
    // The query box about a point: the point, its reach in degrees, and the scale to km.
    struct CReachNC {
        double latitude, longitude, dLat, dLon, kx, km2;
    };
    static CReachNC Reach(double latitude, double longitude, double km);
    // Whether the ring's box, grown by the reach, holds the point; whether the edge is within reach
    // (its box asked first).
    static bool RingNear(const CReachNC& q, const CRingBoxNC& ring);
    static bool EdgeNear(const CReachNC& q, const CEdgeNC& e);
    int CellX(double longitude) const;
    int CellY(double latitude) const;

    double m_cell;
    int m_columns = 0, m_rows = 0;
    std::vector<CRingBoxNC> m_rings;
    std::vector<CEdgeNC> m_edges;
    // The edges of cell (column, row) are m_cellEdges[m_cellStart[row * m_columns + column] .. next).
    std::vector<uint32_t> m_cellStart;
    std::vector<uint32_t> m_cellEdges;
};

} // namespace nc
