# Shared by the real-window tests: a scratch folder, background processes stopped by PID on
# exit, an Xvfb of their own on a display it picks itself, and the program started on it.
# Everything waits for what it needs to see, with limits meant for a busy machine.
# Sourced; needs `set -euo pipefail` in the caller.

require_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
    done
}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# wait_while_running PID SECONDS COMMAND...: runs COMMAND until it succeeds; fails once
# SECONDS have passed, or at once when process PID has ended.
wait_while_running() {
    local pid=$1 deadline=$(( $(now_ms) + $2 * 1000 ))
    shift 2
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || return 1
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds; fails once SECONDS have passed.
wait_for() { wait_while_running $$ "$@"; }

# start_xvfb WIDTHxHEIGHT: Xvfb tells the display number it chose on a file descriptor. It
# does not reset when its last client leaves: a client connecting during a reset (Openbox
# right after the check below, or the program after the previous one ended) is turned away.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    wait_while_running "${pids[-1]}" 30 test -s "$work/display" || {
        echo "FAIL: Xvfb did not start"
        cat "$work/xvfb.log"
        exit 1
    }
    export DISPLAY=:$(head -n 1 "$work/display")
    export XDG_RUNTIME_DIR=$work
    wait_for 30 xdotool getmouselocation >/dev/null 2>&1 || { echo "FAIL: Xvfb takes no clients"; exit 1; }
}

window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; }

# start_openbox: runs Openbox and waits until it manages new windows. Its check window appears
# on the root before it is ready for them; the name of its theme comes once it is.
openbox_ready() { xprop -root _OB_THEME 2>/dev/null | grep -q '"'; }
start_openbox() {
    export XDG_CONFIG_HOME=$work HOME=$work
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_while_running "${pids[-1]}" 30 openbox_ready || {
        echo "FAIL: Openbox did not start"
        cat "$work/openbox.log" "$work/xvfb.log"
        exit 1
    }
}

# Whether $window is shown, and managed by the window manager when one runs.
window_ready() {
    xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' || return 1
    window_manager_runs || return 0
    xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}

# Whether $window keeps its place and size for a moment: the program and the window manager
# are done placing it.
window_settled() {
    local before after
    before=$(xwininfo -id "$window" 2>/dev/null | grep -E 'Absolute|Width|Height') || return 1
    sleep 0.3
    after=$(xwininfo -id "$window" 2>/dev/null | grep -E 'Absolute|Width|Height') || return 1
    [ "$before" = "$after" ]
}

# start_program PATH: runs the program on the X server and sets $window to its window's id
# once the window is shown and settled in its place.
start_program() {
    export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="qt.*=false" JACK_NO_START_SERVER=1
    "$1" >"$work/program.log" 2>&1 &
    pids+=($!)
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tonkelin v1\.02$' | head -n 1) || true
    [ -n "$window" ] || { echo "FAIL: the window did not appear"; cat "$work/program.log"; exit 1; }
    wait_for 30 window_ready || { echo "FAIL: the window was not shown"; exit 1; }
    wait_for 30 window_settled || { echo "FAIL: the window does not keep its place"; exit 1; }
}
