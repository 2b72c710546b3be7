#!/usr/bin/env bash
# The command-line tool as a user runs it: create, identify, query, change.
set -uo pipefail
CLI=$1
VERSION=$2 # the project's version as CMake has it
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"

out=$("$CLI" new x.mdb 2>&1); check "new prints Done" "Done" "$out"
out=$("$CLI" identify x.mdb 2>/dev/null); rc=$?
check "identify a new database" "current" "$out"; check "identify exit status" 0 "$rc"
check "integrity" "ok" "$(sqlite3 x.mdb 'PRAGMA integrity_check')"
check "foreign keys" "" "$(sqlite3 x.mdb 'PRAGMA foreign_key_check')"

# A second "new" on the same name replaces the file only when told to, and keeps it as its backup.
"$CLI" exec x.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('keep me')" >/dev/null
err=$("$CLI" new x.mdb 2>&1 >/dev/null); rc=$?
check "new without --yes leaves an existing file" 1 "$rc"
check "new without --yes says so, not the dialog" \
    "'x.mdb' exists and was left as it is. Give --yes to move it to its backup name and create a new database in its place." "$err"
check "nothing was moved" "keep me;" "$("$CLI" query x.mdb 'SELECT [Name] FROM [WorkNames]')"
out=$("$CLI" new x.mdb --yes 2>&1)
check "new --yes reports the move" $'The existing file was moved to xBackup1.mdb\nDone' "$out"
check "backup of the replaced file" "keep me;" "$("$CLI" query xBackup1.mdb 'SELECT [Name] FROM [WorkNames]')"
check "new file is empty" "0;" "$("$CLI" query x.mdb 'SELECT count(*) FROM [WorkNames]')"

# Another program that has the file open: nothing is moved, and no move is reported.
"$CLI" new z.mdb >/dev/null 2>&1
coproc OTHER { sqlite3 z.mdb; }
echo "SELECT count(*) FROM Settings;" >&"${OTHER[1]}"; read -r answer <&"${OTHER[0]}"
check "the other program reads the file" "2" "$answer"
out=$("$CLI" new z.mdb --yes 2>/dev/null); rc=$?
check "new on a file in use is refused" 1 "$rc"; check "new on a file in use reports no move" "" "$out"
check "the file in use stays, without a backup" "z.mdb" "$(ls z*)"
echo "INSERT INTO WorkNames(Name) VALUES ('other');" >&"${OTHER[1]}"
exec {OTHER[1]}>&-; wait "$OTHER_PID"
check "the other program's write landed" "other;" "$("$CLI" query z.mdb 'SELECT [Name] FROM [WorkNames]')"
check "integrity after the refusal" "ok" "$(sqlite3 z.mdb 'PRAGMA integrity_check')"

mkdir folder.mdb
"$CLI" new folder.mdb --yes >/dev/null 2>&1; rc=$?
check "new over a folder is refused" 1 "$rc"
check "the folder stays" "folder.mdb" "$(ls -d folder*)"

# A full disk (a file size limit here): the old file stays under its name, and no move is reported.
"$CLI" new y.mdb >/dev/null 2>&1
"$CLI" exec y.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('still here')" >/dev/null
out=$(trap '' XFSZ; ulimit -f 4; "$CLI" new y.mdb --yes 2>/dev/null); rc=$?
check "new on a full disk fails" 1 "$rc"
check "new on a full disk reports no move" "" "$out"
check "the old file is where it was" "still here;" "$("$CLI" query y.mdb 'SELECT [Name] FROM [WorkNames]')"
check "no backup, no half-made file" "y.mdb" "$(ls y*)"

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
for sql in "DELETE FROM [WorkNames]" "VACUUM INTO 'copy.mdb'"; do
    "$CLI" query x.mdb "$sql" >/dev/null 2>&1; rc=$?
    check "query refuses to write: $sql" 1 "$rc"
done
check "nothing was written" "4;" "$("$CLI" query x.mdb 'SELECT count(*) FROM [WorkNames]')"
check "no copy was made" "" "$(ls copy.mdb 2>/dev/null)"
"$CLI" identify missing.mdb >/dev/null 2>&1; rc=$?; check "identify a missing file" 1 "$rc"
"$CLI" query x.mdb >/dev/null 2>&1; rc=$?; check "usage error" 64 "$rc"
"$CLI" frobnicate >/dev/null 2>&1; rc=$?; check "unknown command" 64 "$rc"
"$CLI" exec --help | grep -q "number of records changed"; check "help per command" 0 $?

check "where: interval and value" "([Altitude]>=100 AND [Altitude]<=200) OR [Altitude]=350" \
    "$("$CLI" where Collections Altitude '100:200;350')"
check "where: apostrophes doubled, NOT" "NOT ([Locality] LIKE 'O''Brien*')" "$("$CLI" where Collections Locality "O'Brien*" --not)"
"$CLI" where Collections Altitude "1 OR 1=1" >/dev/null 2>&1; rc=$?; check "where: numbers are checked" 1 "$rc"
for crit in "Altitude 100:" "Altitude :200" "Locality a:" "Locality :b"; do
    out=$("$CLI" where Collections $crit 2>/dev/null); rc=$?
    check "where: empty bound in $crit" 1 "$rc"; check "where: no criterion for $crit" "" "$out"
