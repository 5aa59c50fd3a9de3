#!/usr/bin/env bash
# The README's way: a fresh checkout, `bash scripts/run.sh` (which configures and builds the
# program and starts it), the program closed, then `cmake --install build` into a scratch
# prefix, where everything a desktop needs must be in place.
set -euo pipefail
source_dir=$1
id=$2
work=$(mktemp -d)
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A copy of the sources without any build tree, as a fresh checkout has them.
checkout=$work/tonkelin
mkdir "$checkout"
tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$checkout" -xf -

# run.sh ends by starting the program in place of itself; it is closed once it runs, which
# its developers' log tells: the MIDI mapper says where it sends once the window is up.
export QT_QPA_PLATFORM=offscreen JACK_NO_START_SERVER=1 QT_LOGGING_RULES="tonkelin.debug=true"
bash "$checkout/scripts/run.sh" >"$work/run.log" 2>&1 &
program_pid=$!
started() { grep -q 'MIDI mapper' "$work/run.log"; }
until started; do
    kill -0 "$program_pid" 2>/dev/null || { echo "FAIL: run.sh ended before the program started"; cat "$work/run.log"; exit 1; }
    sleep 0.2
done
kill -TERM "$program_pid"
wait "$program_pid" || { echo "FAIL: the program did not end normally"; cat "$work/run.log"; exit 1; }
program_pid=

bash "$source_dir/tests/desktop/check_install.sh" "$checkout/build" "$checkout" "$id"
