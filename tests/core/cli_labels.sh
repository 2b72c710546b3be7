#!/usr/bin/env bash
# Labels from the command line: the PDF of a template with its pages, texts and barcodes, the
# copies, the start place, a filter and a sort, a template file, refused templates and options,
# the exit status, and no file where nothing was written.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

"$CLI" new x.mdb >/dev/null 2>&1
"$CLI" exec x.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Rosa canina L.')" >/dev/null
add() { # locality, latitude, longitude, herbarium number, duplicates
    "$CLI" exec x.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Family],[Locality],[Latitude],[Longitude],[HerbarID],[Duplicates],[Collector_Observer],[CollectionNumber],[Date],[Altitude],[OccurrenceID]) VALUES ('Rosa canina L.','Rosa canina L.','Rosaceae','$1',$2,$3,'$4',$5,'J. Smith','$4','19990307',-999,'urn:uuid:$4')" >/dev/null
}
add "Mont Ventoux" 44.1739 5.2786 B101 2
add "Kap Arkona" 54.6797 13.4325 B102 1
add "Table Mountain" -33.9628 18.4098 B103 1
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
flat() { pdftotext -raw "$1" - | tr '\n\f' '  ' | tr -s ' '; }

out=$("$CLI" labels x.mdb --template herbarium-a4 --pdf a.pdf 2>err.txt); status=$?
check "one each: exit status" "0" "$status"
check "one each: what was written" "3 labels of 3 records on 1 page written to a.pdf." "$out"
check "one each: pages" "1" "$(pages a.pdf)"
text=$(flat a.pdf)
for want in "ROSACEAE" "Rosa canina L." "Mont Ventoux" "44°10′26″N 5°16′43″E (44.1739, 5.2786)" \
            "33°57′46″S 18°24′35″E (-33.9628, 18.4098)" "Leg. J. Smith B102" "7 March 1999"; do
    [[ $text == *"$want"* ]] || check "one each: the text holds $want" "found" "missing"
done
[[ $text == *" m "* || $text == *" m" ]] && check "no lone m for an unknown altitude" "none" "found"
mkdir png && pdftoppm -r 300 -png a.pdf png/p
check "one each: the barcodes" "B101|B102|B103" "$(zbarimg -q --raw -Sdisable -Scode128.enable png/*.png | sort | paste -sd'|')"

"$CLI" labels x.mdb --template herbarium-a4 --pdf d.pdf --duplicates >/dev/null 2>&1
check "per duplicate: pages" "1" "$(pages d.pdf)"
out=$("$CLI" labels x.mdb --template herbarium-a4 --pdf c.pdf --copies 3 --start 3 2>/dev/null)
check "three copies from place 3" "9 labels of 3 records on 3 pages written to c.pdf." "$out"
check "three copies from place 3: pages" "3" "$(pages c.pdf)"

out=$("$CLI" labels x.mdb --template determination --pdf f.pdf --filter "[Latitude]>0" --sort "[Locality]" 2>/dev/null)
check "a filter" "2 labels of 2 records on 1 page written to f.pdf." "$out"
order=$(flat f.pdf | grep -o "B10[0-9]" | paste -sd'|')
check "a filter in the sort order" "B102|B101" "$order"

"$CLI" labels x.mdb --template barcode --pdf q.pdf >/dev/null 2>&1
mkdir qr && pdftoppm -r 300 -png q.pdf qr/p
check "QR codes of the occurrence IDs" "urn:uuid:B101|urn:uuid:B102|urn:uuid:B103" \
    "$(zbarimg -q --raw -Sdisable -Sqrcode.enable qr/*.png | sort | paste -sd'|')"

cat > mine.json <<'JSON'
{"name": "Mine", "labels": {"width": 100, "height": 40, "rows": 6},
 "blocks": [{"width": 90, "height": 10, "parts": [{"field": "HerbarID", "prefix": "No. "}]}]}
JSON
out=$("$CLI" labels x.mdb --template ./mine.json --pdf m.pdf 2>/dev/null)
check "a template file" "3 labels of 3 records on 1 page written to m.pdf." "$out"
check "a template file: its text" "No. B101 No. B102 No. B103 " "$(flat m.pdf)"

printf '{"labels": {"width": 100, "height": 40},\n "blocks": [{"width": 90, "height": 10,\n "parts": ["Colector"]}]}' > bad.json
"$CLI" labels x.mdb --template bad.json --pdf bad.pdf >/dev/null 2>err.txt
check "a bad template: exit status" "1" "$?"
check "a bad template: line and reason" \
    "The template bad.json is refused. Line 3: the field \"Colector\" is not a field of a label." "$(cat err.txt)"
check "a bad template: no file" "no" "$([[ -e bad.pdf ]] && echo yes || echo no)"
printf '{"labels": {"width": 100,,}}' > broken.json
"$CLI" labels x.mdb --template broken.json --pdf bad.pdf >/dev/null 2>&1
check "invalid JSON: exit status" "1" "$?"
"$CLI" labels x.mdb --template nothing --pdf bad.pdf >/dev/null 2>&1
check "an unknown template" "1" "$?"

"$CLI" labels x.mdb --template herbarium-a4 --pdf e.pdf --filter "[ID]>99" >/dev/null 2>err.txt
check "an empty filter" "1|No record in filter!|no" "$?|$(cat err.txt)|$([[ -e e.pdf ]] && echo yes || echo no)"

for bad in "--copies 0" "--copies 1000" "--copies 4294967297" "--copies 2x" "--start 0" "--start 5" \
           "--copies 2 --duplicates" "--colour red"; do
    # shellcheck disable=SC2086
    "$CLI" labels x.mdb --template herbarium-a4 --pdf u.pdf $bad >/dev/null 2>&1
    check "usage: $bad" "64" "$?"
done
"$CLI" labels x.mdb --pdf u.pdf >/dev/null 2>&1
check "usage: no template" "64" "$?"
check "usage: no file written" "no" "$([[ -e u.pdf ]] && echo yes || echo no)"

finish
