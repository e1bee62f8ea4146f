#!/usr/bin/env bash
# Builds the two English user-guide PDFs, dark and print, from guide.html with WeasyPrint.
#   build-guides.sh OUTPUT_DIR VERSION FONTS_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1" version="$2" fonts="$3"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sed "s|@VERSION@|$version|g" "$here/guide.html" > "$work/guide.html"
sed "s|@FONTS@|file://$fonts|g" "$here/common.css" > "$work/common.css"

for variant in dark:EN_D print:EN; do
    style="${variant%%:*}" suffix="${variant##*:}"
    weasyprint --quiet -s "$work/common.css" -s "$here/$style.css" "$work/guide.html" \
        "$out/T73 Olvex User Guide-$suffix.pdf"
done
