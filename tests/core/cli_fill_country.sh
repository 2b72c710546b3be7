#!/usr/bin/env bash
# The country of a point and Fill country from co-ordinates from the command line: the question
# answered by --yes, only empty fields filled, the counts, undo.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
q() { "$CLI" query x.mdb "$1"; }
run() { # description, expected stdout, expected exit status, then the command's arguments
    local what=$1 out=$2 rc=$3; shift 3
    local got; got=$("$CLI" "$@" 2>/dev/null); local status=$?
    check "$what: output" "$out" "$got"; check "$what: exit status" "$rc" "$status"
}

run "Berlin" "DE;Germany;" 0 country-at 52.52 13.405
run "Lima" "PE;Peru;" 0 country-at -12.046 -77.043
run "Maseru, in a hole of South Africa" "LS;Lesotho;" 0 country-at -29.31 27.48
run "mid-Atlantic" "" 1 country-at 30 -40
run "beyond the pole" "" 1 country-at 95 10
run "a decimal comma" "" 64 country-at 52,52 13,405
run "one co-ordinate" "" 64 country-at 52.52

"$CLI" new x.mdb >/dev/null 2>&1
"$CLI" exec x.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Acacia')" >/dev/null
add() { # locality, latitude, longitude, country code, country
    "$CLI" exec x.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality],[Latitude],[Longitude],[CountryCode],[Country]) VALUES ('Acacia','Acacia','$1',$2,$3,$4,$5)" >/dev/null
}
add berlin 52.52 13.405 NULL NULL
add lima -12.046 -77.043 "'PE'" NULL
add paris 48.85 2.35 "'DE'" NULL
add unset 0 0 NULL NULL
add sea 30 -40 NULL NULL
add oslo 59.91 10.75 "'NO'" "'Norge'"
countries() { q "SELECT group_concat(IFNULL([CountryCode],'-')||':'||IFNULL([Country],'-'),'|') FROM [Collections]"; }
before=$(countries)

got=$("$CLI" fill-country x.mdb 2>&1 >/dev/null); status=$?
check "without --yes: nothing changed" "$before" "$(countries)"
check "without --yes: exit status" "1" "$status"
check "without --yes: the question and how to answer it" \
    "Fill the empty country fields of 6 records of the filter?|To answer yes, run the command again with --yes." \
    "$(echo "$got" | grep -E '^Fill the|To answer yes' | sed 's/^Nothing was changed. //' | paste -sd'|')"

run "a filter" "Filled 1 record." 0 fill-country x.mdb --filter "[Locality]='berlin'" --yes
run "the rest" \
    "Filled 1 record; 1 in the sea, 1 without co-ordinates and 1 whose country code is not that of their co-ordinates were left; 2 records had a country already." \
    0 fill-country x.mdb --yes
check "only empty fields filled" "DE:Germany|PE:Peru|DE:-|-:-|-:-|NO:Norge;" "$(countries)"
run "undo" "Undone: Fill country from co-ordinates (1 record)" 0 undo x.mdb
run "undo the first" "Undone: Fill country from co-ordinates (1 record)" 0 undo x.mdb
check "undo sets the fields back" "$before" "$(countries)"
run "an empty filter" "" 1 fill-country x.mdb --filter "[ID]>99" --yes
run "no file" "" 64 fill-country --yes
run "an unknown option" "" 64 fill-country x.mdb --overwrite

finish
