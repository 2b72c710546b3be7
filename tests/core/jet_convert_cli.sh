#!/usr/bin/env bash
# The convert command as a user (and the program, as its child) runs it on the Jet fixtures.
set -uo pipefail
CLI=$1
FIXTURES=$2
[[ -f "$FIXTURES/v20100114.mdb" ]] || { echo "no Jet fixtures in $FIXTURES: skipped"; exit 0; }
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"

# Into a new file: the result is one of our databases, the Jet file is not touched.
out=$("$CLI" convert "$FIXTURES/v20100114.mdb" new.mdb 2>&1); rc=$?
check "convert to a new file" "0 Done" "$rc $out"
check "the new file keeps the structure version of the Jet file" "20100114" "$("$CLI" identify new.mdb 2>/dev/null)"
check "integrity" "ok" "$(sqlite3 new.mdb 'PRAGMA integrity_check')"
check "foreign keys hold" "" "$(sqlite3 new.mdb 'PRAGMA foreign_key_check')"
check "records" "30;26;2;" "$("$CLI" query new.mdb 'SELECT (SELECT count(*) FROM Collections),(SELECT count(*) FROM WorkNames),(SELECT count(*) FROM Settings)')"
"$CLI" update new.mdb >/dev/null 2>&1; rc=$?
check "the converted file updates" "0 current" "$rc $("$CLI" identify new.mdb 2>/dev/null)"
check "every record has its own occurrence identifier" "30;30;" "$("$CLI" query new.mdb "SELECT count(DISTINCT [OccurrenceID]),sum([OccurrenceID] LIKE 'urn:uuid:*') FROM Collections")"
rm newBackup1.mdb # the update's backup copy
"$CLI" convert "$FIXTURES/v20100114.mdb" new.mdb >/dev/null 2>&1; rc=$?
check "an existing new file is refused" 1 "$rc"
out=$("$CLI" identify "$FIXTURES/v20100114.mdb" 2>/dev/null); rc=$?
check "identify points a Jet file to convert" "1 unknown" "$rc $out"

# Refusals leave nothing behind: not a Jet file, a damaged one, a wrong call.
for refused in "new.mdb" "$FIXTURES/damaged_truncated_v20100114.mdb" "$FIXTURES/no such file.mdb"; do
    "$CLI" convert "$refused" out.mdb >/dev/null 2>&1; rc=$?
    check "refused: $refused" "1 no file" "$rc $([[ -e out.mdb ]] && echo file || echo no file)"
done
err=$("$CLI" convert "$FIXTURES/damaged_truncated_v20100114.mdb" out.mdb 2>&1 >/dev/null)
check "a damaged file is named as unreadable" "yes" "$([[ $err == *"The file could not be read as a Jet database: "* ]] && echo yes || echo "$err")"
check "nothing left beside it" "new.mdb" "$(ls)"
"$CLI" convert >/dev/null 2>&1; check "convert without a file" 64 "$?"

# In place: the Jet file keeps its bytes under the next free backup name, the database takes its name.
cp "$FIXTURES/v20090817.mdb" plants.mdb && chmod u+w plants.mdb
echo "older backup" > plantsBackup1.mdb
out=$("$CLI" convert plants.mdb 2>/dev/null); rc=$?
check "convert in place" $'0 The Jet file was moved to plantsBackup2.mdb\n20090817' "$rc $out"
check "the Jet file is the backup" "same" "$(cmp -s plantsBackup2.mdb "$FIXTURES/v20090817.mdb" && echo same)"
check "the older backup stays" "older backup" "$(cat plantsBackup1.mdb)"
check "the path names the database" "20090817" "$("$CLI" identify plants.mdb 2>/dev/null)"

# A Jet file of another program is converted only under a new name; in place it stays as it is.
cp "$FIXTURES/id_nerivobase.mdb" foreign.mdb && chmod u+w foreign.mdb
err=$("$CLI" convert foreign.mdb 2>&1 >/dev/null); rc=$?
check "a foreign file is not converted in place" "1 yes" "$rc $([[ $err == *"is not a database of NerivoCollections"*"new name"* ]] && echo yes || echo "$err")"
check "the foreign file keeps its place and bytes" "same" "$(cmp -s foreign.mdb "$FIXTURES/id_nerivobase.mdb" && echo same)"
check "no backup of it" "absent" "$([[ -e foreignBackup1.mdb ]] || echo absent)"
out=$("$CLI" convert foreign.mdb foreign-new.mdb 2>&1); rc=$?
check "a foreign file converts under a new name" "0 Done" "$rc $out"
rm -f foreign.mdb foreign-new.mdb

# Progress for a parent process, and a child killed in the middle: the Jet file stays, no database appears.
cp "$FIXTURES/large_20000_20100114.mdb" large.mdb
coproc CHILD { exec "$CLI" convert large.mdb killed.mdb --report-progress 2>/dev/null; }
child=$CHILD_PID
read -r first <&"${CHILD[0]}"; read -r second <&"${CHILD[0]}"
kill -9 "$child"; wait "$child" 2>/dev/null
check "progress starts at nothing done" "progress 0 20437" "$first"
check "progress goes on" "progress" "${second%% *}"
check "the Jet file is untouched" "same" "$(cmp -s large.mdb "$FIXTURES/large_20000_20100114.mdb" && echo same)"
check "no database under the new name" "absent" "$([[ -e killed.mdb ]] || echo absent)"
check "the unfinished file has the name a parent removes" "killed.mdb.part" "$(ls killed.mdb* | sed 's/-journal$//' | sort -u)"

finish
