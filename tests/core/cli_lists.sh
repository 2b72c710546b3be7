#!/usr/bin/env bash
# The list commands of the command-line tool as a user runs them.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"

"$CLI" new l.mdb >/dev/null 2>&1
"$CLI" exec l.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Abrus'),('Acacia')" >/dev/null
"$CLI" exec l.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality],[Altitude]) VALUES
    ('Abrus','Abrus','Farm \"Ost\"; Nähe Fluss',100),('Acacia','Acacia','Kuiseb',200),('Abrus','Abrus','Kuiseb',300)" >/dev/null

check "list with frequencies" $';;\nSpecies name;Frequency;\nAbrus;2;\nAcacia;1;' \
    "$("$CLI" list l.mdb --fields 'Species name' --frequency)"
check "list distinct of a filter" $';;\nLocality;Species name;\nKuiseb;Abrus;\nKuiseb;Acacia;' \
    "$("$CLI" list l.mdb --fields Locality,SpeciesName --distinct --filter '[Altitude]>=200')"
"$CLI" list l.mdb --fields Locality,Altitude --out out.txt; rc=$?
check "list into a file" 0 "$rc"
check "the file: quotes doubled inside a quoted value, UTF-8, \\n line ends" \
    $';;\nLocality;Altitude;\n"Farm ""Ost""; Nähe Fluss";100;\nKuiseb;200;\nKuiseb;300;\n.' "$(cat out.txt; echo .)"
check "work names when all fields are theirs" $';\nName;\nAbrus;\nAcacia;' "$("$CLI" list l.mdb --fields Name)"

err=$("$CLI" list l.mdb --fields Colour 2>&1 >/dev/null); rc=$?
check "an unknown field is refused" 1 "$rc"
err=$("$CLI" list l.mdb --fields Genus --filter '[Altitude]<0' --out none.txt 2>&1); rc=$?
check "no record: refused" 1 "$rc"; check "no record: said" "Error 397540: No record" "$err"
check "no record: no file left" "" "$(ls none.txt 2>/dev/null)"
"$CLI" list l.mdb --frequency >/dev/null 2>&1; rc=$?; check "list without fields is a usage error" 64 "$rc"
"$CLI" list l.mdb --fields Genus --filter '[Nothing]=1' >/dev/null 2>&1; rc=$?
check "a filter the engine refuses" 2 "$rc"

printf 'Abrus\nBauhinia\nacacia\nCassia;Dalbergia\n' > entries.txt
check "missing entries" $';\nFollowing entries are not found:;\nBauhinia;\nCassia;\nDalbergia;\nThere are 3 entries;' \
    "$("$CLI" missing l.mdb --field 'Species name' --entries entries.txt)"
check "missing entries of a filter" $';\nFollowing entries are not found:;\nAcacia;\nThere is 1 entry;' \
    "$(printf 'Abrus\nAcacia\n' > two.txt; "$CLI" missing l.mdb --field SpeciesName --entries two.txt --filter "[Locality]<>'Kuiseb'")"
check "no missing entry" $';\nFollowing entries are not found:;\nThere is no entry;' \
    "$(printf '300\n100\n' > n.txt; "$CLI" missing l.mdb --field Altitude --entries n.txt)"
printf 'Abrus\n100:200\n' > range.txt
err=$("$CLI" missing l.mdb --field Altitude --entries range.txt 2>&1 >/dev/null); rc=$?
check "a range is refused" 1 "$rc"
check "the range message names it" "100:200" "$(tail -n 1 <<<"$err")"
"$CLI" missing l.mdb --field Altitude >/dev/null 2>&1; rc=$?; check "missing without entries is a usage error" 64 "$rc"

finish
