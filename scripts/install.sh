#!/usr/bin/env bash
# Installs the built plug-ins for the current user, where hosts and the editor look:
#   ~/.vst3/T73 Olvex.vst3, ~/.lv2/T73 Olvex.lv2, ~/.local/bin/T73 Olvex and the user guides in
#   $XDG_DATA_HOME/Verndale/T73 Olvex/User Guides (~/.local/share/... by default).
# Run it after a build (scripts/build-and-test.sh or cmake --build build). BUILD_DIR picks another
# build folder. System-wide: cmake --install build (prefix /usr/local by default).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${BUILD_DIR:-build}"
artefacts="$build/T73Olvex_artefacts/Release"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
guides="$data/Verndale/T73 Olvex/User Guides"

for needed in "$artefacts/VST3/T73 Olvex.vst3" "$artefacts/LV2/T73 Olvex.lv2" "$artefacts/Standalone/T73 Olvex"; do
    if [ ! -e "$needed" ]; then
        echo "install.sh: $needed is missing; build first (cmake --build $build)" >&2
        exit 1
    fi
done

# Bundles are replaced whole, so no file of an older version stays behind.
replace_bundle() {
    local source="$1" folder="$2"
    local target="$folder/$(basename "$source")"
    mkdir -p "$folder"
    rm -rf "$target.installing"
    cp -R "$source" "$target.installing"
    rm -rf "$target"
    mv "$target.installing" "$target"
    echo "installed $target"
}

replace_bundle "$artefacts/VST3/T73 Olvex.vst3" "$HOME/.vst3"
replace_bundle "$artefacts/LV2/T73 Olvex.lv2" "$HOME/.lv2"

mkdir -p "$HOME/.local/bin"
install -m 755 "$artefacts/Standalone/T73 Olvex" "$HOME/.local/bin/T73 Olvex"
echo "installed $HOME/.local/bin/T73 Olvex"

mkdir -p "$guides"
found=0
for pdf in "$build/guides/"*.pdf; do
    [ -e "$pdf" ] || continue
    install -m 644 "$pdf" "$guides/"
    found=1
done
if [ "$found" -eq 1 ]; then
    echo "installed the user guides in $guides"
else
    echo "install.sh: no user-guide PDFs in $build/guides (is weasyprint installed?)" >&2
fi
