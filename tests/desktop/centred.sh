#!/usr/bin/env bash
# Centred at start: under a window manager the whole window, frame included, sits in the middle
# of the screen, and stays there; a title-bar drag right after start-up is never undone.
# Without a window manager the window itself is centred.
#   centred.sh PROGRAM bare          no window manager, and Openbox too busy to tell its frame
#   centred.sh PROGRAM WINDOW-MANAGER   openbox, fluxbox, kwin, icewm or xfwm4
set -euo pipefail
program=$1
case_name=${2:-bare}
source "$(dirname "$0")/x_session.sh"
require_tools Xvfb xdotool xprop xwininfo

passes=0
failures=0
pass() { passes=$((passes + 1)); }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# near X1 Y1 X2 Y2 [PIXELS]: the two points differ by at most PIXELS (2) in each direction.
near() {
    local dx=$(($1 - $3)) dy=$(($2 - $4)) within=${5:-2}
    [ "${dx#-}" -le "$within" ] && [ "${dy#-}" -le "$within" ]
}

# The window's client rectangle on the root: left top width height.
client_rect() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
client_place() { client_rect | cut -d ' ' -f 1,2; }

# The frame the window manager told: left right top bottom.
frame_extents() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ','; }

# The centre of the whole window, frame included.
frame_centre() {
    local x y w h left right top bottom
    read -r x y w h <<<"$(client_rect)"
    read -r left right top bottom <<<"$(frame_extents)"
    echo $((x - left + (left + w + right) / 2)) $((y - top + (top + h + bottom) / 2))
}
# shellcheck disable=SC2046
frame_centred() { near $(frame_centre) 640 400; }

stop_program() {
    kill "${pids[-1]}"
    wait "${pids[-1]}" 2>/dev/null || true
    unset 'pids[-1]'
}

# kept_for SECONDS: the window does not move in that time (a move the program made late, or
# one that undoes the user's, would show).
kept_for() {
    local before
    before=$(client_place)
    sleep "$1"
    [ "$(client_place)" = "$before" ]
}

# check_frame_centred NAME: the frame of $window comes to the middle of the screen and stays.
check_frame_centred() {
    wait_for 30 test -n "$(frame_extents)" || { fail "$1 gives the window no frame"; return; }
    if wait_for 30 frame_centred; then pass; else
        fail "under $1 the frame ($(frame_extents)) is centred at $(frame_centre), not at 640 400"
        return
    fi
    if kept_for 2; then pass; else fail "under $1 the window moved after it was centred"; fi
}

# check_move_right_after_start NAME: one second after start-up the user drags the title bar by
# (-200, -150); the window stays where the user left it.
check_move_right_after_start() {
    local started x y w h left right top bottom
    started=$(now_ms)
    start_program "$program"
    while [ $(( $(now_ms) - started )) -lt 1000 ]; do sleep 0.05; done
    read -r x y w h <<<"$(client_rect)"
    read -r left right top bottom <<<"$(frame_extents)"
    xdotool mousemove $((x + w / 2)) $((y - (top + 1) / 2)) mousedown 1
    # A window manager starts a move once the pointer has moved a few pixels with the button
    # down; some take the first steps as that threshold.
    sleep 0.2
    for _ in $(seq 10); do
        xdotool mousemove_relative -- -20 -15
        sleep 0.05
    done
    xdotool mouseup 1
    wait_for 30 window_settled || { fail "under $1 the window does not keep its place after the drag"; return; }
    # shellcheck disable=SC2046
    if near $(client_place) $((x - 200)) $((y - 150)) 30; then pass; else
        fail "under $1 the window dragged from $x,$y by -200,-150 is at $(client_place)"
    fi
    if kept_for 2; then pass; else fail "under $1 the window moved after the user's drag"; fi
    stop_program
}

case $case_name in
bare)
    require_tools openbox
    start_xvfb 1280x800
    # Without a window manager: the client rectangle is centred.
    start_program "$program"
    read -r x y w h <<<"$(client_rect)"
    if near $((x + w / 2)) $((y + h / 2)) 640 400; then pass; else
        fail "without a window manager the window is at $x,$y ${w}x$h"
    fi
    stop_program

    # A window manager too busy to tell its frame before the window is shown: the window is
    # centred once it has been framed. Openbox is stopped once it has settled after framing a
    # first window: stopped in the middle of its start-up, it may hold the whole server.
    start_window_manager openbox
    openbox_pid=$wm_pid
    kill -STOP "$openbox_pid"
    export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="qt.*=false" JACK_NO_START_SERVER=1
    "$program" >"$work/program.log" 2>&1 &
    pids+=($!)
    created() { xdotool search --name '^Tonkelin v1\.02$' >/dev/null 2>&1; }
    wait_for 60 created || { kill -CONT "$openbox_pid"; fail "the window was not created"; exit 1; }
    # The program gives the window manager a fifth of a second to tell its frame.
    sleep 1
    kill -CONT "$openbox_pid"
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tonkelin v1\.02$' | head -n 1) || true
    [ -n "$window" ] || { fail "the window did not appear"; exit 1; }
    wait_for 30 window_ready || { fail "the window was not framed"; exit 1; }
    check_frame_centred "a busy Openbox"
    ;;
*)
    window_manager_command "$case_name" >/dev/null || { echo "FAIL: unknown window manager $case_name"; exit 1; }
    start_xvfb 1280x800
    start_window_manager "$case_name"
    start_program "$program"
    check_frame_centred "$case_name"
    stop_program
    check_move_right_after_start "$case_name"
    ;;
esac

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