done
err=$("$CLI" where Collections "" x 2>&1 >/dev/null); rc=$?
check "where: an empty field name" 1 "$rc"; check "where: an empty field name says so" "No field [] in Collections" "$err"
check "count with a filter" "1" "$("$CLI" count x.mdb WorkNames --filter "[Name] LIKE 'o*'")"
check "count all" "4" "$("$CLI" count x.mdb WorkNames)"

# For scripts: CSV with a header row and RFC 4180 quoting; the ";" output stays as it was.
"$CLI" new s.mdb >/dev/null 2>&1
for n in "semi;colon" 'say "hi"' $'two\nlines' "a,b"; do
    "$CLI" exec s.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('$n')" >/dev/null
done
check "csv: header and quoting" \
    $'Name,Selection\r\n"a,b",false\r\n"say ""hi""",false\r\nsemi;colon,false\r\n"two\nlines",false\r' \
    "$("$CLI" query s.mdb 'SELECT [Name],[Selection] FROM [WorkNames] ORDER BY [Name]' --csv)"
check "csv: --csv before the file" $'Name\r\n"a,b"\r' \
    "$("$CLI" query --csv s.mdb "SELECT [Name] FROM [WorkNames] WHERE [Name]='a,b'")"
check "csv: a header row with no records" $'n,"a,b"\r' \
    "$("$CLI" query s.mdb "SELECT 1 AS n, 2 AS [a,b] FROM [WorkNames] WHERE 0" --csv)"
check "values with ; as before" $'a,b;\nsay "hi";\nsemi;colon;\ntwo\nlines;' \
    "$("$CLI" query s.mdb 'SELECT [Name] FROM [WorkNames] ORDER BY [Name]')"
"$CLI" query s.mdb "SELECT 1" --csv --csv >/dev/null 2>&1; rc=$?; check "csv: given twice is a usage error" 64 "$rc"
"$CLI" query s.mdb "SELECT 1" --tsv >/dev/null 2>&1; rc=$?; check "query: an unknown flag is a usage error" 64 "$rc"

# Numbers in their shortest form that reads back as the same value, in both outputs.
"$CLI" exec s.mdb "INSERT INTO [Collections]([SpeciesName],[Latitude],[Longitude]) VALUES ('a,b', -1.2921, 36.8219)" >/dev/null
check "shortest doubles" "-1.2921;36.8219;" "$("$CLI" query s.mdb 'SELECT [Latitude],[Longitude] FROM [Collections]')"
check "shortest doubles in csv" $'Latitude,Longitude\r\n-1.2921,36.8219\r' \
    "$("$CLI" query s.mdb 'SELECT [Latitude],[Longitude] FROM [Collections]' --csv)"
check "computed doubles" "0.30000000000000004;2.5;100000000000000000000;" \
    "$("$CLI" query s.mdb 'SELECT 0.1 + 0.2, 5.0 / 2, 1e20')"

# Long work on a stderr that is no terminal (a script's log): no progress bar in it.
count="WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n<3000000) SELECT count(*) FROM c"
err=$("$CLI" query s.mdb "$count" 2>&1 >/dev/null); rc=$?
check "a long query on a pipe succeeds" 0 "$rc"; check "no progress on a pipe" "" "$err"
err=$("$CLI" exec s.mdb "UPDATE [WorkNames] SET [SelectionTemp] = ($count) > 0" 2>&1 >/dev/null); rc=$?
check "a long exec on a pipe succeeds" 0 "$rc"; check "no progress on a pipe for exec" "" "$err"

# Import of a semicolon-separated file: the count on stdout, a refused file changes nothing.
"$CLI" new imp.mdb >/dev/null 2>&1
printf 'Genus;Species name;Latitude\r\nAbies;Abies alba;47.5\r\nPicea;"Picea; abies";\r\n' > imp.csv
check "import: the count" "Done. 2 new records have been inserted." "$("$CLI" import imp.mdb imp.csv)"
check "import: work names made" "2" "$("$CLI" count imp.mdb WorkNames --filter "[Name] LIKE '*abies' OR [Name]='Abies alba'")"
printf 'Name\nAbies alba\nLarix\n' > names.csv
check "import: work names" "Done. 1 new record has been inserted." "$("$CLI" import imp.mdb names.csv --table WorkNames)"
printf 'Species name;Latitude\nA;1\nB;north\n' > bad.csv
err=$("$CLI" import imp.mdb bad.csv 2>&1 >/dev/null); rc=$?
check "import: a refused file exits 1" 1 "$rc"
check "import: the message names the line" 1 "$(grep -c 'Line 3 of the file' <<<"$err")"
check "import: a refused file changes nothing" "2" "$("$CLI" count imp.mdb Collections)"
"$CLI" import imp.mdb imp.csv --table Things >/dev/null 2>&1; rc=$?; check "import: an unknown table is a usage error" 64 "$rc"

out=$("$CLI" --help); rc=$?
check "--help exit status" 0 "$rc"; check "--help names --version" 1 "$(grep -c -- '--version' <<<"$out")"
out=$("$CLI" --version); rc=$?
check "--version" "nerivocollections-cli $VERSION" "$out"; check "--version exit status" 0 "$rc"

finish
