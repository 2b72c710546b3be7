#include "core/batch/GridReferencesNC.h"

#include "core/db/TextFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nc {

namespace {

std::string Digits(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

// The whole degrees of the cell that holds an absolute latitude or longitude up to its limit: a
// point on the limit (a pole, the antimeridian) lies in the last cell inside the globe.
int CellDegrees(double absolute, int limit) {
    return std::min(static_cast<int>(absolute), limit - 1);
}

// The letters of a cell, from the fractional degrees of the absolute latitude and longitude.
void AppendLetters(std::string& text, double f, double g, int letters) {
    double h = 1;
    for (int i = 0; i < letters; ++i) {
        h *= 0.5;
        // A fraction exactly on the half-way line belongs to the half nearer the equator or meridian.
        const bool upperLat = f > h, upperLon = g > h;
        text += static_cast<char>('A' + (upperLat ? 2 : 0) + (upperLon ? 1 : 0));
        if (upperLat) f -= h;
        if (upperLon) g -= h;
    }
}

bool AllDigits(const std::string& s, std::size_t from, std::size_t count) {
    if (s.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

int Number(const std::string& s, std::size_t from, std::size_t count) {
    int n = 0;
    for (std::size_t i = from; i < from + count; ++i)
        n = n * 10 + (s[i] - '0');
    return n;
}

} // namespace

CGridRefResult GridReferenceOf(double latitude, double longitude, int letters, GridNotation notation) {
    if (std::isnan(latitude) || std::isnan(longitude)) return {{}, GridRefFault::NotANumber};
    const double phi = std::fabs(latitude), lambda = std::fabs(longitude);
    // Checked before the degrees become integers, which they could not be far beyond.
    if (!(phi <= kLatitudeLimit) || !(lambda <= kLongitudeLimit)) return {{}, GridRefFault::OutsideTheGlobe};
    const int latDegrees = CellDegrees(phi, kLatitudeLimit),
              lonDegrees = CellDegrees(lambda, kLongitudeLimit);
    std::string text;
    if (notation == GridNotation::Qdgc) {
        text = (longitude >= 0 ? "E" : "W") + Digits(lonDegrees, 3) + (latitude >= 0 ? "N" : "S") +
               Digits(latDegrees, 2);
    } else {
        if (latitude > 0) return {{}, GridRefFault::NorthOfEquator};
        if (longitude < 0 || longitude >= 100) return {{}, GridRefFault::LongitudeOutOfRange};
        // Two digits each, so that the reading can tell latitude from longitude.
        text = Digits(latDegrees, 2) + Digits(lonDegrees, 2);
    }
    AppendLetters(text, phi - latDegrees, lambda - lonDegrees, letters);
    return {text, GridRefFault::None};
}

std::optional<CGridPoint> PointOfGridReference(const std::string& reference, GridPointKind kind) {
    const std::string text = Trim(reference);
    int latDegrees = 0, lonDegrees = 0;
    double latSign = -1, lonSign = 1;
    std::size_t letterStart = 0;
    const char first =
        text.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (first == 'E' || first == 'W') {
        if (!AllDigits(text, 1, 3) || text.size() < 7 || !AllDigits(text, 5, 2)) return std::nullopt;
        const char ns = static_cast<char>(std::toupper(static_cast<unsigned char>(text[4])));
        if (ns != 'N' && ns != 'S') return std::nullopt;
        lonDegrees = Number(text, 1, 3);
        latDegrees = Number(text, 5, 2);
        lonSign = first == 'E' ? 1 : -1;
        latSign = ns == 'N' ? 1 : -1;
        letterStart = 7;
    } else {
        if (!AllDigits(text, 0, 4)) return std::nullopt;
        latDegrees = Number(text, 0, 2);
        lonDegrees = Number(text, 2, 2);
        letterStart = 4;
    }
    // A cell from 90 degrees latitude or 180 degrees longitude on would lie beyond the globe.
    if (latDegrees >= kLatitudeLimit || lonDegrees >= kLongitudeLimit) return std::nullopt;
    double latOffset = 0, lonOffset = 0, step = 1;
    for (std::size_t i = letterStart; i < text.size(); ++i) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        if (letter < 'A' || letter > 'D') break;
        step *= 0.5;
        if (letter == 'B' || letter == 'D') lonOffset += step;
        if (letter == 'C' || letter == 'D') latOffset += step;
    }
    CGridPoint p{(latDegrees + latOffset) * latSign, (lonDegrees + lonOffset) * lonSign};
    if (kind == GridPointKind::Centre) {
        p.latitude += latSign * step * 0.5;
        p.longitude += lonSign * step * 0.5;
    }
    // The corner at the origin is 0/0 in every hemisphere, never -0.
    if (p.latitude == 0) p.latitude = 0;
    if (p.longitude == 0) p.longitude = 0;
    return p;
}

} // namespace nc
