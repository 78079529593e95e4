#!/usr/bin/env bash
# Runs a window-side test program in an X server with a window manager of its own (Xvfb and openbox,
# as the smoke tests start them), on the xcb platform: for what only a real window manager shows, such
# as which window is in front or has the focus. Exits 77 (skipped) where the tools are missing.
# Usage: with_window_manager.sh PROGRAM [ARGUMENT...]
set -euo pipefail
for tool in Xvfb openbox xdotool wmctrl xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is missing (scripts/setup installs it)"
        exit 77
    fi
done
source "$(dirname "$0")/../smoke/lib.sh"
start_display
QT_QPA_PLATFORM=xcb "$@"
