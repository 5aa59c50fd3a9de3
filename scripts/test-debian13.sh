#!/usr/bin/env bash
# Runs the README's test command, `bash scripts/test.sh`, on Debian 13 (trixie) as a new user
# would: in a minimal Debian 13 root made with debootstrap from the archive this system's apt
# uses, on a fresh clone of this repository at COMMIT (default: this checkout's HEAD), in a
# mount namespace of its own with its own /proc, /dev, shared memory and /tmp.
#   bash scripts/test-debian13.sh [COMMIT]
# Needs root. The root is kept between runs (in $TONKELIN_DEBIAN13_ROOT, by default
# /var/cache/tonkelin/debian13), with what install-deps.sh installed in it; the clone is made
# anew each time. The log goes to the root's /work/test-debian13.log as well. The last line
# says whether every test passed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/debian-root.sh"
[ "$(id -u)" -eq 0 ] || { echo "test-debian13.sh needs root (debootstrap, mount namespaces, chroot)"; exit 2; }
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
short=$(git -C "$repo" rev-parse --short "$commit")
root=${TONKELIN_DEBIAN13_ROOT:-/var/cache/tonkelin/debian13}
mkdir -p "$(dirname "$root")"
# One run at a time in a root.
exec 9>"$root.lock"
flock 9

stamp() { date -u +%H:%M:%S; }
started=$(date +%s)
elapsed() { local s=$(( $(date +%s) - started )); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

if [ ! -x "$root/usr/bin/apt-get" ]; then
    if ! command -v debootstrap >/dev/null; then
        echo "$(stamp) == installing debootstrap"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            debootstrap debian-archive-keyring >/dev/null \
            || { apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
                --no-install-recommends debootstrap debian-archive-keyring >/dev/null; }
    fi
    echo "$(stamp) == making the Debian 13 root $root with debootstrap"
    debian_root_make trixie "$root"
    echo "$(stamp) == root made after $(elapsed)"
fi

echo "$(stamp) == a fresh clone of $short in $root/work/tonkelin"
rm -rf --one-file-system "$root/work/tonkelin"
mkdir -p "$root/work"
git clone -q --no-checkout "$repo" "$root/work/tonkelin"
git -C "$root/work/tonkelin" fetch -q "$repo" "$commit" 2>/dev/null || true
git -C "$root/work/tonkelin" checkout -q --detach "$commit"

log=$root/work/test-debian13.log
echo "$(stamp) == bash scripts/test.sh in the Debian 13 root"
status=0
debian_root_run "$root" bash -c 'cd /work/tonkelin && bash scripts/test.sh' 2>&1 \
    | while IFS= read -r line; do printf '%s %s\n' "$(stamp)" "$line"; done | tee "$log" || status=$?
if [ "$status" -eq 0 ]; then
    echo "Debian 13 check of $short: every test passed in both builds ($(elapsed))"
else
    echo "Debian 13 check of $short: FAILED, see the log above or $log ($(elapsed))"
fi
exit "$status"
