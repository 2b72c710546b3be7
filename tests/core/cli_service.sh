#!/usr/bin/env bash
# The service tools of the command-line tool: check, update, merge, add.
set -uo pipefail
CLI=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
sound() { # file: SQLite's own checks pass
    check "$1 integrity" "ok" "$(sqlite3 "$1" 'PRAGMA integrity_check')"
    check "$1 foreign keys" "" "$(sqlite3 "$1" 'PRAGMA foreign_key_check')"
}

"$CLI" new g.mdb >/dev/null 2>&1
"$CLI" new s.mdb >/dev/null 2>&1
"$CLI" exec s.mdb "INSERT INTO [WorkNames]([Name]) VALUES ('Abies alba')" >/dev/null
"$CLI" exec s.mdb "INSERT INTO [Collections]([SpeciesName],[SpNameOriginal],[Locality]) VALUES ('Abies alba','x','O''Hara')" >/dev/null

err=$("$CLI" check g.mdb 2>&1 >/dev/null); rc=$?
check "check of a current database" 0 "$rc"
check "check names its log" "No deviations found: the structure is as it should be. The log is in: g.mdb_diag.txt" "$err"
check "the log holds only the header" $'PREVIEW OF THE DATABASE STRUCTURE\nFILE: g.mdb' "$(cat g.mdb_diag.txt)"
"$CLI" check g.mdb --log elsewhere.txt 2>/dev/null; rc=$?
check "check --log" "0 PREVIEW OF THE DATABASE STRUCTURE" "$rc $(head -1 elsewhere.txt)"

cp g.mdb o.mdb
"$CLI" exec o.mdb "UPDATE [Settings] SET [Content]='20090817' WHERE [Kind]='DBSTRUCTURE'" >/dev/null
err=$("$CLI" check o.mdb 2>&1 >/dev/null); rc=$?; err=$(tail -3 <<<"$err")
check "check refuses an older database" 1 "$rc"
check "and says why" $'The database is of an older version.\nVersion: 20090817\nPlease update its structure first.' "$err"
err=$("$CLI" update o.mdb 2>&1 >/dev/null); rc=$?
check "update of an older database" 0 "$rc"
check "update tells each step" $'..a backup file is being created..\n..update from 20090817 to 20100114..\n..update from 20100114 to 20270101..\nStructure updated from version 20090817 to 20270101:\no.mdb\nThe backup copy: oBackup1.mdb' "$err"
check "updated" "current" "$("$CLI" identify o.mdb 2>/dev/null)"
check "backup made" "oBackup1.mdb" "$(ls oBackup*)"
err=$("$CLI" update g.mdb 2>&1 >/dev/null); rc=$?
check "update of a current database is refused" "1 The database is up-to-date!" "$rc $err"

before=$(md5sum < s.mdb)
out=$("$CLI" merge s.mdb g.mdb --collections-by-id 2>/dev/null); rc=$?
check "merge by ID" 0 "$rc"
check "merge reports" $'appended 1\nfilled 0\nparked 0 in DBQuestion.mdb' "$out"
check "merge leaves the source alone" "$before" "$(md5sum < s.mdb)"
check "merged record" "Abies alba;O'Hara;" "$("$CLI" query g.mdb 'SELECT [SpeciesName],[Locality] FROM [Collections]')"
sound g.mdb
out=$("$CLI" add s.mdb g.mdb 2>/dev/null); rc=$?
check "add" "0 added 1" "$rc $out"
check "added" "2;" "$("$CLI" query g.mdb 'SELECT count(*) FROM [Collections]')"
check "add leaves the source alone" "$before" "$(md5sum < s.mdb)"
sound g.mdb
"$CLI" add s.mdb g.mdb extra >/dev/null 2>&1; rc=$?; check "add with a third file is a usage error" 64 "$rc"
"$CLI" merge s.mdb >/dev/null 2>&1; rc=$?; check "merge of one file is a usage error" 64 "$rc"
"$CLI" add s.mdb s.mdb >/dev/null 2>&1; rc=$?; check "add onto itself is refused" 1 "$rc"

finish
