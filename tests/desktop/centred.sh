#!/usr/bin/env bash
# Centred at start: under a window manager (Openbox on Xvfb) the whole window, frame
# included, sits in the middle of the screen; without one, the window itself does.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"
require_tools Xvfb openbox xdotool xprop xwininfo
start_xvfb 1280x800

passes=0
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# near A B: the two centres (x y) differ by at most 2 pixels in each direction.
near() {
    local dx=$(($1 - $3)) dy=$(($2 - $4))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}

# The window's client rectangle on the root: left top width height.
client_rect() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# Without a window manager: the client rectangle is centred.
start_program "$program"
read -r x y w h <<<"$(client_rect)"
if near $((x + w / 2)) $((y + h / 2)) 640 400; then passes=$((passes + 1)); else
    fail "without a window manager the window is at $x,$y ${w}x$h"
fi
kill "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
unset 'pids[-1]'

stop_program() {
    kill "${pids[-1]}"
    wait "${pids[-1]}" 2>/dev/null || true
    unset 'pids[-1]'
}

# check_frame_centred: the frame of $window is centred on the screen, and the window stays
# where it first appeared.
check_frame_centred() {
extents=""
for _ in $(seq 100); do
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
    [ -n "$extents" ] && break
    sleep 0.1
done
[ -n "$extents" ] || { echo "FAIL: Openbox gives the window no frame"; exit 1; }
read -r left right top bottom <<<"$extents"
centre_of_frame() {
    read -r x y w h <<<"$(client_rect)"
    echo $((x - left + (left + w + right) / 2)) $((y - top + (top + h + bottom) / 2))
}
first=$(centre_of_frame)
centred=0
for _ in $(seq 30); do
    # shellcheck disable=SC2086
    if near $(centre_of_frame) 640 400; then centred=1; break; fi
    sleep 0.1
done
if [ "$centred" = 1 ]; then passes=$((passes + 1)); else
    fail "the frame ($left $right $top $bottom) is centred at $(centre_of_frame), not at 640 400"
fi
if [ "$first" = "$(centre_of_frame)" ]; then passes=$((passes + 1)); else
    fail "the window moved after it appeared: from $first to $(centre_of_frame)"
fi
}

# Under Openbox: the frame is centred, and the window does not move after it appears.
start_openbox
openbox_pid=${pids[-1]}
start_program "$program"
check_frame_centred
stop_program

# A window manager too busy to tell its frame before the window is shown: the window is
# centred once it has been framed.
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
wait_for 30 window_settled || { fail "the window does not keep its place"; exit 1; }
check_frame_centred

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
