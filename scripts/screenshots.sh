#!/usr/bin/env bash
# Screenshots a person can look at: builds what it needs, then shows the editor in real windows on
# a private X server (Xvfb with a window manager) while the processor plays the built-in demo
# programme, and writes PNG files into build/screenshots/:
#   editor-780x577-amber/-green, editor-1170x866-amber/-green   the window at both sizes and themes
#   about, header-menu, preset-browser                            the About view, the menu open, the browser
#   layout-5.1, layout-7.1.4-ref-5.1                              immersive layouts, the second on the 5.1 reference
#   standalone-app                                                the Standalone application's own window
# Add --measure to also print the editor's CPU cost and opening time.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}" CCACHE_NOHASHDIR=1

[ -f build/build.ninja ] || bash scripts/configure.sh
cmake --build build -j"$(nproc)" --target olvex_editor_window T73Olvex_Standalone

out=build/screenshots
mkdir -p "$out"
bash tests/host/with-display.sh build/olvex_editor_window --screenshots "$out"
bash tests/host/with-display.sh build/olvex_editor_window --gtest_filter=Standalone.* \
    --standalone "build/T73Olvex_artefacts/Release/Standalone/T73 Olvex" --snapshots "$out" >/dev/null
[ -f "$out/window-standalone.png" ] && mv "$out/window-standalone.png" "$out/standalone-app.png" && echo "wrote $out/standalone-app.png"

if [ "${1:-}" = "--measure" ]; then
    bash tests/host/with-display.sh build/olvex_editor_window --measure 10
fi
