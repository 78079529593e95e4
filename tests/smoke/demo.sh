#!/usr/bin/env bash
# scripts/demo as a user starts it, under an X server of its own, with a private home and settings:
# its server must serve the sample tree at the address it prints (checked with volmar-ftp), the
# window must come up with the right side logged in to it and listing its root, and closing the
# window must end the demo, stop the server and remove the demo's folder, leaving the user's
# settings and keyring untouched. Run on a private bus with a keyring of its own
# (tests/gui/keyring/with_keyring.sh secret-service), it checks that the keyring holds nothing after.
# Usage: demo.sh DEMO_SCRIPT PROGRAM VOLMAR_FTP OUTPUT_FOLDER
set -euo pipefail
demo_script=$1
prog=$2
ftp_tool=$3
out=$4
mkdir -p "$out"
source "$(dirname "$0")/lib.sh"
start_display

mkdir -p "$work/home" "$work/config" "$work/tmp"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
    BIVANE_DEMO_PROGRAM="$prog" "$demo_script" >"$work/program.log" 2>&1 &
demo_pid=$!
# On a failure the demo is ended by its id, and ends its program and server itself (the server is
# also ended by its id, once known, in case it does not).
pids+=("$demo_pid")

printed() { sed -n "s/^  $1: *//p" "$work/program.log" | head -n 1 | grep .; }
wait_for 30 printed address || fail "the demo printed no address: $(cat "$work/program.log")"
address=$(printed address)
user=$(printed user)
password=$(printed password)
server_pid=$(sed -n 's/.*(pyftpdlib, process \([0-9]*\),.*/\1/p' "$work/program.log" | head -n 1)
[ -n "$server_pid" ] && kill -0 "$server_pid" || fail "no server process named: $(cat "$work/program.log")"
pids+=("$server_pid")
[ "$address" = "ftp://$user:$password@${address#*@}" ] || fail "the address does not hold the user and password"
case $address in ftp://*@127.0.0.1:[0-9]*/) ;; *) fail "the server is not on 127.0.0.1: $address" ;; esac
demo_folder=$(find "$work/tmp" -mindepth 1 -maxdepth 1 -name 'volmar-bivane-demo.*' | head -n 1)
[ -d "$demo_folder/server" ] || fail "no demo folder in TMPDIR: $(ls -la "$work/tmp")"

wait_for 60 find_window || fail "no window titled 'Volmar Bivane': $(window_diagnosis "$demo_pid")"
win=$(find_window)
# Nothing else has logged in yet: the login, and the change into the tree's root (the stored site's
# folder), are the right side's.
right_side_logged_in() {
    grep -q "\[$user\] USER '$user' logged in" "$demo_folder/server.log" &&
        grep -q "\[$user\] CWD $demo_folder/server 250" "$demo_folder/server.log"
}
wait_for 30 right_side_logged_in || fail "the right side did not log in: $(cat "$demo_folder/server.log")"
sleep 1 # the listing reaches the pane
import -window root "$out/demo.png"
spread=$(convert "$out/demo.png" -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.01) }' || fail "the screenshot is blank (deviation $spread)"

# The sample tree, through the address printed: folders, a Chinese name, the 4 MiB file.
"$ftp_tool" ls "$address" >"$work/root.ls" 2>"$work/ftp.err" || fail "volmar-ftp ls failed: $(cat "$work/ftp.err")"
for name in docs photos incoming big 中文資料夾 README.txt; do
    grep -q "	$name\$" "$work/root.ls" || fail "the server's root has no $name: $(cat "$work/root.ls")"
done
"$ftp_tool" ls "${address}big/" >"$work/big.ls" 2>"$work/ftp.err" || fail "volmar-ftp ls big/: $(cat "$work/ftp.err")"
grep -q "^-	4194304	.*	sample-4MiB.bin\$" "$work/big.ls" || fail "no 4 MiB file: $(cat "$work/big.ls")"
"$ftp_tool" ls "${address}中文資料夾/" >"$work/zh.ls" 2>"$work/ftp.err" || fail "volmar-ftp ls 中文資料夾/: $(cat "$work/ftp.err")"
grep -q "	說明.txt\$" "$work/zh.ls" || fail "no Chinese file name: $(cat "$work/zh.ls")"

# Closed as a user closes it: the demo ends with the program, its server and folder gone.
wmctrl -i -c "$win"
demo_ended() { ! kill -0 "$demo_pid" 2>/dev/null; }
wait_for 20 demo_ended || fail "the demo did not end after its window was closed: $(tail -n 20 "$work/program.log")"
status=0
wait "$demo_pid" || status=$?
[ "$status" -eq 0 ] || fail "the demo ended with status $status: $(tail -n 20 "$work/program.log")"
! kill -0 "$server_pid" 2>/dev/null || fail "the FTP server (process $server_pid) still runs"
[ ! -e "$demo_folder" ] || fail "the demo's folder is left: $demo_folder"
[ -z "$(ls -A "$work/config")" ] || fail "the demo wrote into the user's settings: $(ls -R "$work/config")"
if [ "${BIVANE_KEYRING:-}" = secret-service ]; then
    # The items of the keyring's default collection, where the program stores passwords.
    items=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets \
        /org/freedesktop/secrets/aliases/default org.freedesktop.DBus.Properties.Get \
        string:org.freedesktop.Secret.Collection string:Items) || fail "the keyring did not answer"
    grep -q 'array \[' <<<"$items" || fail "no list of the keyring's items: $items"
    ! grep -q 'object path' <<<"$items" || fail "the demo stored something in the user's keyring: $items"
fi
echo "ok: the demo served its tree at $address, the right side logged in, all gone after closing; screenshot in $out"
