#!/usr/bin/env bash
# Fresh machine to first result: installs what is missing, builds the plug-in and the offline
# renderer, and renders the built-in demo programme through the plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/configure.sh
cmake --build build -j"$(nproc)" --target olvex-render T73Olvex_VST3 T73Olvex_LV2 T73Olvex_Standalone

./build/olvex-render "$@"
