#!/usr/bin/env bash
# The checklist from the command line: load-checklist from a semicolon file (a stop-free reload
# replaces it), check-names over a filter with one line per work name, nothing changed until
# --accept, the accepted groups written and taken back by undo, and the exit statuses.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
# The checklist beside the settings lives in this scratch folder, never in the user's.
export XDG_CONFIG_HOME=$WORK/config HOME=$WORK

cat >names.csv <<'CSV'
taxonID;scientificName;scientificNameAuthorship;taxonRank;taxonomicStatus;acceptedNameUsageID;family;genus;specificEpithet;infraspecificEpithet
1;Abies alba;Mill.;species;accepted;;Pinaceae;Abies;alba;
2;Abies pectinata;(Lam.) DC.;species;synonym;1;Pinaceae;Abies;pectinata;
3;Prunella vulgaris;L.;species;accepted;;Lamiaceae;Prunella;vulgaris;
4;Brunellia comocladifolia;Bonpl.;species;accepted;;Brunelliaceae;Brunellia;comocladifolia;
5;Festuca ovina subsp. guestfalica;(Boenn. ex Rchb.) K.Richt.;subspecies;accepted;;Poaceae;Festuca;ovina;guestfalica
6;Grewia flava;DC.;species;accepted;;Malvaceae;Grewia;flava;
CSV

out=$("$CLI" load-checklist names.csv --checklist list.db 2>err.txt); status=$?
check "load: exit status" "0" "$status"
check "load: what it says" "6 names loaded into list.db." "$out"
"$CLI" load-checklist nothing.csv --checklist list.db >/dev/null 2>err.txt
check "load: a missing file" "1|There is no file nothing.csv." "$?|$(cat err.txt)"
"$CLI" load-checklist names.csv >/dev/null 2>&1
check "load: beside the settings by default" "yes" "$([[ -f $WORK/config/Kestrano/NerivoCollections-checklist.db ]] && echo yes)"

"$CLI" new x.mdb >/dev/null 2>&1
add() { # species name, locality
    "$CLI" exec x.mdb "INSERT OR IGNORE INTO [WorkNames]([Name]) VALUES ('$1')" >/dev/null
    "$CLI" exec x.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality]) VALUES ('$1','$1','$2')" >/dev/null
}
add "Abies pectinata" here
add "Abies pectinata" there
add "Abies albba" here
add "Brunella vulgaris" here
add "Brunella" here
add "Festuca ovina ssp. guestfalica" here
add "Leontopodium nivale" here
dump() { "$CLI" query x.mdb "SELECT group_concat(quote([ID])||quote([SpeciesName])||quote([Family])||quote([Proposal])||quote([Rationale]),'|') FROM [Collections]"; }
before=$(dump)

out=$("$CLI" check-names x.mdb --checklist list.db 2>err.txt); status=$?
check "check: exit status" "0" "$status"
check "check: one line per work name" \
'Abies albba;1;accepted;Abies alba Mill.;Pinaceae;near;90;1 letter differs;
Abies pectinata;2;synonym of Abies alba Mill.;Abies alba Mill.;Pinaceae;exact;100;;
Brunella;1;not found;;;none;;;
Brunella vulgaris;1;accepted;Prunella vulgaris L.;Lamiaceae;near;90;1 letter differs;
Festuca ovina ssp. guestfalica;1;accepted;Festuca ovina subsp. guestfalica (Boenn. ex Rchb.) K.Richt.;Poaceae;normalised;95;;
Leontopodium nivale;1;not found;;;none;;;' "$out"
check "check: the counts" "6 names checked against the checklist loaded on $(date -u +%F): 3 accepted, 1 synonym, 0 unresolved, 2 not found." "$(cat err.txt)"
check "check: nothing changed" "$before" "$(dump)"

out=$("$CLI" check-names x.mdb --checklist list.db --filter "[Locality]='there'" 2>/dev/null)
check "check: a filter" "Abies pectinata;1;synonym of Abies alba Mill.;Abies alba Mill.;Pinaceae;exact;100;;" "$out"
"$CLI" check-names x.mdb --checklist list.db --filter "[ID]>99" >/dev/null 2>err.txt
check "check: an empty filter" "1|No record in filter!" "$?|$(cat err.txt)"
"$CLI" check-names x.mdb --checklist none.db >/dev/null 2>err.txt
check "check: no checklist" "1|No checklist is loaded (none.db): load one first with \"Load checklist...\"." "$?|$(cat err.txt)"

"$CLI" check-names x.mdb --checklist list.db --accept exact-synonym --replace --family >/dev/null 2>err.txt
check "accept: exit status" "0" "$?"
check "accept: what it says" "Accept name proposals: 1 proposal written into 2 records." "$(tail -1 err.txt)"
check "accept: the records" \
"'Abies alba'|'Pinaceae'|'Abies alba Mill.'|'synonym of Abies alba Mill. in the checklist loaded on $(date -u +%F); exact match';" \
    "$("$CLI" query x.mdb "SELECT group_concat(DISTINCT quote([SpeciesName])||'|'||quote([Family])||'|'||quote([Proposal])||'|'||quote([Rationale])) FROM [Collections] WHERE [ID]<=2")"
check "accept: the rest unchanged" "'Abies albba';" "$("$CLI" query x.mdb "SELECT quote([SpeciesName]) FROM [Collections] WHERE [ID]=3")"
"$CLI" undo x.mdb >/dev/null 2>&1
check "undo takes the batch back" "$before" "$(dump)"

for bad in "--accept nearly" "--accept ," "--replace" "--family" "--overwrite"; do
    # shellcheck disable=SC2086
    "$CLI" check-names x.mdb --checklist list.db $bad >/dev/null 2>&1
    check "usage: $bad" "64" "$?"
done
"$CLI" check-names >/dev/null 2>&1
check "usage: no file" "64" "$?"
"$CLI" load-checklist >/dev/null 2>&1
check "usage: load without a file" "64" "$?"
check "nothing changed by the refusals" "$before" "$(dump)"

finish
