#!/usr/bin/env bash
# Every C++ file of the tree is formatted as the committed .clang-format says.
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "SKIP: clang-format is not installed"; exit 77; }
command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "SKIP: not a git checkout"; exit 77; }
bad=0
while IFS= read -r file; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || { echo "not formatted: $file"; bad=1; }
done < <(git ls-files '*.cpp' '*.h')
[ $bad -eq 0 ] && echo "1 passed, 0 failed"
exit $bad
