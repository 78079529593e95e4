#!/usr/bin/env bash
# The real program as a user drives it: under an X server of its own, the right side is connected to
# a pyftpdlib server on 127.0.0.1 by typing its address, a local folder is copied to it with F5 and,
# after the local copy is removed, back again with F5; the files must arrive byte for byte.
# Usage: copy_both_ways.sh PROGRAM PYFTPD_SCRIPT OUTPUT_FOLDER [LANGUAGE]
set -euo pipefail
prog=$1
server_script=$2
out=$3
language=${4:-en}
mkdir -p "$out"
source "$(dirname "$0")/lib.sh"
start_display

mkdir -p "$work/home" "$work/config/Kestavo" "$work/left/tree/sub" "$work/right" "$work/root"
head -c 300000 /dev/urandom >"$work/left/tree/big.bin"
printf 'notes\n' >"$work/left/tree/sub/notes.txt"
cp -r "$work/left/tree" "$work/expected"
printf '[Settings]\nConfirmExit=0\nConfirmCopy=0\nPassiveMode=1\nLeftViewStyle=3\nRightViewStyle=3\nRightTraceVisible=1\nLanguage=%s\n' \
    "$language" >"$work/config/Kestavo/Volmar Bivane.conf"

/usr/bin/python3 "$server_script" --root "$work/root" --user tester --password "pw-$$" --passive 0-0 \
    --banner "copy both ways" >"$work/port" 2>"$work/server.log" &
pids+=($!)
wait_for 20 test -s "$work/port" || fail "the FTP server did not start: $(cat "$work/server.log")"
port=$(tr -d '[:space:]' <"$work/port")

HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
    "$prog" "/L$work/left" "-R$work/right" >"$work/program.log" 2>&1 &
prog_pid=$!
pids+=("$prog_pid")
# A machine busy with other tests may take a while to start a program; the deadline is generous.
wait_for 60 find_window || fail "no window: $(window_diagnosis "$prog_pid")"
win=$(find_window)
xdotool windowactivate --sync "$win"
sleep 1
# A failure leaves a picture of the window as it was.
shot_and_fail() {
    import -window root "$out/failed-$language.png" || true
    fail "$@" "$(tail -n 20 "$work/program.log")"
}
# Keys as the keyboard sends them, to the main window made the active one first (a progress window
# that came and went may have had it).
keys() {
    xdotool windowactivate --sync "$win"
    xdotool key --delay 80 "$@"
    sleep 0.5
}
# Enter in the copy dialog once it is there (the active window, in front of the main one).
dialog_active() { [ "$(xdotool getactivewindow)" != "$win" ]; }
confirm_copy() {
    wait_for 20 dialog_active || shot_and_fail "no copy dialog"
    sleep 0.3
    xdotool key Return
    sleep 0.5
}


# Tab: the right side is active; Alt+D: the address bar; the address; Enter connects the right side.
keys Tab alt+d
xdotool type --delay 20 "ftp://tester:pw-$$@127.0.0.1:$port/"
keys Return
wait_for 20 grep -q "USER 'tester' logged in" "$work/server.log" || fail "no login: $(cat "$work/server.log")"
sleep 1
import -window root "$out/connected-$language.png"

# Tab back to the local side, down from ".." to the folder, F5, Enter in the copy dialog.
keys Tab Down F5
confirm_copy
uploaded() { cmp -s "$work/root/tree/big.bin" "$work/expected/big.bin" &&
    cmp -s "$work/root/tree/sub/notes.txt" "$work/expected/sub/notes.txt"; }
wait_for 30 uploaded || shot_and_fail "the folder was not uploaded: $(ls -R "$work/root")"

# Back again: the local copy removed, the FTP side active, Space selects its first row (the folder
# that arrived, which the focus is on), F5, Enter.
rm -rf "$work/left/tree"
sleep 2 # the job ends and its new rows reach the FTP side
keys Tab space F5
confirm_copy
downloaded() { cmp -s "$work/left/tree/big.bin" "$work/expected/big.bin" &&
    cmp -s "$work/left/tree/sub/notes.txt" "$work/expected/sub/notes.txt"; }
wait_for 30 downloaded || shot_and_fail "the folder did not come back: $(ls -R "$work/left")"
sleep 1
import -window root "$out/copied-$language.png"

wmctrl -i -c "$win"
exited() { ! kill -0 "$prog_pid" 2>/dev/null; }
wait_for 20 exited || fail "the program did not end after its window was closed"
echo "ok: connected by address, the folder went up and came back byte for byte; screenshots in $out"
