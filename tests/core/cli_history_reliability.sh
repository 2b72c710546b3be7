#!/usr/bin/env bash
# The history from the command line when an undo needs an answer, and when the companion is damaged.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
q() { "$CLI" query x.mdb "$1"; }
localities() { q "SELECT group_concat([Locality]) FROM [Collections]"; }

"$CLI" new x.mdb >/dev/null 2>&1
"$CLI" exec x.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Acacia')" >/dev/null
for loc in a b c; do
    "$CLI" exec x.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality]) VALUES ('Acacia','Acacia','$loc')" >/dev/null
done
before=$(localities)

# An undo over later edits without --yes: the question is printed, and how to answer it.
"$CLI" set-field x.mdb Locality New >/dev/null 2>&1
"$CLI" exec x.mdb "UPDATE [Collections] SET [Locality]='hand' WHERE [ID]=1" >/dev/null
edited=$(localities)
err=$("$CLI" undo x.mdb 2>&1 >/dev/null); status=$?
check "undo over a later edit: exit status" 1 "$status"
check "undo over a later edit: the question and its answer" \
    "$(printf '%s\n' '1 of the records of "Set field entries" has been changed since.' \
        'Undo sets them back too, and their later changes are lost.' '' 'Do you want to go on?' \
        'Nothing was changed. To answer yes, run the command again with --yes.')" "$err"
check "undo over a later edit: nothing changed" "$edited" "$(localities)"
out=$("$CLI" undo x.mdb --yes 2>/dev/null); status=$?
check "undo --yes" "Undone: Set field entries (3 records)|0" "$out|$status"
check "undo --yes sets back" "$before" "$(localities)"

# A damaged companion: undo says so and never "Undone"; clear-history and the next command work.
"$CLI" set-field x.mdb Locality Damaged >/dev/null 2>&1
head -c 3000 /dev/urandom > x.mdb-history
out=$("$CLI" undo x.mdb 2>err.txt); status=$?
check "undo of a damaged history: no success" "|1" "$out|$status"
check "undo of a damaged history: what happened" \
    "The history of this database was damaged and could not be read. It has been set aside as:" \
    "$(head -n 1 err.txt)"
check "undo of a damaged history: set aside" "yes" "$([[ -f x.mdb-history.damaged ]] && echo yes)"
rm -f x.mdb-history
mkdir x.mdb-history
"$CLI" clear-history x.mdb >/dev/null 2>&1
check "clear-history of a damaged history" "0" "$?"
out=$("$CLI" set-field x.mdb Locality After 2>/dev/null); status=$?
check "a command after the damage" "0" "$status"
out=$("$CLI" undo x.mdb 2>/dev/null); status=$?
check "its undo" "Undone: Set field entries (3 records)|0" "$out|$status"
check "its undo sets back" "Damaged,Damaged,Damaged;" "$(localities)"

finish
