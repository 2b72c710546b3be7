#!/usr/bin/env bash
# Checks that includes run one way: every folder of src/core and src/gui includes only its own
# files and folders on lower floors, nothing but the engine room sees SQLite's own header, the
# core sees no Qt, and the command-line tool sees no window. Prints each include that breaks a
# rule and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# Floors from the ground up; folders on one floor do not include each other.
CORE_FLOORS=("lists geo" "port" "engine" "db" "history jet" "app" "checklist" "filter service batch" "checks"
             "views import edits labels" "darwincore" "namecheck")
# Files directly in src/gui (main.cpp, the Qt interaction port) stand above every floor.
GUI_FLOORS=("app dialogs" "views lists service")

failures=0
fail() {
    echo "$1"
    failures=$((failures + 1))
}

floor_of() { # floor_of NAME FLOOR...: the index of the floor that holds NAME, or -1
    local name=$1
    shift
    local i=0
    for floor in "$@"; do
        for f in $floor; do
            [[ $f == "$name" ]] && { echo "$i"; return; }
        done
        i=$((i + 1))
    done
    echo -1
}

check_tree() { # check_tree LAYER FLOOR...: the includes of src/LAYER/*/ against the floors
    local layer=$1
    shift
    local dir folder own target theirs
    for dir in src/"$layer"/*/; do
        folder=$(basename "$dir")
        own=$(floor_of "$folder" "$@")
        [[ $own -ge 0 ]] || { fail "src/$layer/$folder: a folder with no floor; give it one in $0"; continue; }
        while IFS=: read -r file line target; do
            [[ $target == "$folder" ]] && continue
            theirs=$(floor_of "$target" "$@")
            if [[ $theirs -lt 0 || $theirs -ge $own ]]; then
                fail "$file:$line: $layer/$folder includes $layer/$target, which is not below it"
            fi
        done < <(grep -rnoE "#include \"$layer/[a-z]+/" "$dir" --include=*.h --include=*.cpp |
                 sed -E "s|#include \"$layer/([a-z]+)/|\1|")
    done
}

check_tree core "${CORE_FLOORS[@]}"
check_tree gui "${GUI_FLOORS[@]}"

while IFS= read -r hit; do
    fail "$hit: only the engine room (src/core/engine) speaks to SQLite directly"
done < <(grep -rlE 'sqlite3|SQLITE_' src --include=*.h --include=*.cpp | grep -v '^src/core/engine/' || true)
while IFS= read -r hit; do
    fail "$hit: the engine room includes nothing of the program above it"
done < <(grep -rnE '#include "(core|gui|cli)/' src/core/engine 2>/dev/null | grep -v '#include "core/engine/' || true)
while IFS= read -r hit; do
    fail "$hit: the core includes no Qt"
done < <(grep -rnE '#include *[<"]Q' src/core || true)
while IFS= read -r hit; do
    fail "$hit: the core includes nothing of the rendering library"
done < <(grep -rnE '#include "render/' src/core || true)
# The rendering library draws on Qt Gui alone, so the command-line tool may link it.
while IFS= read -r hit; do
    fail "$hit: the rendering library includes no window code"
done < <(grep -rnE '#include *("(gui|cli)/|<(QtWidgets|QtPrintSupport|QWidget|QApplication|QDialog|QPrinter|QPrintPreview))' src/render || true)
while IFS= read -r hit; do
    fail "$hit: the command-line tool includes no window code"
done < <(grep -rnE '#include "gui/' src/cli || true)

if ((failures)); then
    echo "check-layers: $failures place(s) against the layers"
    exit 1
fi
echo "check-layers: every include runs down"
