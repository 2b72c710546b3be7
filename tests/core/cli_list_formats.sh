#!/usr/bin/env bash
# The list command writing comma-separated values and workbooks, as a user runs it.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"

"$CLI" new l.mdb >/dev/null 2>&1
"$CLI" exec l.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Abrus'),('Acacia')" >/dev/null
"$CLI" exec l.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality],[Altitude],[Latitude]) VALUES
    ('Abrus','Abrus','Farm \"Ost\", Nähe Fluss',100,-22.5),('Acacia','Acacia','007',200,17.125)" >/dev/null

csv=$'Locality,Altitude,Latitude\r\n007,200,17.125\r\n"Farm ""Ost"", Nähe Fluss",100,-22.5\r\n.'
check "csv to standard output" "$csv" "$("$CLI" list l.mdb --fields Locality,Altitude,Latitude --format csv; echo .)"
"$CLI" list l.mdb --fields Locality,Altitude,Latitude --out l.csv; rc=$?
check "csv by the file's name" 0 "$rc"
check "the csv file" "$csv" "$(cat l.csv; echo .)"

"$CLI" list l.mdb --fields Locality,Altitude,Latitude --out l.xlsx; rc=$?
check "a workbook by the file's name" 0 "$rc"
# Each cell of the sheet: reference, t attribute (none for a number) and value.
cells=$(python3 - l.xlsx <<'PY'
import re, sys, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode("utf-8")
for ref, attrs, body in re.findall(r'<c r="([A-Z]+\d+)"([^>]*)>(.*?)</c>', xml):
    kind = re.search(r' t="(\w+)"', attrs)
    value = re.search(r'<(?:v|t)[^>]*>(.*?)</(?:v|t)>', body).group(1)
    print(ref, kind.group(1) if kind else "number", value.replace("&quot;", '"'))
PY
)
check "the workbook's cells" "A1 inlineStr Locality
B1 inlineStr Altitude
C1 inlineStr Latitude
A2 inlineStr 007
B2 number 200
C2 number 17.125
A3 inlineStr Farm \"Ost\", Nähe Fluss
B3 number 100
C3 number -22.5" "$cells"

"$CLI" list l.mdb --fields Locality --format xlsx >/dev/null 2>&1; rc=$?
check "a workbook needs a file" 64 "$rc"
"$CLI" list l.mdb --fields Locality --format ods >/dev/null 2>&1; rc=$?
check "an unknown format is a usage error" 64 "$rc"
"$CLI" list l.mdb --fields Locality --filter '[Altitude]<0' --out none.xlsx >/dev/null 2>&1; rc=$?
check "no record: refused" 1 "$rc"
check "no record: no workbook left" "" "$(ls none.xlsx 2>/dev/null)"
check "the program's own text stays the default" $';;\nLocality;Altitude;\n007;200;\n"Farm ""Ost"", Nähe Fluss";100;' \
    "$("$CLI" list l.mdb --fields Locality,Altitude)"

finish
