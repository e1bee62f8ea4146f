#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb, 1920 x 1080) with a window manager, as a desktop
# would: JUCE windows need both. The server and the manager go when the command ends.
#   with-display.sh COMMAND [ARGS...]
set -euo pipefail

fdfile="$(mktemp)"
Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp 4>"$fdfile" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do
    [ -s "$fdfile" ] && break
    sleep 0.05
done
if [ ! -s "$fdfile" ]; then
    echo "with-display.sh: Xvfb did not start" >&2
    kill "$xvfb" 2>/dev/null || true
    exit 1
fi
export DISPLAY=":$(head -n1 "$fdfile")"
rm -f "$fdfile"

# matchbox gives every application window the whole screen, as a small-screen desktop does.
matchbox-window-manager -use_titlebar yes >/dev/null 2>&1 &
wm=$!
sleep 0.5

status=0
"$@" || status=$?

kill "$wm" 2>/dev/null || true
kill "$xvfb" 2>/dev/null || true
wait "$wm" 2>/dev/null || true
wait "$xvfb" 2>/dev/null || true
exit "$status"
