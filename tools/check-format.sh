#!/usr/bin/env bash
# Fails when a source file differs from .clang-format, and names the files.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format not installed; format not checked"; exit 0; }
bad=$(find src tests bench \( -name '*.h' -o -name '*.cpp' \) -print0 |
      xargs -0 -n1 sh -c 'clang-format --dry-run --Werror "$0" >/dev/null 2>&1 || echo "$0"')
if [[ -n $bad ]]; then
    echo "These files differ from .clang-format (run clang-format -i on them):"
    echo "$bad"
    exit 1
fi
