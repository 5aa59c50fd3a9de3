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
# stop_pid PID: asks the process to end, and ends it if it has not within ten seconds (fluxbox
# whose X server went first hangs on its way out).
running() { [ -e "/proc/$1" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null; }
stop_pid() {
    kill "$1" 2>/dev/null || { wait "$1" 2>/dev/null || true; return 0; }
    local deadline=$(( $(date +%s) + 10 ))
    while running "$1" && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.05; done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
# Last started first: the X server goes after its clients.
cleanup() {
    local list=("${pids[@]}") i
    for ((i = ${#list[@]} - 1; i >= 0; i--)); do stop_pid "${list[i]}"; done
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

# A private D-Bus session bus, for window managers that keep their settings behind one (KWin,
# xfwm4); stopped by PID with the rest.
start_session_bus() {
    dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
    pids+=($!)
    wait_while_running "${pids[-1]}" 30 test -s "$work/bus" || { echo "FAIL: no D-Bus session bus"; exit 1; }
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

# The command of each window manager the tests run, and the packages they need.
window_manager_command() {
    case $1 in
    openbox) echo "openbox --sm-disable" ;;
    fluxbox) echo "fluxbox" ;;
    icewm) echo "icewm" ;;
    xfwm4) echo "xfwm4 --compositor=off" ;;
    # Without compositing: nothing to draw with on Xvfb but the CPU.
    kwin) echo "env KWIN_COMPOSE=N QT_QPA_PLATFORM=xcb kwin_x11 --replace" ;;
    *) return 1 ;;
    esac
}
window_manager_tools() {
    case $1 in
    kwin) echo "kwin_x11 dbus-daemon" ;;
    xfwm4) echo "xfwm4 dbus-daemon" ;;
    *) echo "$1" ;;
    esac
}

# start_window_manager NAME: runs it (skips when it is not installed) and waits until it manages
# new windows: until it has framed a probe window, which then goes.
# (Not "shown": the window manager shows it.)
probe_created() {
    probe=$(xdotool search --name "^probe $name\$" 2>/dev/null | head -n 1) || true
    [ -n "$probe" ]
}
probe_framed() { xprop -id "$probe" WM_STATE 2>/dev/null | grep -q 'window state'; }
start_window_manager() {
    local name=$1 started probe_pid
    # shellcheck disable=SC2046
    require_tools $(window_manager_tools "$name") xmessage
    export XDG_CONFIG_HOME=$work HOME=$work
    case $name in kwin | xfwm4) start_session_bus ;; esac
    started=$(now_ms)
    # shellcheck disable=SC2046
    $(window_manager_command "$name") >"$work/wm.log" 2>&1 &
    pids+=($!)
    wm_pid=${pids[-1]}
    # A window mapped while the window manager starts may be missed: the probe comes once it
    # has claimed the screen, and one that is not framed within a few seconds gives way to a new
    # one.
    wait_while_running "$wm_pid" 120 window_manager_runs || {
        echo "FAIL: $name did not start"
        tail -n 20 "$work/wm.log"
        exit 1
    }
    local deadline=$(( $(now_ms) + 120000 ))
    while :; do
        xmessage -title "probe $name" "probe" >/dev/null 2>&1 &
        probe_pid=$!
        pids+=("$probe_pid")
        if wait_while_running "$probe_pid" 30 probe_created; then
            wait_while_running "$wm_pid" 5 probe_framed && break
        fi
        stop_pid "$probe_pid"
        if ! running "$wm_pid" || [ "$(now_ms)" -ge "$deadline" ]; then
            echo "FAIL: $name did not start"
            tail -n 20 "$work/wm.log"
            exit 1
        fi
    done
    echo "$name manages windows after $(( $(now_ms) - started )) ms"
    stop_pid "$probe_pid"
    probe_gone() { ! probe_created; }
    wait_for 30 probe_gone || true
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

# find_window PATTERN: sets $found to the first shown window whose name matches. A search that
# meets a window going away fails; the next one does not.
find_window() {
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$found" ]
}

# start_program PATH: runs the program on the X server and sets $window to its window's id
# once the window is shown and settled in its place.
start_program() {
    export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="qt.*=false" JACK_NO_START_SERVER=1
    "$1" >"$work/program.log" 2>&1 &
    pids+=($!)
    wait_while_running "${pids[-1]}" 60 find_window '^Tonkelin v1\.02$' || {
        echo "FAIL: the window did not appear"
        cat "$work/program.log"
        exit 1
    }
    window=$found
    wait_for 30 window_ready || { echo "FAIL: the window was not shown"; exit 1; }
    wait_for 30 window_settled || { echo "FAIL: the window does not keep its place"; exit 1; }
}
