#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks that it holds the program and
# its desktop files and names the Debian packages it needs.
set -euo pipefail
build_dir=$1
id=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
command -v dpkg-shlibdeps >/dev/null || { echo "SKIP: dpkg-dev is not installed"; exit 77; }
cpack --config "$build_dir/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
fail() { echo "FAIL: $*"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 librtmidi6 libfluidsynth3 timgm6mb-soundfont fonts-ipafont-gothic; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/tonkelin ./usr/share/applications/$id.desktop \
         ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/icons/hicolor/256x256/apps/$id.png; do
    grep -q " $f\$" <<<"$contents" || fail "package lacks $f"
done
echo "1 passed, 0 failed"
