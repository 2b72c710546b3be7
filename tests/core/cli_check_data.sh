#!/usr/bin/env bash
# Check data from the command line: one line per record and flag (ID;flag;fields;), the counts on
# standard error, --flags and --since-year, a filter, the exit status, and nothing changed.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"

"$CLI" new x.mdb >/dev/null 2>&1
"$CLI" exec x.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Abies alba')" >/dev/null
add() { # locality, latitude, longitude, country code, date, altitude
    "$CLI" exec x.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Genus],[Locality],[Latitude],[Longitude],[CountryCode],[Date],[Altitude],[Collector_Observer],[CollectionNumber]) VALUES ('Abies alba','Abies alba','Abies','$1',$2,$3,'$4','$5',$6,'A. Smith','$7')" >/dev/null
}
add berlin 52.52 13.405 DE 19990615 40 1
add paris 48.85 2.35 DE 19990230 35 2
add sea 30.5 -40.25 "" 17000101 -999 3
add unset 0 0 "" 19990615 9000 ""
dump() { "$CLI" query x.mdb "SELECT group_concat(quote([ID])||quote([Selection])||quote([Latitude])||quote([Date])||quote([Altitude]),'|') FROM [Collections]"; }
before=$(dump)

out=$("$CLI" check-data x.mdb 2>err.txt); status=$?
check "all flags: exit status" "0" "$status"
# A field text that holds ";" comes in double quotes, as in every export line.
check "all flags: the lines" \
'2;outside-country;"Latitude=48.85; Longitude=2.35; CountryCode=DE";
2;date-impossible;Date=19990230;
3;in-sea;"Latitude=30.5; Longitude=-40.25";
3;date-too-early;Date=17000101 (before 1750);
4;coordinates-missing;"Latitude=0; Longitude=0; Locality=unset";
4;altitude-implausible;Altitude=9000;
4;number-missing;CollectionNumber=;' "$out"
check "all flags: counts on standard error" \
    "in-sea: 1|outside-country: 1|date-too-early: 1|number-missing: 1|4 records checked, 3 flagged." \
    "$(grep -E '^(in-sea|outside-country|date-too-early|number-missing):|checked' err.txt | paste -sd'|')"

out=$("$CLI" check-data x.mdb --flags date-too-early,altitude-implausible --since-year 1600 2>err.txt); status=$?
check "chosen flags, an earlier year" "4;altitude-implausible;Altitude=9000;" "$out"
check "chosen flags: exit status" "0" "$status"
check "chosen flags: only their counts" "date-too-early: 0|altitude-implausible: 1|4 records checked, 1 flagged." \
    "$(paste -sd'|' err.txt)"

out=$("$CLI" check-data x.mdb --flags date-impossible --filter "[Locality]<>'paris'" 2>/dev/null); status=$?
check "a filter" "" "$out"
check "a filter: exit status" "0" "$status"

"$CLI" check-data x.mdb --filter "[ID]>99" >/dev/null 2>err.txt
check "an empty filter" "1|No record in filter!" "$?|$(cat err.txt)"
for bad in "--flags in-sea,nowhere" "--flags ," "--since-year 0" "--since-year 99999999999" "--since-year 17a0" \
           "--overwrite"; do
    # shellcheck disable=SC2086
    "$CLI" check-data x.mdb $bad >/dev/null 2>&1
    check "usage: $bad" "64" "$?"
done
"$CLI" check-data >/dev/null 2>&1
check "usage: no file" "64" "$?"
check "nothing changed" "$before" "$(dump)"

finish
