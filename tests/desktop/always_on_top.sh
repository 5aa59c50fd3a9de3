#!/usr/bin/env bash
# The always-on-top button under a real window manager (Openbox on Xvfb): while it is down
# the window stays in front of another application's active window; up again, the other
# window can cover it. The window keeps its place, its size and its identity throughout.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"
require_tools Xvfb openbox xdotool xprop xwininfo xmessage
start_xvfb 1024x600
start_openbox
start_program "$program"

passes=0
failures=0
# check NAME COMMAND...: the window manager works on its own time, so the state may take a
# moment to show; it must within fifteen seconds.
check() {
    local name=$1
    shift
    if wait_for 15 "$@"; then
        passes=$((passes + 1))
    else
        echo "FAIL: $name"
        failures=$((failures + 1))
    fi
}
active_window() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# \(0x[0-9a-fA-F]*\).*/\1/p'; }
is_active() { local a; a=$(active_window); [ -n "$a" ] && [ "$((a))" = "$(($1))" ]; }
# activate WINDOW: asks the window manager to activate it, again now and then, until it is the
# active window. Openbox raises a window as it activates it.
activate() {
    local deadline=$(( $(now_ms) + 20000 ))
    while ! is_active "$1"; do
        [ "$(now_ms)" -lt "$deadline" ] || { echo "FAIL: window $1 was never activated"; exit 1; }
        xdotool windowactivate "$1" 2>/dev/null || true
        wait_for 2 is_active "$1" || true
    done
}
geometry() { xdotool getwindowgeometry "$window" | tail -n 2 | tr -s ' ' | tr '\n' ' '; }
above() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
not_above() { ! above; }
# Whether the first window is stacked above the second (the list runs bottom to top).
stacked_over() {
    local list
    list=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*# //; s/,//g')
    local a b i=0 pos_a=-1 pos_b=-1
    a=$(printf '0x%x' "$1")
    b=$(printf '0x%x' "$2")
    for w in $list; do
        [[ $w =~ ^0x[0-9a-fA-F]+$ ]] || continue
        [ "$((w))" = "$((a))" ] && pos_a=$i
        [ "$((w))" = "$((b))" ] && pos_b=$i
        i=$((i + 1))
    done
    [ "$pos_a" -gt "$pos_b" ] && [ "$pos_b" -ge 0 ]
}
unmoved() { [ "$(geometry)" = "$before" ]; }
visible() { xdotool search --onlyvisible --name '^Tonkelin v1\.02$' | grep -qx "$window"; }

before=$(geometry)
check "ordinary at start" not_above

# Another application's window over ours.
eval "$(xdotool getwindowgeometry --shell "$window")"
xmessage -geometry 500x200+$((X - 20))+$((Y - 20)) "another application" &
pids+=($!)
other=$(timeout 60 xdotool search --sync --onlyvisible --name '^xmessage$' | head -n 1) || true
[ -n "$other" ] || { echo "FAIL: the other window did not appear"; exit 1; }
activate "$other"
check "the other window covers ours" stacked_over "$other" "$window"

# Always on top: a click on the button at the window's bottom right.
activate "$window"
xdotool mousemove --window "$window" 608 81 click 1
check "topmost after the click" above
activate "$other"
check "stays in front of the active window" stacked_over "$window" "$other"
check "same place and size" unmoved
check "same window, still shown" visible

# Up again: the other application can cover it.
activate "$window"
xdotool mousemove --window "$window" 608 81 click 1
check "ordinary again" not_above
activate "$other"
check "covered again" stacked_over "$other" "$window"
check "same place and size at the end" unmoved

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
