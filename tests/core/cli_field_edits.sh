#!/usr/bin/env bash
# The field-wide edits from the command line: counts on stdout, refusals and exit codes.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
q() { "$CLI" query x.mdb "$1"; }

"$CLI" new x.mdb >/dev/null 2>&1
"$CLI" exec x.mdb "INSERT INTO [WorkNames]([Name]) VALUES (' Abrus '),('Acacia')" >/dev/null
for loc in " Namib " "b" "outside"; do
    "$CLI" exec x.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality],[Altitude],[Latitude],[Date])
                       VALUES ('Acacia','Acacia','$loc',7,2.5,'5.6.99')" >/dev/null
done
inside="--filter [ID]<3"

# Each case: description, expected stdout, expected exit status, then the command's arguments.
run() {
    local what=$1 out=$2 rc=$3; shift 3
    local got; got=$("$CLI" "$@" 2>/dev/null); local status=$?
    check "$what: output" "$out" "$got"; check "$what: exit status" "$rc" "$status"
}
run "set-field appends with a separator" 2 0 set-field x.mdb Notes "seen" --append space $inside
run "set-field refuses a value out of range" "" 1 set-field x.mdb Altitude -1000 $inside
run "set-field knows its separators only" "" 64 set-field x.mdb Notes a --append "(" $inside
run "set-field without a value" "" 64 set-field x.mdb Notes
run "copy-field writes a number as text" 2 0 copy-field x.mdb Latitude HerbarID $inside
run "copy-field refuses text into a boolean" "" 1 copy-field x.mdb Locality Selection $inside
run "calculate rounds halves away from zero" 2 0 calculate x.mdb Altitude / 2 $inside
run "calculate refuses a result out of range" "" 1 calculate x.mdb Latitude x 100 $inside
run "calculate knows four operations" "" 64 calculate x.mdb Altitude % 2
run "trim counts the changed records" 1 0 trim x.mdb Locality $inside
run "trim on work names" 1 0 trim x.mdb Name --table WorkNames
run "change-case lower, first upper" 1 0 change-case x.mdb Locality --lower --first-upper $inside
run "change-case upper and first upper" "" 64 change-case x.mdb Locality --upper --first-upper
run "standardise-dates with a backup" 2 0 standardise-dates x.mdb --backup $inside
run "an unknown field" "" 1 trim x.mdb Altitude

check "values inside the filter" \
    "Namib;seen;2.5;4;19990605;
B;seen;2.5;4;19990605;" \
    "$(q 'SELECT [Locality],[Notes],[HerbarID],[Altitude],[Date] FROM [Collections] WHERE [ID]<3')"
check "the record outside the filter" "outside;;;7;5.6.99;2.5;" \
    "$(q 'SELECT [Locality],[Notes],[HerbarID],[Altitude],[Date],[Latitude] FROM [Collections] WHERE [ID]=3')"
check "the work name, trimmed and carried into its records" "Abrus;" "$(q "SELECT [Name] FROM [WorkNames] WHERE [Name] LIKE 'Abrus'")"
check "the backup holds the dates before" "5.6.99;" "$("$CLI" query xBackup1.mdb 'SELECT [Date] FROM [Collections] WHERE [ID]=1')"
check "integrity" "ok" "$(sqlite3 x.mdb 'PRAGMA integrity_check')"
check "foreign keys" "" "$(sqlite3 x.mdb 'PRAGMA foreign_key_check')"

finish
