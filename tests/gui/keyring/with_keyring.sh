#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus, with an unlocked keyring daemon on it ("secret-service")
# or without one ("none"), in a fresh home and runtime folder, so that the user's own keyring is never
# reached and no unlock prompt can appear. The daemon is ended by its process id.
# Usage: with_keyring.sh secret-service|none COMMAND...
set -euo pipefail

if [ "${1:-}" = --inside-bus ]; then
    # Second stage, on the private bus: start the keyring when asked, run the command, end the keyring.
    shift
    daemon=
    if [ "$BIVANE_KEYRING" = secret-service ]; then
        printf 'bivane-test-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets \
            >"$HOME/daemon.log" 2>&1 &
        daemon=$!
        up=
        for _ in $(seq 1 100); do
            if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; then
                up=1
                break
            fi
            sleep 0.1
        done
        if [ -z "$up" ]; then
            echo "the keyring daemon did not come up: $(cat "$HOME/daemon.log")" >&2
            kill "$daemon" 2>/dev/null || true
            exit 1
        fi
    fi
    status=0
    "$@" || status=$?
    if [ -n "$daemon" ]; then
        kill "$daemon" 2>/dev/null || true
        wait "$daemon" 2>/dev/null || true
    fi
    exit $status
fi

kind=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run" "$work/data" "$work/config"
chmod 700 "$work/run"
# The sanitizers' settings of a scripts/sanitize run go through to the command.
sanitizers=()
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    [ -n "${!name:-}" ] && sanitizers+=("$name=${!name}")
done
status=0
env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 BIVANE_KEYRING="$kind" \
    "${sanitizers[@]}" timeout 120 dbus-run-session -- bash "$0" --inside-bus "$@" || status=$?
exit $status
