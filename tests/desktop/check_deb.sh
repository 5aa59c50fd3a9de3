#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks what it must hold: the program and
# its desktop files, a dependency on the package of every library the program links and of
# the FluidSynth it loads, each as this system names it; and that it installs with
# `apt install ./tonkelin_*.deb` into a fresh root of this system's Debian release, where
# the installed program starts, shows its window, stays up and ends normally on SIGTERM.
# The fresh root is copied each time from a pristine one kept in /var/cache/tonkelin, made
# with debootstrap from the archive this system's apt uses when it is not there yet.
set -euo pipefail
build_dir=$1
id=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
source "$here/../../scripts/debian-root.sh"
scratch=
finish() {
    # The program in the root ends on the stop file, or with its X server.
    [ -z "$scratch" ] || touch "$scratch/root/stop" 2>/dev/null || true
    cleanup
    [ -z "$scratch" ] || rm -rf --one-file-system "$scratch"
}
trap finish EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v dpkg-shlibdeps >/dev/null || { echo "SKIP: dpkg-dev is not installed"; exit 77; }

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/tonkelin ./usr/share/applications/$id.desktop \
         ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/icons/hicolor/256x256/apps/$id.png; do
    grep -q " $f\$" <<<"$contents" || fail "package lacks $f"
done

# The Debian package that holds a library file of this system.
# dpkg knows a file by the path its package gave, which with a merged /usr may differ from
# the linker's by a leading /usr or a symbolic link.
owner() {
    local path found
    for path in "$1" "$(readlink -f "$1")"; do
        for path in "$path" "${path#/usr}" "/usr$path"; do
            found=$(dpkg-query -S "$path" 2>/dev/null | sed -n '1s/^\([^:,]*\).*/\1/p') || true
            [ -n "$found" ] && { echo "$found"; return; }
        done
    done
}
depends=$(dpkg-deb -f "$deb" Depends)
depends_on() { tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qx "$1"; }
dpkg-deb -x "$deb" "$work/unpacked"
program=$work/unpacked/usr/bin/tonkelin
libraries=$(ldconfig -p)
library_file() { awk -v n="$1" '$1 == n && /x86-64/ { print $NF; exit }' <<<"$libraries"; }
linked=$(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }')
[ -n "$linked" ] || fail "the program links no library"
for soname in $linked; do
    file=$(library_file "$soname")
    [ -n "$file" ] || fail "$soname is not installed here"
    package=$(owner "$file")
    [ -n "$package" ] || fail "no Debian package holds $file"
    depends_on "$package" || fail "Depends lacks $package (for $soname): $depends"
done
# The libraries loaded at run time: FluidSynth, and libvorbisfile for an SF3 SoundFont. Each
# one's name is in the program as a Qt string literal (UTF-16) or as plain text.
for loaded in 'libfluidsynth\.so\.[0-9]+' 'libvorbisfile\.so\.[0-9]+'; do
    soname=$({ strings -a -el "$program"; strings -a "$program"; } | grep -oE "$loaded" | sed -n 1p) || true
    [ -n "$soname" ] || fail "the program names no library $loaded to load"
    file=$(library_file "$soname")
    [ -n "$file" ] || fail "$soname is not installed here"
    depends_on "$(owner "$file")" || fail "Depends lacks $(owner "$file") (for $soname): $depends"
done
for p in timgm6mb-soundfont fonts-ipafont-gothic; do
    depends_on "$p" || fail "Depends lacks $p: $depends"
done
echo "the package holds the program and its desktop files; Depends: $depends"

