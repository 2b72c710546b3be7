#!/usr/bin/env bash
# Damaged Jet files under the convert command (cut, zeroed pages, flipped bytes): each is converted
# or refused within its time limit, never a crash or a hang, and the Jet file keeps its bytes. And
# the service tools, given a healthy Jet file, name it and the command that converts it.
set -uo pipefail
CLI=$1
FIXTURES=$2
[[ -f "$FIXTURES/v20100114.mdb" ]] || { echo "no Jet fixtures in $FIXTURES: skipped"; exit 0; }
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"

# --- the service tools on a Jet file
cp "$FIXTURES/v20100114.mdb" jet.mdb && chmod u+w jet.mdb
"$CLI" new ours.mdb >/dev/null 2>&1
said="'jet.mdb' is a database in the older Jet format; convert makes a database of it."
for command in "check jet.mdb" "update jet.mdb" "merge jet.mdb ours.mdb" "merge ours.mdb jet.mdb" \
               "add jet.mdb ours.mdb" "add ours.mdb jet.mdb"; do
    # shellcheck disable=SC2086
    err=$("$CLI" $command 2>&1 >/dev/null); rc=$?
    check "$command" "1 $said" "$rc $err"
done
check "the Jet file is untouched" "same" "$(cmp -s jet.mdb "$FIXTURES/v20100114.mdb" && echo same)"
check "no backups or logs made" "jet.mdb ours.mdb" "$(ls | tr '\n' ' ' | sed 's/ $//')"

# --- the limits are whole numbers in their range
for bad in "--time-limit 0" "--time-limit 86401" "--time-limit 1e3" "--time-limit 99999999999999999999" \
           "--time-limit ''" "--memory-limit 63" "--memory-limit 1048577" "--memory-limit 1.5"; do
    # shellcheck disable=SC2086
    eval "\"$CLI\" convert jet.mdb limited.mdb $bad" >/dev/null 2>&1; rc=$?
    check "convert $bad" "64 absent" "$rc $([[ -e limited.mdb ]] || echo absent)"
done
out=$("$CLI" convert jet.mdb limited.mdb --time-limit 30 --memory-limit 1024 2>&1); rc=$?
check "limits in range" "0 Done" "$rc $out"

# --- damaged copies
# The byte at offset in file, inverted.
flip() { # file offset
    local b
    b=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    printf "\\x$(printf %02x $((255 - b)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
zero() { # file first-page pages
    dd if=/dev/zero of="$1" bs=4096 seek="$2" count="$3" conv=notrunc status=none
}
# Converts a damaged copy; the verdict is "converted or refused" or what went wrong.
try() { # description file
    local verdict="converted or refused" rc err
    cp "$2" before.bin
    err=$(timeout -s KILL 120 "$CLI" convert "$2" out.mdb --time-limit 10 2>&1 >/dev/null); rc=$?
    case $rc in
    0) rm -f out.mdb ;;
    1) [[ -e out.mdb ]] && verdict="a file was left"
       # The reader's own warnings may come first; the last line is the refusal.
       [[ ${err##*$'\n'} == "The file could not be read as a Jet database: "* ]] || verdict="said: $err" ;;
    *) verdict="exit status $rc: $err" ;;
    esac
    cmp -s "$2" before.bin || verdict="the Jet file was changed"
    [[ -e out.mdb.part || -e out.mdb.part-journal ]] && verdict="an unfinished file was left"
    check "$1" "converted or refused" "$verdict"
    rm -f out.mdb* before.bin "$2"
}

small="$FIXTURES/v20100114.mdb"     # 52 pages
notes="$FIXTURES/extra_mynotes_20090805.mdb"
large="$FIXTURES/large_20000_20100114.mdb"
for bytes in 100 12295 40960 106496 137216 163840 212991; do
    head -c "$bytes" "$small" > cut.mdb; try "cut to $bytes bytes" cut.mdb
done
head -c 4190208 "$large" > cut.mdb; try "the large file cut to 1023 pages" cut.mdb
head -c 4190000 "$large" > cut.mdb; try "the large file cut in a page" cut.mdb
for range in "2 1" "3 1" "4 2" "10 1" "14 1" "20 1" "24 8" "30 1" "40 5" "50 2"; do
    cp "$small" zeroed.mdb && chmod u+w zeroed.mdb
    # shellcheck disable=SC2086
    zero zeroed.mdb $range; try "pages zeroed from ${range% *}, ${range#* }" zeroed.mdb
done
cp "$large" zeroed.mdb && chmod u+w zeroed.mdb && zero zeroed.mdb 100 50; try "large, 50 pages zeroed" zeroed.mdb
# Bytes the reader follows: counts, page numbers and row offsets of definitions and data pages.
for offset in 8237 8240 8242 8244 8253 8256 12288 12302 12304 16389 20485 41000 57344 57358 \
              98318 98320 131086 160000 200718; do
    cp "$small" flipped.mdb && chmod u+w flipped.mdb
    flip flipped.mdb "$offset"; try "byte $offset flipped" flipped.mdb
done
# Every definition and data page of the user's table, one byte flipped at a time in its header.
for page in 54 58; do
    for at in 2 4 5 8 12 13 14 15 16 20 45 47 51 55 59; do
        cp "$notes" flipped.mdb && chmod u+w flipped.mdb
        flip flipped.mdb $((page * 4096 + at)); try "MyNotes page $page byte $at flipped" flipped.mdb
    done
done

finish
