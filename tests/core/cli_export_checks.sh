#!/usr/bin/env bash
# The Darwin Core archive with --check: the flags of the exported records in the problem list
# beside it, after the values left out; without --check the list is what it always was.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"

"$CLI" new d.mdb >/dev/null 2>&1
"$CLI" exec d.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Abies alba')" >/dev/null
add() { # locality, latitude, longitude, country code, date, altitude
    "$CLI" exec d.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Genus],[Locality],[Latitude],[Longitude],[CountryCode],[Date],[Altitude],[Collector_Observer],[CollectionNumber],[HerbarID],[OccurrenceID],[BasisOfRecord]) VALUES ('Abies alba','Abies alba','Abies','$1',$2,$3,'$4','$5',$6,'A. Smith','$1','H-$1','urn:$1','PreservedSpecimen')" >/dev/null
}
add berlin 52.52 13.405 DE 19990615 40
add sea 30.5 -40.25 "" 19990615 -999
add paris 48.85 2.35 FR 19990230 35
meta=(--institution WIND --collection H --title 'Herbarium' --publisher 'NBRI' --date 2026-03-01)
before=$("$CLI" query d.mdb "SELECT group_concat(quote([ID])||quote([Selection])||quote([Date]),'|') FROM [Collections]")

"$CLI" dwca d.mdb plain.zip "${meta[@]}" >summary.txt 2>err.txt; rc=$?
check "without --check: exit status" 0 "$rc"
check "without --check: the list as before" \
    $'ID\tterm\tvalue\treason\n3\teventDate\t19990230\tno such date' "$(cat plain_problems.txt)"
check "without --check: the summary" "1 record: eventDate left empty, see the list" "$(sed -n 3p summary.txt)"

"$CLI" dwca d.mdb checked.zip "${meta[@]}" --check >summary.txt 2>err.txt; rc=$?
check "--check: exit status" 0 "$rc"
check "--check: the flags after the values left out, by record" \
    $'ID\tterm\tvalue\n2\tin-sea\tLatitude=30.5; Longitude=-40.25\n3\teventDate\t19990230\n3\tdate-impossible\tDate=19990230' \
    "$(cut -f1-3 checked_problems.txt)"
check "--check: each flag's sentence as the reason" \
    "The co-ordinates lie in the sea, more than 2 km from any country's outline." \
    "$(grep -P '^2\t' checked_problems.txt | cut -f4)"
check "--check: the summary names the flags" \
    "1 record: eventDate left empty, see the list|1 record: flag in-sea, see the list|1 record: flag date-impossible, see the list" \
    "$(sed -n '3,5p' summary.txt | paste -sd'|')"
check "--check: the same archive" "$(unzip -p plain.zip occurrence.txt | md5sum)" "$(unzip -p checked.zip occurrence.txt | md5sum)"

"$CLI" dwca d.mdb some.zip "${meta[@]}" --check --filter "[Locality]<>'sea'" >/dev/null 2>&1
check "--check with a filter: only the exported records' flags" \
    $'3\teventDate\n3\tdate-impossible' "$(tail -n +2 some_problems.txt | cut -f1-2)"

"$CLI" dwca d.mdb none.zip "${meta[@]}" --check --filter "[ID]>99" >/dev/null 2>&1; rc=$?
check "--check over no record: the empty archive as without" 0 "$rc"
check "--check over no record: no list" "no" "$([[ -e none_problems.txt ]] && echo yes || echo no)"

"$CLI" dwca d.mdb bad.zip "${meta[@]}" --check=yes >/dev/null 2>&1
check "usage: --check takes no value" 64 "$?"
check "nothing changed" "$before" \
    "$("$CLI" query d.mdb "SELECT group_concat(quote([ID])||quote([Selection])||quote([Date]),'|') FROM [Collections]")"

finish
