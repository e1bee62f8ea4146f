#!/usr/bin/env bash
# Fails when a C++ file of the project (source/, tests/, bench/, tools/) is not laid out as
# .clang-format says; prints the files and the command that fixes them.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter="${CLANG_FORMAT:-clang-format}"
if ! command -v "$formatter" > /dev/null; then
    echo "check-format: $formatter not found (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

bad=()
checked=0
while IFS= read -r file; do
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

echo "check-format: $checked files laid out as .clang-format says"
