# What the window tests of the real program share: an X server with a window manager of their own,
# waiting without spinning, and the cleanup of everything they started (by process id).
# Source it, then call start_display; $work is a private folder removed at the end.
work=$(mktemp -d)
pids=()

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds or the time is up (wall
# time: a slow COMMAND does not stretch the limit).
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    while ((SECONDS < deadline)); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

start_display() {
    # A free display number: Xvfb picks it and writes it to the descriptor given.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    wait_for 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
    # The window manager with a home of its own: several tests start one at the same time, and none
    # may read or write another's files. A second try when the first does not come up on a busy
    # machine; the failure says what both printed.
    mkdir -p "$work/wm-home"
    local try
    for try in 1 2; do
        HOME="$work/wm-home" openbox >"$work/openbox-$try.log" 2>&1 &
        pids+=($!)
        wait_for 20 wmctrl -m && return 0
        kill "${pids[-1]}" 2>/dev/null || true
    done
    fail "the window manager did not start on $DISPLAY: $(cat "$work"/openbox-*.log "$work/xvfb.log" 2>/dev/null)"
}

find_window() { xdotool search --onlyvisible --name '^Volmar Bivane$' | head -n 1 | grep .; }

# What a failure to find the window should say: whether the program still runs, which windows the
# display has, and what the program printed.
window_diagnosis() {
    local pid=$1 state=ended
    kill -0 "$pid" 2>/dev/null && state="running ($(ps -o stat=,etime=,time= -p "$pid" | xargs))"
    local names
    names=$(xdotool search --name . getwindowname %@ 2>/dev/null | sort -u | tr '\n' '|')
    echo "program $state; windows: ${names:-none}; output: $(tail -n 20 "$work/program.log")"
}
