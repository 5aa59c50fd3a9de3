#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs to find the
# program: the executable, the launcher entry, the metainfo and the icons, all under one id.
set -euo pipefail
build_dir=$1
source_dir=$2
id=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/tonkelin" ] || fail "no executable"
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$desktop" ] || fail "no desktop file"
[ -f "$metainfo" ] || fail "no metainfo"
for size in 32 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$icon" ] || fail "no ${size}px icon"
    identify -format '%w %h' "$icon" | grep -qx "$size $size" || fail "${size}px icon has the wrong size"
done
# Scaled by whole steps: every 2x2 block of the 64px icon is one colour of the 32px one.
convert "$prefix/share/icons/hicolor/64x64/apps/$id.png" -sample 32x32 "$prefix/down.png"
[ "$(compare -metric AE "$source_dir/assets/icon.png" "$prefix/down.png" null: 2>&1)" = 0 ] \
    || fail "the 64px icon is not the 32px one scaled crisply"

grep -qx "Icon=$id" "$desktop" || fail "desktop file names another icon"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo names another id"
grep -qaF "$id" "$prefix/bin/tonkelin" || fail "the program sets another desktop file name"

desktop-file-validate "$desktop"
appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null || appstreamcli validate --no-net "$metainfo"
echo "1 passed, 0 failed"
