#!/usr/bin/env bash
# Grid references from the command line at the edges of the globe, for co-ordinates that are
# not set (0/0), and for numbers that are no decimal numbers.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
status() { "$@" >/dev/null 2>&1; echo $?; }

# Points on the antimeridian and the poles lie in the last cell inside; beyond is refused.
check "on 180 degrees" "E179S16DB" "$("$CLI" grid-ref -16.6 180)"
check "on the south pole" "W179S89DD" "$("$CLI" grid-ref -90 -180)"
check "beyond the globe" 1 "$(status "$CLI" grid-ref 1e19 1e19)"
check "beyond the globe says why" "Latitudes from -90 to 90 and longitudes from -180 to 180 only." \
    "$("$CLI" grid-ref 91 0 2>&1 >/dev/null)"
check "beyond the globe prints no reference" "" "$("$CLI" grid-ref -1e19 -1e19 2>/dev/null)"
check "tree-atlas beyond the pole" 1 "$(status "$CLI" grid-ref -95 17 --tree-atlas)"
check "infinity is no number" 64 "$(status "$CLI" grid-ref inf 0)"
check "nan is no number" 64 "$(status "$CLI" grid-ref 0 nan)"
check "a cell beyond 180 degrees" 1 "$(status "$CLI" grid-point E180S16CA)"
check "a cell beyond the pole" 1 "$(status "$CLI" grid-point E180S90DD)"
check "the last cell" "-89.875;179.875;" "$("$CLI" grid-point E179S89DD)"
check "the corner at the origin" "0;0;" "$("$CLI" grid-point W000S00 --corner)"

# 0/0 is "not set": a hand-entered reference stays, and the cell of 0/0 moves no specimen.
"$CLI" new g.mdb >/dev/null 2>&1
"$CLI" exec g.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Acacia erioloba')" >/dev/null
"$CLI" exec g.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Latitude],[Longitude],[GridRef]) VALUES
    ('Acacia erioloba','x',0,0,'2217CA'),('Acacia erioloba','x',-22.6,17.2,''),
    ('Acacia erioloba','x',-1,1,'E000N00AA')" >/dev/null
out=$("$CLI" grid-refs g.mdb --filter "[ID]<3")
check "grid-refs counts 0/0 as not set" $'Done,\n1 record has been changed.\n1 record was left unchanged: no latitude or longitude (0/0 is taken as not set), or outside the globe or the range of the tree-atlas notation.' "$out"
out=$("$CLI" coordinates g.mdb)
check "coordinates counts the cell of 0/0" $'Done,\n2 records have been changed.\n1 record was left unchanged: their grid references are empty, cannot be read or name the cell of co-ordinates not set (0/0).' "$out"
check "the records afterwards" "-22.625;17.125;2217CA;|-22.625;17.125;E017S22CA;|-1;1;E000N00AA;" \
    "$("$CLI" query g.mdb "SELECT [Latitude],[Longitude],[GridRef] FROM [Collections] ORDER BY [ID]" | paste -sd'|')"

finish
