#!/usr/bin/env bash
# Species names and field-wide edits from the command line where they meet what they cannot write:
# a stop part-way, a species name that is no work name, counts of one.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
q() { "$CLI" query x.mdb "$1" | paste -sd'|'; }
long=$(printf 'x%.0s' {1..51})

"$CLI" new x.mdb >/dev/null 2>&1
"$CLI" exec x.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Acacia erioloba'),('Acacia $long'),('Boscia albitrunca')" >/dev/null
"$CLI" exec x.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal]) VALUES
    ('Acacia erioloba','x'),('Acacia $long','x'),('Boscia albitrunca','x')" >/dev/null

# A component too long for its field stops split-all: no "Done", the stop and what was kept on
# stderr, a failed exit status, and the record before it written.
out=$("$CLI" split-all x.mdb 2>err.txt); rc=$?
check "split-all stopped: nothing on stdout" "" "$out"
check "split-all stopped: exit status" 2 "$rc"
check "split-all stopped: where and what was kept" \
    "Stopped at the record with ID 2: it and the records after it were left as they were.
1 record changed before it has been kept." "$(tail -2 err.txt)"
check "split-all stopped: written before, not after" "erioloba;|;|;" "$(q "SELECT IFNULL([Epithet],'') FROM [Collections] ORDER BY [ID]")"

# A species name that is no work name is named.
"$CLI" set-field x.mdb SpeciesName "Welwitschia mirabilis" --filter "[ID]=1" >/dev/null 2>err.txt; rc=$?
check "set-field to a name that is no work name: exit status" 1 "$rc"
check "set-field to a name that is no work name: the message" \
    'The species name "Welwitschia mirabilis" of the record with ID 1 is not a work name.
Add it to the work names first; nothing was changed.' "$(cat err.txt)"

# One record is "1 record".
out=$("$CLI" split-all x.mdb --filter "[ID]=3")
check "split-all counts one record" $'Done,\n1 record has been changed.' "$out"

finish
