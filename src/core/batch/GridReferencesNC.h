#pragma once
// Grid references of the quadrant-letter grid in its two notations, from decimal
// degrees and back. Each letter halves the cell: "A" is the quarter nearer both the
// equator and the prime meridian, "B" the one further from the meridian, "C" the one
// further from the equator, "D" the one further from both.
//   QDGC:       "E017S22CA" - hemisphere letters, longitude in 3 digits, latitude in 2.
//   tree-atlas: "2217CA"    - south latitude and east longitude (0 to below 100), 2 digits each.
#include <optional>
#include <string>

namespace nc {

enum class GridNotation { Qdgc, TreeAtlas };

// The largest absolute latitude and longitude on the globe.
inline constexpr int kLatitudeLimit = 90;
inline constexpr int kLongitudeLimit = 180;

// Letters of the finest resolution offered (1/128 degree squares).
inline constexpr int kMaxGridLetters = 5;

enum class GridRefFault {
    None,
    NorthOfEquator,      // tree-atlas: latitude > 0
    LongitudeOutOfRange, // tree-atlas: longitude < 0 or >= 100
    NotANumber,
    OutsideTheGlobe, // latitude beyond +-90 or longitude beyond +-180
};

struct CGridRefResult {
    std::string text; // empty unless fault is None
    GridRefFault fault = GridRefFault::None;
};

// The reference of the cell with letters quadrant letters (0 to kMaxGridLetters) that holds the point;
// a point on a pole or on 180 degrees longitude lies in the last cell inside the globe.
CGridRefResult GridReferenceOf(double latitude, double longitude, int letters, GridNotation notation);

struct CGridPoint {
    double latitude = 0;
    double longitude = 0;
};

// Where a cell lies: its centre, or its corner nearest the equator and the prime meridian
// (the north-west corner south of the equator and east of the meridian).
enum class GridPointKind { Centre, Corner };

// The point of a reference, leading and trailing blanks ignored and letters in either case;
// no value when the text is not a reference of either notation or its cell lies beyond the globe.
std::optional<CGridPoint> PointOfGridReference(const std::string& text, GridPointKind kind);

} // namespace nc
