#!/usr/bin/env bash
# Starts the real program on its own X server and plays it as a user would, with real X
# events from xdotool, reading the screen's pixels: key colours while pressed and after
# release, the staff's lines and a head at its row, and the button pictures. Run with a
# device pixel ratio of 1 or 2; at 2 each pixel read must be a whole 2x2 block of one colour.
set -euo pipefail
program=$1
scale=${2:-1}
source "$(dirname "$0")/x_session.sh"
require_tools Xvfb xdotool xwininfo import convert
start_xvfb $((1024 * scale))x$((400 * scale))
export QT_SCALE_FACTOR=$scale
start_program "$program"
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
origin_x=$X
origin_y=$Y

failures=0
passes=0
shot() { import -window root "$work/screen.png"; }
# The colour of client pixel (x, y), as "r,g,b"; at scale 2 the whole 2x2 block must agree.
pixel() {
    local x=$(( origin_x + $1 * scale )) y=$(( origin_y + $2 * scale ))
    convert "$work/screen.png" -crop ${scale}x${scale}+$x+$y +repage -unique-colors \
        -depth 8 txt:- | awk 'NR>1 { gsub(/[()]/, "", $2); split($2, c, ","); printf "%d,%d,%d\n", c[1], c[2], c[3] }' \
        | tr '\n' ' ' | sed 's/ $//'
}
# expect NAME X Y COLOUR: the program draws in its own time, so the screen is read again until
# the pixel shows the colour; it must within ten seconds.
expect() {
    local got deadline=$(( $(now_ms) + 10000 ))
    while :; do
        shot
        got=$(pixel "$2" "$3")
        [ "$got" = "$4" ] && { passes=$((passes + 1)); return; }
        [ "$(now_ms)" -lt "$deadline" ] || break
        sleep 0.05
    done
    echo "FAIL: $1: pixel ($2,$3) is '$got', expected $4"
    failures=$((failures + 1))
}
# Client pixel to screen for xdotool, which works in device pixels.
at() { echo $(( origin_x + $1 * scale )) $(( origin_y + $2 * scale )); }

red=255,0,0 white=255,255,255 black=0,0,0 grey=192,192,192

expect "staff line" 12 36 $black          # panel row 34
expect "ledger guide" 42 66 $grey         # panel row 64, column 40
expect "staff space" 42 39 $white         # panel row 37
expect "white key" 430 56 $white          # Command1(31)
expect "black key" 220 20 $black          # Command1(13)
expect "record picture" 325 82 $red
expect "stop, disabled" 354 82 128,128,128

# Mouse on Command1(31), a G: red while held, its head on the staff, then all gone.
xdotool mousemove $(at 430 56) mousedown 1
expect "mouse-pressed key" 430 56 $red
expect "head of the mouse key" 42 33 $black   # panel row 31, column 40
xdotool mouseup 1
expect "released key" 430 56 $white
expect "head gone" 42 33 $white

# The computer key Z plays middle C on Command1(12): a head on the first ledger guide.
xdotool mousemove $(at 430 56)
xdotool keydown z
expect "key lit by Z" 210 56 $red
expect "middle C head" 42 66 $black
xdotool keyup z
expect "key after Z" 210 56 $white
expect "guide after Z" 42 66 $grey

# Record a note and stop: the stop and play pictures show once their buttons are enabled.
xdotool mousemove $(at 325 82) click 1
expect "stop picture" 354 82 0,192,0
xdotool mousemove $(at 430 56) click 1
xdotool mousemove $(at 354 82) click 1
expect "play picture" 381 82 0,0,255
expect "record again" 325 82 $red

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
