#!/usr/bin/env bash
# Darwin Core from the command line: the archive's XML checked against the published schemas it
# names (offline, through the catalog beside them), and an aggregator's download read back.
set -uo pipefail
CLI=$1
FIXTURES=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"

"$CLI" new d.mdb >/dev/null 2>&1
"$CLI" exec d.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Acacia erioloba')" >/dev/null
"$CLI" exec d.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Date],[Latitude],[Longitude],[HerbarID])
    VALUES ('Acacia erioloba','Acacia erioloba','19340512',-22.5,17.25,'W1')" >/dev/null

"$CLI" dwca d.mdb out.zip >/dev/null 2>err.txt; rc=$?
check "an archive without its metadata is refused" 1 "$rc"

meta=(--institution WIND --collection 'H & B' --title 'Herbarium <highlands>' --publisher 'NBRI'
      --contact "O'Brien" --email h@example.org --licence cc-by --date 2026-03-01)
"$CLI" dwca d.mdb out.zip "${meta[@]}" --filter "[HerbarID]='W1'" >summary.txt 2>err.txt; rc=$?
check "the archive is written" 0 "$rc"
check "the summary" "Done. 1 record has been written to" "$(head -1 summary.txt)"
mkdir x && (cd x && unzip -q ../out.zip)
check "the archive's files" $'eml.xml\nmeta.xml\noccurrence.txt' "$(ls x)"
export XML_CATALOG_FILES="$FIXTURES/catalog.xml"
valid() { # file schema
    xmllint --nonet --noout --schema "$FIXTURES/$2" "$1" 2>xml.txt; local rc=$?
    [[ $rc == 0 ]] || cat xml.txt >&2
    return $rc
}
valid x/eml.xml eml.xsd; check "eml.xml keeps to the GBIF metadata profile 1.1" 0 "$?"
valid x/meta.xml tdwg_dwc_text.xsd; check "meta.xml keeps to the text guide's schema" 0 "$?"
check "escaped metadata" "    <title xml:lang=\"en\">Herbarium &lt;highlands&gt;</title>" "$(grep '<title' x/eml.xml)"
check "meta.xml declares the quoting" 1 "$(grep -c 'fieldsEnclosedBy="&quot;"' x/meta.xml)"

# A title kept as Latin-1 bytes by an older settings file is read as code page 1252.
latin=("${meta[@]}"); latin[5]=$'Flora of G\xf6ttingen \x96 \x80'
"$CLI" dwca d.mdb latin.zip "${latin[@]}" >/dev/null 2>err.txt; rc=$?
check "the archive with a Latin-1 title is written" 0 "$rc"
mkdir l && (cd l && unzip -q ../latin.zip)
valid l/eml.xml eml.xsd; check "its eml.xml keeps to the profile" 0 "$?"
check "its title" "    <title xml:lang=\"en\">Flora of Göttingen – €</title>" "$(grep '<title' l/eml.xml)"
bell=("${meta[@]}"); bell[5]=$'Bell\a'
"$CLI" dwca d.mdb bell.zip "${bell[@]}" >/dev/null 2>err.txt; rc=$?
check "a control character in the metadata is refused" "1 no archive" "$rc $([[ -e bell.zip ]] && echo archive || echo no archive)"
grep -q "U+0007" err.txt; check "the refusal names the character" 0 "$?"
for day in 2026-02-30 2026-12 14.12.2026; do
    "$CLI" dwca d.mdb day.zip "${meta[@]:0:14}" --date "$day" >/dev/null 2>err.txt; rc=$?
    check "a date of publication $day is refused" "1 no archive" "$rc $([[ -e day.zip ]] && echo archive || echo no archive)"
done
check "one record and the header" 2 "$(wc -l < x/occurrence.txt)"

