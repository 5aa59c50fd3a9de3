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

# What software centres and application stores show, beyond what the validator requires.
has() { grep -qE "$1" "$metainfo" || fail "metainfo lacks $2"; }
has '<url type="homepage">https://[^<]+</url>' "an https homepage"
has '<url type="bugtracker">https://[^<]+</url>' "an https bug tracker"
has "<launchable type=\"desktop-id\">$id.desktop</launchable>" "the launchable desktop entry"
has '<content_rating type="oars-1\.[01]"' "a content rating"
has '<release version="[^"]+" date="[0-9]{4}-[0-9]{2}-[0-9]{2}"' "a release with its date"
has '<screenshot type="default">' "a default screenshot"
has '<caption>[^<]+</caption>' "a screenshot caption"
has '<image type="source" width="[0-9]+" height="[0-9]+">https://[^<]+\.png</image>' "the screenshot's https image"
has '<color type="primary" scheme_preference="light">#[0-9a-f]{6}</color>' "a light branding colour"
has '<color type="primary" scheme_preference="dark">#[0-9a-f]{6}</color>' "a dark branding colour"
# The developer as this system's AppStream reads it (a <developer> block from 1.0 on).
has '<developer id="[a-z0-9.]+">|<developer_name>' "the developer"
# The screenshot is served under the homepage.
homepage=$(sed -n 's|.*<url type="homepage">\(https://[^<]*\)</url>.*|\1|p' "$metainfo")
[[ "$(grep '<image ' "$metainfo")" == *">$homepage"* ]] || fail "the screenshot is not under the homepage $homepage"

# No error, warning or info from this system's validator. Its one pedantic hint,
# cid-contains-uppercase-letter, is the application id itself: the id names the installed
# files and the program's desktop file name, and stays as it is.
validation=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || { echo "$validation"; fail "appstreamcli validate failed"; }
issues=$(grep -E '^[EWIP]:' <<<"$validation" | grep -v ' cid-contains-uppercase-letter ' || true)
[ -z "$issues" ] || { echo "$validation"; fail "appstreamcli validate $(appstreamcli --version | head -1) reports issues"; }
echo "1 passed, 0 failed"
