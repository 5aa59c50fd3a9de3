#!/usr/bin/env bash
# Every C++ file of the tree is formatted as the committed .clang-format says, checked with
# the clang-format version that file is written for (its first line names it). Other versions
# format some code differently (clang-format 19 breaks a few lines that 14 keeps), and code
# formatted with the written-for version must not fail elsewhere, so they skip with a message.
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "SKIP: clang-format is not installed"; exit 77; }
command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "SKIP: not a git checkout"; exit 77; }
written_for=$(sed -n '1s/^# Written for clang-format \([0-9][0-9]*\).*/\1/p' .clang-format)
[ -n "$written_for" ] || { echo "FAIL: .clang-format does not name the clang-format version it is written for"; exit 1; }
installed=$(clang-format --version | sed -n 's/.*clang-format version \([0-9][0-9]*\)\..*/\1/p')
if [ "$installed" != "$written_for" ]; then
    echo "SKIP: clang-format $installed is installed; .clang-format is written for clang-format $written_for"
    exit 77
fi
bad=0
while IFS= read -r file; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || { echo "not formatted: $file"; bad=1; }
done < <(git ls-files '*.cpp' '*.h')
[ $bad -eq 0 ] && echo "1 passed, 0 failed"
exit $bad
