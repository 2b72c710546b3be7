#pragma once
// The country outlines the program ships (resources/geo): which country a point lies in. The
// outlines are built into the library, so the program, the command-line tool and the tests all
// answer from the same data and no installed file can go missing.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nc {

struct CCountryNC {
    std::string code;                                // ISO 3166-1 alpha-2
    std::string name;                                // English short name
    double west = 0, south = 0, east = 0, north = 0; // bounding box in degrees
};

class CCountryOutlinesNC {
public:
    // The shipped outlines, read on first use.
    static const CCountryOutlinesNC& Shipped();
    // Outlines in the text form of resources/geo/README.md; std::runtime_error names the line of
    // a text that is not in that form.
    static CCountryOutlinesNC Parse(std::string_view text);

    const std::vector<CCountryNC>& Countries() const { return m_countries; }
    // The index in Countries() of the country with this code; -1 for none.
    int CountryIndex(std::string_view code) const;

    // The index of the country whose outline holds the point; -1 in the sea, at a point outside
    // -90..90 / -180..180, or where a co-ordinate is not a number. Even-odd over the edges of the
    // latitude band the point lies in, so a hole (a lake, an enclave) is no part of its country.
    int CountryAt(double latitude, double longitude) const;
    // The same answer the plain way, for comparison: even-odd over every edge of each country's
    // rings, skipping the countries whose box does not hold the point unless every edge is asked for.
    enum class Plain { BoxesFirst, EveryEdge };
    int CountryAtPlain(double latitude, double longitude, Plain how = Plain::BoxesFirst) const;

    // The rings of a country, each point as longitude/latitude in degrees (the closing point left
    // out), for checks against the polygons themselves.
    std::vector<std::vector<std::pair<double, double>>> Rings(int country) const;
    size_t RingCount() const { return m_rings.size(); }
    size_t PointCount() const { return m_xs.size(); }

private:
    struct CRing {
        int country;
        size_t first, count; // into m_xs / m_ys
        int32_t minY, maxY;
    };
    // One edge as the band index keeps it: from its lower to its upper end.
    struct CEdge {
        double xLow, dxPerDy;
        int32_t yLow, yHigh;
        int32_t minX, maxX;
        int32_t country;
    };
    bool ToGrid(double latitude, double longitude, double& x, double& y) const;
    void BuildBands();

    double m_originX = 0, m_originY = 0, m_scaleX = 1, m_scaleY = 1;
    std::vector<CCountryNC> m_countries;
    std::vector<int32_t> m_boxes; // per country: min x, min y, max x, max y on the grid
    std::vector<CRing> m_rings;
    std::vector<int32_t> m_xs, m_ys;
    // The latitude bands: edges of band b are m_bandEdges[m_bandStart[b] .. m_bandStart[b + 1]),
    // grouped by country.
    int32_t m_bandHeight = 1, m_bandMinY = 0;
    std::vector<uint32_t> m_bandStart;
    std::vector<CEdge> m_bandEdges;
};

} // namespace nc
