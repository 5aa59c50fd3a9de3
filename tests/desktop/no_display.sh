#!/usr/bin/env bash
# The real program started where it cannot show its window: it ends at once with exit status
# 1 (not a signal) and one line on standard error that says what is missing. Started where it
# can (Qt's offscreen platform, X11 beside a Wayland display), it starts as usual.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"
require_tools Xvfb xdotool
export XDG_RUNTIME_DIR=$work JACK_NO_START_SERVER=1 QT_LOGGING_RULES="tonkelin.debug=true"
passes=0
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# An X display number that no server has.
free_display=4000
while [ -e "/tmp/.X11-unix/X$free_display" ] || [ -e "/tmp/.X$free_display-lock" ]; do
    free_display=$((free_display + 1))
done

# expect_refusal NAME WORDS ENV...: started with ENV (and nothing else of the display's), the
# program ends with status 1 and one line on standard error that contains WORDS.
expect_refusal() {
    local name=$1 words=$2 status=0
    shift 2
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" \
        timeout 60 "$program" >"$work/out" 2>"$work/err" || status=$?
    local lines
    lines=$(wc -l <"$work/err")
    if [ "$status" -ne 1 ]; then
        fail "$name: exit status $status, expected 1"
    elif [ "$lines" -ne 1 ]; then
        fail "$name: $lines lines on standard error, expected 1"
    elif ! grep -qF "$words" "$work/err"; then
        fail "$name: the line does not say '$words'"
    else
        passes=$((passes + 1))
        return
    fi
    cat "$work/err"
}

expect_refusal "no display at all" "there is no display"
# A Wayland display name that has no socket: without Qt's Wayland plugin the line names the
# plugin; with it, the display that does not answer.
expect_refusal "Wayland only" "Wayland" WAYLAND_DISPLAY=tonkelin-none-$$
expect_refusal "X display without a server" "the X display \":$free_display\" does not answer" \
    DISPLAY=:$free_display

# Qt's offscreen platform needs no display: the program starts, and ends on SIGTERM as usual.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$program" >"$work/offscreen.log" 2>&1 &
offscreen=$!
pids+=($offscreen)
if wait_while_running "$offscreen" 60 grep -q 'MIDI mapper' "$work/offscreen.log"; then
    kill -TERM "$offscreen"
    status=0
    wait "$offscreen" || status=$?
    [ "$status" -eq 0 ] && passes=$((passes + 1)) || fail "offscreen: exit status $status after SIGTERM"
else
    fail "offscreen: the program did not start"
    cat "$work/offscreen.log"
fi

# An X display beside a Wayland display that does not answer (XWayland): the window shows on X.
start_xvfb 1024x400
env -u QT_QPA_PLATFORM WAYLAND_DISPLAY=tonkelin-none-$$ "$program" >"$work/xwayland.log" 2>&1 &
pids+=($!)
if timeout 60 xdotool search --sync --onlyvisible --name '^Tonkelin v1\.02$' >/dev/null; then
    passes=$((passes + 1))
else
    fail "X11 beside Wayland: the window did not appear"
    cat "$work/xwayland.log"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
