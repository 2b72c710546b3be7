#!/usr/bin/env bash
# The engine room's wall: only src/core/engine speaks SQLite's C interface, and the engine
# includes nothing of the program above it (a second engine takes its place behind the wall).
set -uo pipefail
src=${1:?usage: engine_wall.sh SRC_DIR}
cd "$src" || exit 2
fail=0
outside=$(grep -rlE 'sqlite3|SQLITE_' --include='*.h' --include='*.cpp' . | grep -v '^\./core/engine/')
if [[ -n $outside ]]; then
    echo "Outside core/engine, these files use SQLite's interface:"
    echo "$outside"
    fail=1
fi
upward=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' core/engine/*.h core/engine/*.cpp |
         grep -v '"core/engine/')
if [[ -n $upward ]]; then
    echo "The engine includes files from above it:"
    echo "$upward"
    fail=1
fi
exit $fail
