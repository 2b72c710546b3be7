#!/usr/bin/env bash
# Species names and grid references from the command line: the conversions, and the
# batch commands on a database with a filter.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
status() { "$@" >/dev/null 2>&1; echo $?; }

check "split a name" "Fabaceae;Acacia;erioloba;;;cf;;" "$("$CLI" split-name 'cf Acacia erioloba E.Mey.')"
check "a one-word name is refused" 1 "$(status "$CLI" split-name Acacia)"
check "a one-word name still gives genus and family" "Fabaceae;Acacia;;;;;;" "$("$CLI" split-name Acacia 2>/dev/null)"
check "build a name" "Abrus ssp. alba" "$("$CLI" build-name Abrus '' alba)"
check "build with markers" "cf. Acacia cf. erioloba" "$("$CLI" build-name Acacia erioloba --cf-genus --cf-epithet)"
check "family" "Ceasalpiniaceae" "$("$CLI" family Senna)"
check "unknown family" 1 "$(status "$CLI" family Abrus)"
check "QDGC reference" "E017S22CA" "$("$CLI" grid-ref -22.6 17.2)"
check "tree-atlas reference" "0517AA" "$("$CLI" grid-ref -5.2 17.2 --tree-atlas)"
check "whole degrees" "W000N00" "$("$CLI" grid-ref 0.3 -0.2 --letters 0)"
check "tree-atlas north of the equator" 1 "$(status "$CLI" grid-ref 1 17 --tree-atlas)"
check "letters out of range" 64 "$(status "$CLI" grid-ref -1 1 --letters 6)"
check "letters beyond int" 64 "$(status "$CLI" grid-ref -1 1 --letters 99999999999)"
check "not a number" 64 "$(status "$CLI" grid-ref x 1)"
check "centre" "-22.625;17.125;" "$("$CLI" grid-point 2217CA)"
check "corner" "-22.5;17;" "$("$CLI" grid-point e017s22ca --corner)"
check "degree 0" "-0.75;0.75;" "$("$CLI" grid-point E000S00D)"
check "not a reference" 1 "$(status "$CLI" grid-point 517CA)"

"$CLI" new c.mdb >/dev/null 2>&1
"$CLI" exec c.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Abrus precatorius ssp. africanus'),('Acacia'),('O''Brien x var. y')" >/dev/null
"$CLI" exec c.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality],[Latitude],[Longitude]) VALUES
    ('Abrus precatorius ssp. africanus','x','in',-22.6,17.2),('Acacia','x','in',-22.6,17.2),
    ('O''Brien x var. y','x','in',1.5,17.2),('Abrus precatorius ssp. africanus','x','out',-1,1)" >/dev/null
out=$("$CLI" split-all c.mdb --filter "[Locality]='in'")
check "split-all counts" $'Done,\n2 records have been changed.\n1 record was left unchanged: their species names could not be split.' "$out"
check "split-all keeps outside the filter" "Abrus;precatorius; ;" "$("$CLI" query c.mdb "SELECT [Genus],[Epithet] FROM [Collections] WHERE [Locality]='in' AND [ID]=1") $("$CLI" query c.mdb "SELECT IFNULL([Genus],'') FROM [Collections] WHERE [Locality]='out'")"
out=$("$CLI" grid-refs c.mdb --filter "[Locality]='in'" --tree-atlas --letters 1)
check "grid-refs counts" $'Done,\n2 records have been changed.\n1 record was left unchanged: no latitude or longitude (0/0 is taken as not set), or outside the globe or the range of the tree-atlas notation.' "$out"
check "grid-refs wrote" "2217C;|2217C;|;|;" "$("$CLI" query c.mdb "SELECT IFNULL([GridRef],'') FROM [Collections] ORDER BY [ID]" | paste -sd'|')"
out=$("$CLI" coordinates c.mdb --corner --backup)
check "coordinates counts and backup" $'Backup: cBackup1.mdb\nDone,\n2 records have been changed.\n2 records were left unchanged: their grid references are empty, cannot be read or name the cell of co-ordinates not set (0/0).' "$out"
check "coordinates wrote the corner, kept the rest" "-22.5;17;|-22.5;17;|1.5;17.2;|-1;1;" "$("$CLI" query c.mdb "SELECT [Latitude],[Longitude] FROM [Collections] ORDER BY [ID]" | paste -sd'|')"
out=$("$CLI" lift c.mdb --filter "[Locality]='in'")
check "lift counts" $'Done,\n2 records have been changed.' "$out"
check "lift names" "Abrus precatorius;|Acacia;|O'Brien x;|Abrus precatorius ssp. africanus;" "$("$CLI" query c.mdb "SELECT [SpeciesName] FROM [Collections] ORDER BY [ID]" | paste -sd'|')"
check "lift adds work names" "2;" "$("$CLI" query c.mdb "SELECT count(*) FROM [WorkNames] WHERE [Name] IN ('Abrus precatorius','O''Brien x')")"
check "integrity" "ok" "$(sqlite3 c.mdb 'PRAGMA integrity_check')"
check "foreign keys" "" "$(sqlite3 c.mdb 'PRAGMA foreign_key_check')"
check "empty filter" 1 "$(status "$CLI" split-all c.mdb --filter '[ID]>100')"
check "wrong call" 64 "$(status "$CLI" lift c.mdb extra)"
check "bad filter is an engine error" 2 "$(status "$CLI" split-all c.mdb --filter '[NoSuchField]=1')"

finish
