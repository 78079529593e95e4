#!/usr/bin/env bash
# Starts the real program under an X server of its own with a window manager, finds its window by
# title, checks that it came up maximized, takes a screenshot, closes it as a user would (the window
# manager's close), and checks that the program ended cleanly and wrote its settings at exit.
# Usage: start_window.sh PROGRAM OUTPUT_FOLDER [LANGUAGE]
set -euo pipefail
prog=$1
out=$2
language=${3:-}
mkdir -p "$out"
source "$(dirname "$0")/lib.sh"
start_display

mkdir -p "$work/home" "$work/config" "$work/left" "$work/right"
# Closing without the exit question, which has tests of its own.
mkdir -p "$work/config/Kestavo"
printf '[Settings]\nConfirmExit=0\n%s\n' "${language:+Language=$language}" >"$work/config/Kestavo/Volmar Bivane.conf"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
    "$prog" "/L$work/left" "-R$work/right" >"$work/program.log" 2>&1 &
prog_pid=$!
pids+=("$prog_pid")

# A machine busy with other tests may take a while to start a program; the deadline is generous.
wait_for 60 find_window || fail "no window titled 'Volmar Bivane': $(window_diagnosis "$prog_pid")"
win=$(find_window)

is_maximized() {
    local state
    state=$(xprop -id "$win" _NET_WM_STATE)
    [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}
wait_for 10 is_maximized || fail "the window is not maximized: $(xprop -id "$win" _NET_WM_STATE)"

sleep 1 # let the first paint finish before the picture
import -window root "$out/start${language:+-$language}.png"
spread=$(convert "$out/start${language:+-$language}.png" -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.01) }' || fail "the screenshot is blank (deviation $spread)"

wmctrl -i -c "$win"
exited() { ! kill -0 "$prog_pid" 2>/dev/null; }
wait_for 20 exited || fail "the program did not end after its window was closed"
status=0
wait "$prog_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/program.log")"

conf="$work/config/Kestavo/Volmar Bivane.conf"
[ -f "$conf" ] || fail "no settings written at exit"
grep -qx "LeftCurrentFolder=$work/left" "$conf" || fail "left folder not saved: $(cat "$conf")"
grep -qx "RightCurrentFolder=$work/right" "$conf" || fail "right folder not saved: $(cat "$conf")"
echo "ok: window found, maximized, closed cleanly; screenshot in $out"
