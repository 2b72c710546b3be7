#!/usr/bin/env python3
"""Writes resources/geo/countries-50m.txt, the country outlines the program ships, from
Natural Earth's 1:50m admin-0 countries as the world-atlas package carries them (TopoJSON,
countries-50m.json) and the ISO 3166-1 list of Debian's iso-codes package (iso_3166-1.json).

    tools/make-country-outlines.py countries-50m.json /usr/share/iso-codes/json/iso_3166-1.json \
        > resources/geo/countries-50m.txt

Reads only the files it is given. The format is described in resources/geo/README.md.
"""
import json
import sys

# Features without an ISO 3166-1 numeric code in the source, and the alpha-2 code the program
# gives them: Kosovo takes the user-assigned code that GBIF and the European Commission use; the
# territories that ISO counts to a member state take that state's code.
CODE_OF_UNNUMBERED = {
    "Kosovo": "XK",
    "Somaliland": "SO",
    "N. Cyprus": "CY",
    "Siachen Glacier": "IN",
}
# One feature holds two ISO territories: its islands go by longitude.
SPLIT_FEATURES = {
    "Indian Ocean Ter.": lambda lon: "CC" if lon < 100 else "CX",
}
# English names in their usual order where the ISO list inverts them, and a name for "XK".
NAME_OF = {
    "CD": "Democratic Republic of the Congo",
    "FM": "Micronesia",
    "PS": "Palestine",
    "VG": "British Virgin Islands",
    "VI": "United States Virgin Islands",
    "XK": "Kosovo",
}
NAMES_WITH_A_COMMA = {"SH"}  # "Saint Helena, Ascension and Tristan da Cunha" is a list


def encode_number(value, out):
    """Appends value as the encoded-polyline characters: zigzag, then 5-bit groups from the low
    end, each + 63, with 0x20 set on every group but the last (characters '?' to '~')."""
    v = value * 2 if value >= 0 else -value * 2 - 1
    while v >= 0x20:
        out.append(chr((0x20 | (v & 0x1F)) + 63))
        v >>= 5
    out.append(chr(v + 63))


def decoded_arcs(topology):
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x, y))
        arcs.append(points)
    return arcs


def ring_points(ring, arcs):
    points = []
    for index in ring:
        arc = arcs[index] if index >= 0 else list(reversed(arcs[~index]))
        points.extend(arc if not points else arc[1:])
    # The source closes each ring; the format closes it implicitly.
    if len(points) > 1 and points[0] == points[-1]:
        points.pop()
    cleaned = [p for i, p in enumerate(points) if i == 0 or p != points[i - 1]]
    return cleaned


def clipped(ring, keep_left, line):
    """The part of a ring on one side of the vertical line x = line (Sutherland-Hodgman): a ring
    that crosses the line once in and once out gives one ring, with an edge along the line."""
    def inside(p):
        return p[0] <= line if keep_left else p[0] >= line

    out = []
    for i, current in enumerate(ring):
        previous = ring[i - 1]
        if inside(current) != inside(previous):
            t = (line - previous[0]) / (current[0] - previous[0])
            out.append((line, round(previous[1] + t * (current[1] - previous[1]))))
        if inside(current):
            out.append(current)
    return [p for i, p in enumerate(out) if p != out[i - 1]] if out else []


def split_at_antimeridian(ring, period):
    """A ring that crosses the antimeridian (an edge jumping by more than half the world) as the
    two rings of its parts east and west of it. A ring that goes round the pole (Antarctica) is
    right as it is on a flat map, and so is every ring that keeps to one side."""
    def unwrapped_step(dx):
        return dx - period if dx > period / 2 else dx + period if dx < -period / 2 else dx

    if all(abs(ring[i][0] - ring[i - 1][0]) <= period / 2 for i in range(len(ring))):
        return [ring]
    xs = [ring[0][0]]
    for i in range(1, len(ring)):
        xs.append(xs[-1] + unwrapped_step(ring[i][0] - ring[i - 1][0]))
    if xs[-1] + unwrapped_step(ring[0][0] - ring[-1][0]) != xs[0]:
        return [ring]  # round the pole
    unwrapped = list(zip(xs, (p[1] for p in ring)))
    line = period if max(xs) > period else 0
    shift = -period if line == period else period
    west = clipped(unwrapped, True, line)
    east = clipped(unwrapped, False, line)
    if line == period:
        east = [(x + shift, y) for x, y in east]
    else:
        west = [(x + shift, y) for x, y in west]
    return [r for r in (west, east) if len(r) >= 3]


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 64
    with open(argv[1], encoding="utf-8") as f:
        topology = json.load(f)
    with open(argv[2], encoding="utf-8") as f:
        iso = {c["numeric"]: c for c in json.load(f)["3166-1"]}
    transform = topology["transform"]
    scale_x, scale_y = transform["scale"]
    origin_x, origin_y = transform["translate"]
    arcs = decoded_arcs(topology)
    # Grid steps from one side of the world to the other.
    period = round(360 / scale_x)

    countries = {}  # code -> list of rings
    names = {}
    for geometry in topology["objects"]["countries"]["geometries"]:
        source_name = geometry["properties"]["name"]
        polygons = geometry["arcs"] if geometry["type"] == "MultiPolygon" else [geometry["arcs"]]
        for polygon in polygons:
            rings = [part for r in polygon for part in split_at_antimeridian(ring_points(r, arcs), period)]
            rings = [r for r in rings if len(r) >= 3]
            if not rings:
                continue
            if source_name in SPLIT_FEATURES:
                lon = origin_x + rings[0][0][0] * scale_x
                code = SPLIT_FEATURES[source_name](lon)
            elif "id" in geometry:
                code = iso[geometry["id"]]["alpha_2"]
            else:
                code = CODE_OF_UNNUMBERED[source_name]
            countries.setdefault(code, []).extend(rings)
        for code in countries:
            if code in names:
                continue
            entry = next((c for c in iso.values() if c["alpha_2"] == code), None)
            name = NAME_OF.get(code) or (entry.get("common_name") or entry["name"])
            if ", " in name and code not in NAMES_WITH_A_COMMA:
                raise SystemExit(f"{code}: the name '{name}' needs its usual order in NAME_OF")
            names[code] = name

    out = sys.stdout
    out.write("# Country outlines: Natural Earth 1:50m admin-0 countries, public domain.\n")
    out.write("# Made by tools/make-country-outlines.py; resources/geo/README.md describes the format.\n")
    out.write(f"grid {origin_x!r} {origin_y!r} {scale_x!r} {scale_y!r}\n")
    for code in sorted(countries):
        rings = countries[code]
        xs = [p[0] for r in rings for p in r]
        ys = [p[1] for r in rings for p in r]
        out.write(f"country {code} {min(xs)} {min(ys)} {max(xs)} {max(ys)} {names[code]}\n")
        for ring in rings:
            chars = []
            px = py = 0
            for x, y in ring:
                encode_number(x - px, chars)
                encode_number(y - py, chars)
                px, py = x, y
            out.write("ring " + "".join(chars) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
