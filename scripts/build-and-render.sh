#!/usr/bin/env bash
# Fresh machine to first result: installs what is missing, builds the plug-in and the offline
# renderer, and renders the built-in demo programme through the plug-in (into build/, unless
# arguments say otherwise: they go to the renderer).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}" CCACHE_NOHASHDIR=1

bash scripts/install-deps.sh
bash scripts/configure.sh
cmake --build build -j"$(nproc)" --target olvex-render T73Olvex_VST3 T73Olvex_LV2 T73Olvex_Standalone

# With no arguments the built-in demo is rendered; it and its rendering stay in build/.
if [ $# -eq 0 ]; then
    set -- --out-dir build
fi
./build/olvex-render "$@"