# Into a fresh root of this release.
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing into a fresh Debian root needs root"; exit 77; }
. /etc/os-release
[ "${ID:-}" = debian ] && [ -n "${VERSION_CODENAME:-}" ] || { echo "SKIP: not a Debian release"; exit 77; }
require_tools debootstrap unshare chroot Xvfb xdotool
pristine=/var/cache/tonkelin/deb-install-$VERSION_CODENAME
mkdir -p /var/cache/tonkelin
started=$(now_ms)
flock "$pristine.lock" bash -c 'source "$1"; debian_root_make "$2" "$3"' make_root \
    "$here/../../scripts/debian-root.sh" "$VERSION_CODENAME" "$pristine" || fail "could not make a $VERSION_CODENAME root"
scratch=$(mktemp -d /var/tmp/tonkelin-deb-root.XXXXXX)
cp -a --reflink=auto "$pristine/." "$scratch/"
echo "fresh $VERSION_CODENAME root in $(( $(now_ms) - started )) ms"
cp "$deb" "$scratch/root/"
started=$(now_ms)
debian_root_run "$scratch" bash -euc '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends ./root/'"$(basename "$deb")"'
' >"$work/apt.log" 2>&1 || { tail -n 40 "$work/apt.log"; fail "apt install ./$(basename "$deb") failed in a fresh $VERSION_CODENAME root"; }
echo "installed with its dependencies in $(( $(now_ms) - started )) ms ($(grep -c '^Setting up' "$work/apt.log") packages)"
[ -x "$scratch/usr/bin/tonkelin" ] || fail "apt put no /usr/bin/tonkelin in place"

# The installed program on an X server outside the root (its socket is the abstract one,
# which the root shares): started from the root's own PATH, it must show its window and keep
# running until SIGTERM ends it, which it must do with exit status 0.
start_xvfb 1024x400
# A sanitizer build's program keeps the suite's sanitizer settings, its leak suppressions
# copied into the root, but not its leak check: in a bare root Qt 6.8's desktop services keep
# a few objects of their own to the end (QGenericUnixServices), and the program's own leaks
# are the other tests' to find.
sanitizer_settings=()
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    value=${!name:-}
    [ -n "$value" ] || continue
    if [[ $value =~ suppressions=([^:]+) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
        cp "${BASH_REMATCH[1]}" "$scratch/root/$name.supp"
        value=${value/${BASH_REMATCH[1]}//root/$name.supp}
    fi
    [ "$name" = ASAN_OPTIONS ] && value=$value:detect_leaks=0
    sanitizer_settings+=("$name=$value")
done
debian_root_run "$scratch" env DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb JACK_NO_START_SERVER=1 "${sanitizer_settings[@]}" \
    QT_LOGGING_RULES="tonkelin.debug=true" bash -c '
        tonkelin >/root/program.log 2>&1 &
        program=$!
        until [ -e /root/stop ]; do
            kill -0 $program 2>/dev/null || break
            sleep 0.1
        done
        kill -TERM $program 2>/dev/null
        wait $program
        echo $? >/root/status
    ' &
pids+=($!)
root_pid=${pids[-1]}
wait_while_running "$root_pid" 60 find_window '^Tonkelin v1\.02$' \
    || { cat "$scratch/root/program.log"; fail "the installed program showed no window"; }
window=$found
wait_for 30 window_ready || fail "the installed program's window was not shown"
# Up and working: the MIDI mapper has begun once the window was drawn.
wait_while_running "$root_pid" 60 grep -q 'MIDI mapper' "$scratch/root/program.log" \
    || { cat "$scratch/root/program.log"; fail "the installed program did not start its MIDI mapper"; }
sleep 1
running "$root_pid" && [ ! -e "$scratch/root/status" ] || { cat "$scratch/root/program.log"; fail "the installed program did not stay up"; }
touch "$scratch/root/stop"
wait_while_running "$root_pid" 30 test -s "$scratch/root/status" || fail "the installed program did not end on SIGTERM"
wait "$root_pid" || true
status=$(cat "$scratch/root/status")
[ "$status" = 0 ] || { cat "$scratch/root/program.log"; fail "the installed program ended with status $status on SIGTERM"; }
echo "1 passed, 0 failed"
