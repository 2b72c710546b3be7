#!/usr/bin/env bash
# The command-line tool as a user runs it: create, identify, query, change.
set -uo pipefail
CLI=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
failures=0
check() { # description, expected, actual
    if [[ "$2" != "$3" ]]; then
        echo "FAIL: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1))
    fi
}

out=$("$CLI" new x.mdb 2>&1); check "new prints Done" "Done" "$out"
out=$("$CLI" identify x.mdb 2>/dev/null); rc=$?
check "identify a new database" "current" "$out"; check "identify exit status" 0 "$rc"
check "integrity" "ok" "$(sqlite3 x.mdb 'PRAGMA integrity_check')"
check "foreign keys" "" "$(sqlite3 x.mdb 'PRAGMA foreign_key_check')"

# A second "new" on the same name keeps the old file as its backup.
"$CLI" exec x.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('keep me')" >/dev/null
"$CLI" new x.mdb >/dev/null 2>&1
check "backup of the replaced file" "keep me;" "$("$CLI" query xBackup1.mdb 'SELECT [Name] FROM [WorkNames]')"
check "new file is empty" "0;" "$("$CLI" query x.mdb 'SELECT count(*) FROM [WorkNames]')"

for n in Abrus ABRUS Acacia "O'Brien"; do
    "$CLI" exec x.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('${n//\'/\'\'}')" >/dev/null 2>&1 || true
done
check "names are unique without regard to case" "3;" "$("$CLI" query x.mdb 'SELECT count(*) FROM [WorkNames]')"
"$CLI" exec x.mdb "UPDATE [WorkNames] SET [Name]='ABRUS' WHERE [Name]='abrus'" >/dev/null
"$CLI" exec x.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('a*b')" >/dev/null
check "LIKE ignores case" "ABRUS;" "$("$CLI" query x.mdb "SELECT [Name] FROM [WorkNames] WHERE [Name] LIKE 'ab*'")"
check "[*] is a literal star" "a*b;" "$("$CLI" query x.mdb "SELECT [Name] FROM [WorkNames] WHERE [Name] LIKE '*[*]*'")"
check "booleans and WHERE 1" "4;" \
    "$("$CLI" query x.mdb "SELECT count(*) FROM [WorkNames] WHERE 1 AND [PicklistSpecies]=TRUE AND [Selection]=false")"
check "exec counts" "4" "$("$CLI" exec x.mdb "UPDATE [WorkNames] SET [SelectionTemp]=NOT [SelectionTemp]")"
check "values as text" "ABRUS;true;" \
    "$("$CLI" query x.mdb "SELECT [Name],[SelectionTemp] FROM [WorkNames] WHERE [Name]='abrus'")"

"$CLI" exec x.mdb "SELECT 1; DELETE FROM [WorkNames]" >/dev/null 2>&1; rc=$?
check "two statements are refused" 2 "$rc"
check "nothing was deleted" "4;" "$("$CLI" query x.mdb 'SELECT count(*) FROM [WorkNames]')"
err=$("$CLI" query x.mdb "SELECT [Nope] FROM [WorkNames]" 2>&1 >/dev/null); rc=$?
check "engine error exit" 2 "$rc"; check "engine error text" "no such column: Nope" "$err"
"$CLI" query x.mdb "DELETE FROM [WorkNames]" >/dev/null 2>&1; rc=$?
check "query opens read-only" 2 "$rc"
"$CLI" identify missing.mdb >/dev/null 2>&1; rc=$?; check "identify a missing file" 1 "$rc"
"$CLI" query x.mdb >/dev/null 2>&1; rc=$?; check "usage error" 64 "$rc"
"$CLI" frobnicate >/dev/null 2>&1; rc=$?; check "unknown command" 64 "$rc"
"$CLI" exec --help | grep -q "number of records changed"; check "help per command" 0 $?

check "where: interval and value" "([Altitude]>=100 AND [Altitude]<=200) OR [Altitude]=350" \
    "$("$CLI" where Collections Altitude '100:200;350')"
check "where: apostrophes doubled, NOT" "NOT ([Locality] LIKE 'O''Brien*')" "$("$CLI" where Collections Locality "O'Brien*" --not)"
"$CLI" where Collections Altitude "1 OR 1=1" >/dev/null 2>&1; rc=$?; check "where: numbers are checked" 1 "$rc"
"$CLI" where Collections Locality "a:" >/dev/null 2>&1; rc=$?; check "where: an empty bound is an error" 1 "$rc"
check "count with a filter" "1" "$("$CLI" count x.mdb WorkNames --filter "[Name] LIKE 'o*'")"
check "count all" "4" "$("$CLI" count x.mdb WorkNames)"

if ((failures)); then echo "$failures check(s) failed"; exit 1; fi
echo "all command-line checks passed"
