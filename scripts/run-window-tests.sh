#!/usr/bin/env bash
# Runs the GUI tests that need a real window: a virtual X server (Xvfb) with a window manager,
# since a JUCE window on a bare X server dies with BadAtom. Without a display those tests skip.
set -euo pipefail
cd "$(dirname "$0")/.."

number=$(( 90 + $$ % 400 ))
while [ -e "/tmp/.X${number}-lock" ]; do number=$(( number + 1 )); done
display=":${number}"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
wm=""
trap 'if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi; kill "$xvfb" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X${number}" ] && break
    sleep 0.1
done

DISPLAY="$display" matchbox-window-manager -use_titlebar no > /dev/null 2>&1 &
wm=$!
sleep 1

DISPLAY="$display" ./build/olvex_tests --gtest_filter='RealWindow*' "$@"
