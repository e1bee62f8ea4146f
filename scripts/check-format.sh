#!/usr/bin/env bash
# Fails when a C++ file of the project (source/, tests/, bench/, tools/) is not laid out as
# .clang-format says; prints the files and the command that fixes them. Files listed in
# .clang-format-legacy are skipped: they keep the hand alignment they were written with (take a
# file off the list once it has been run through clang-format -i).
set -euo pipefail
cd "$(dirname "$0")/.."

formatter="${CLANG_FORMAT:-clang-format}"
if ! command -v "$formatter" > /dev/null; then
    echo "check-format: $formatter not found (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

legacy=()
if [ -f .clang-format-legacy ]; then
    mapfile -t legacy < <(grep -v '^\s*#' .clang-format-legacy | grep -v '^\s*$')
fi

is_legacy() {
    local f
    for f in "${legacy[@]}"; do [ "$f" = "$1" ] && return 0; done
    return 1
}

bad=()
checked=0
while IFS= read -r file; do
    is_legacy "$file" && continue
    checked=$((checked + 1))
    if ! "$formatter" --dry-run --Werror "$file" > /dev/null 2>&1; then
        bad+=("$file")
    fi
done < <(find source tests bench tools -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

if [ ${#bad[@]} -gt 0 ]; then
    echo "check-format: not laid out as .clang-format says:" >&2
    printf '  %s\n' "${bad[@]}" >&2
    echo "fix with: clang-format -i ${bad[*]}" >&2
    exit 1
fi

echo "check-format: $checked files laid out as .clang-format says (${#legacy[@]} legacy files skipped)"
