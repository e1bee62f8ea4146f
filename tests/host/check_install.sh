#!/usr/bin/env bash
# The user install puts the plug-ins, the Standalone app and the guides where hosts and the editor
# look: run it into a scratch home and check.
set -euo pipefail
source_dir="$1" build_dir="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

HOME="$home" XDG_DATA_HOME="$home/.local/share" BUILD_DIR="$build_dir" bash "$source_dir/scripts/install.sh"

check() { if [ ! -e "$1" ]; then echo "missing: $1" >&2; exit 1; fi; }
check "$home/.vst3/T73 Olvex.vst3/Contents/x86_64-linux/T73 Olvex.so"
check "$home/.lv2/T73 Olvex.lv2/manifest.ttl"
check "$home/.local/bin/T73 Olvex"
check "$home/.local/share/Verndale/T73 Olvex/User Guides/T73 Olvex User Guide-EN.pdf"
check "$home/.local/share/Verndale/T73 Olvex/User Guides/T73 Olvex User Guide-EN_D.pdf"
head -c 5 "$home/.local/share/Verndale/T73 Olvex/User Guides/T73 Olvex User Guide-EN.pdf" | grep -q '%PDF-'

# Installing again replaces the bundles whole.
touch "$home/.vst3/T73 Olvex.vst3/stale"
HOME="$home" XDG_DATA_HOME="$home/.local/share" BUILD_DIR="$build_dir" bash "$source_dir/scripts/install.sh" >/dev/null
if [ -e "$home/.vst3/T73 Olvex.vst3/stale" ]; then echo "an old bundle file stayed behind" >&2; exit 1; fi
echo "install ok"