"$CLI" new e.mdb >/dev/null 2>&1
"$CLI" import-dwc e.mdb out.zip --preview >/dev/null 2>preview.txt; rc=$?
grep -q "catalogNumber" preview.txt; check "the preview names the mapping" 0 "$?"
check "the preview alone writes nothing" "0:" "$rc:$("$CLI" list e.mdb --fields HerbarID --filter "[HerbarID]='W1'" 2>/dev/null | tail -n +3)"
"$CLI" import-dwc e.mdb out.zip >out.txt 2>err.txt; rc=$?
check "the archive imported" "0 Done. 1 new record has been inserted." "$rc $(cat out.txt)"
"$CLI" import-dwc e.mdb "$FIXTURES/aggregator_download.txt" >out.txt 2>err.txt; rc=$?
check "the aggregator's download imported" "0 Done. 9 new records have been inserted. 17 values of 7 terms \
without a field are kept in Notes. 2 dates could not be read and are kept in Notes. 12 further values (times and \
spans of dates, verbatim values, components that contradict the species name) are kept in Notes." "$rc $(cat out.txt)"
grep -q "^  gbifID  9 values$" err.txt; check "the preview counts the values of a term without a field" 0 "$?"
check "kept in Notes" "1" "$("$CLI" list e.mdb --fields HerbarID --filter "[Notes] LIKE '*gbifID: 4455667788*'" \
    2>/dev/null | tail -n +3 | wc -l)"

# No to the values without a field: the records come without them.
"$CLI" new f.mdb >/dev/null 2>&1
"$CLI" import-dwc f.mdb "$FIXTURES/aggregator_download.txt" --drop-unmapped >out.txt 2>err.txt; rc=$?
check "the download imported without what has no field" "0 Done. 9 new records have been inserted. 31 values \
that only Notes could keep were left out, as asked." "$rc $(cat out.txt)"
check "nothing kept in Notes" "0" "$("$CLI" list f.mdb --fields HerbarID --filter "[Notes] LIKE '*gbifID*'" \
    2>/dev/null | tail -n +3 | wc -l)"

# A row that cannot be an occurrence is named by the preview, which then fails.
printf 'scientificName\tlocality\nAcacia\tRehoboth\n\tWindhoek\n' >noname.txt
"$CLI" import-dwc f.mdb noname.txt --preview >/dev/null 2>err.txt; rc=$?
check "a refused preview exits 1" 1 "$rc"
grep -qF "Line 3 of the file." err.txt; check "the refused row is named" 0 "$?"
printf 'gbifID\tfamily\n1\tPoaceae\n' >refused.txt
"$CLI" import-dwc e.mdb refused.txt --preview >/dev/null 2>err.txt; rc=$?
check "the preview of a refused file exits 1" 1 "$rc"
"$CLI" import-dwc e.mdb x --preview >/dev/null 2>preview.txt; rc=$?
check "a folder is an archive too" "0 1" "$rc $(grep -c '^Line 2: ' preview.txt)"

# A million records stream through in far less memory than the file's size.
python3 - <<'EOF'
import zipfile
with zipfile.ZipFile("big.zip", "w", zipfile.ZIP_DEFLATED) as z:
    rows = ["scientificName\tlocality\trecordNumber"]
    rows += ["Acacia erioloba\tFarm %d near Rehoboth\t%d" % (i, i) for i in range(1000000)]
    z.writestr("occurrence.txt", "\n".join(rows) + "\n")
EOF
/usr/bin/time -f "%M" -o peak.txt "$CLI" import-dwc e.mdb big.zip --preview >/dev/null 2>preview.txt; rc=$?
check "a million records previewed" "0 1" "$rc $(grep -c '^Line 4: Species name = Acacia erioloba;' preview.txt)"
peak=$(tail -1 peak.txt)
((peak < 32 * 1024))
check "a million records read in less than 32 MB (${peak} kB)" 0 "$?"

"$CLI" import-dwc e.mdb >/dev/null 2>&1; rc=$?
check "a wrong call" 64 "$rc"

finish
