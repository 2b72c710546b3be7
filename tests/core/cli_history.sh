#!/usr/bin/env bash
# The history from the command line: history lists, undo and redo flip the latest command.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
q() { "$CLI" query x.mdb "$1"; }
run() { # description, expected stdout, expected exit status, then the command's arguments
    local what=$1 out=$2 rc=$3; shift 3
    local got; got=$("$CLI" "$@" 2>/dev/null); local status=$?
    check "$what: output" "$out" "$got"; check "$what: exit status" "$rc" "$status"
}

"$CLI" new x.mdb >/dev/null 2>&1
"$CLI" exec x.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Acacia')" >/dev/null
for loc in a b c; do
    "$CLI" exec x.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality]) VALUES ('Acacia','Acacia','$loc')" >/dev/null
done
before=$(q "SELECT group_concat([Locality]) FROM [Collections]")

run "undo without history" "" 1 undo x.mdb
run "history without one" "" 0 history x.mdb
check "history without one says so" "The history of this database is empty." "$("$CLI" history x.mdb 2>&1 >/dev/null)"
"$CLI" set-field x.mdb Locality New --filter "[ID]<3" >/dev/null 2>&1
after=$(q "SELECT group_concat([Locality]) FROM [Collections]")
check "the command ran" "New,New,c;" "$after"
got=$("$CLI" history x.mdb | cut -f1,2,4,5,6)
check "history lists the command" "$(printf '1\tdone\tSet field entries\t2\t[ID]<3')" "$got"
run "undo" "Undone: Set field entries (2 records)" 0 undo x.mdb
check "undo puts back the values" "$before" "$(q "SELECT group_concat([Locality]) FROM [Collections]")"
run "redo" "Redone: Set field entries (2 records)" 0 redo x.mdb
check "redo sets them again" "$after" "$(q "SELECT group_concat([Locality]) FROM [Collections]")"
"$CLI" exec x.mdb "UPDATE [Collections] SET [Locality]='hand' WHERE [ID]=1" >/dev/null
run "undo over a later edit needs --yes" "" 1 undo x.mdb
run "undo over a later edit" "Undone: Set field entries (2 records)" 0 undo x.mdb --yes
check "the later edit is set back too" "$before" "$(q "SELECT group_concat([Locality]) FROM [Collections]")"
run "undo with a wrong call" "" 64 undo
run "clear-history" "" 0 clear-history x.mdb
run "redo after clearing" "" 1 redo x.mdb

finish
