# Fresh Debian roots for the release checks: sourced by scripts/test-debian13.sh and by the
# Debian package's install test. Needs root (debootstrap, mount namespaces, chroot).

# The Debian archive this system's apt uses (its first source that carries a release itself,
# not the security archive), so a root is made from the same place as the system's packages.
debian_archive() {
    local files=() f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && files+=("$f")
    done
    [ ${#files[@]} -gt 0 ] || return 1
    awk '
        # One-line style: deb [options] URI SUITE COMPONENTS...
        /^[ \t]*deb[ \t]/ {
            n = 2
            if ($2 ~ /^\[/) { while ($n !~ /\]$/) n++; n++ }
            if ($(n) !~ /security/ && $(n + 1) !~ /-/) { print $(n); exit }
        }
        # deb822 style: paragraphs with Types, URIs and Suites.
        /^[ \t]*$/ { check() }
        /^Types:/ { types = $0 }
        /^URIs:/ { uri = $2 }
        /^Suites:/ { suites = $0 }
        END { check() }
        function check() {
            if (!done && types ~ /[ \t]deb([ \t]|$)/ && uri != "" && uri !~ /security/ && suites ~ /:[ \t]*[a-z]+([ \t]|$)/) {
                print uri; done = 1; exit
            }
            types = ""; uri = ""; suites = ""
        }
    ' "${files[@]}"
}

# Makes a minimal Debian root of SUITE at DIR unless one is there (made whole in a scratch
# folder beside it and moved into place, so a broken run leaves no half root).
debian_root_make() {
    local suite=$1 dir=$2 archive
    [ -x "$dir/usr/bin/apt-get" ] && return 0
    archive=$(debian_archive) || { echo "no Debian archive found in the apt configuration" >&2; return 1; }
    [ -n "$archive" ] || { echo "no Debian archive found in the apt configuration" >&2; return 1; }
    mkdir -p "$(dirname "$dir")"
    rm -rf "$dir.partial"
    debootstrap --variant=minbase "$suite" "$dir.partial" "$archive" >"$dir.partial.log" 2>&1 \
        || { tail -20 "$dir.partial.log" >&2; return 1; }
    mv "$dir.partial" "$dir"
    rm -f "$dir.partial.log"
}

# Runs a command in the root DIR, in a mount namespace of its own: its own /proc, a minimal
# /dev with private shared memory (/dev/shm) and pseudo-terminals, the system's /sys read
# only, and a private /tmp. Nothing it mounts is seen outside, and all of it goes when the
# command ends. The environment is a clean one.
debian_root_run() {
    local dir=$1
    shift
    cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
    unshare --mount --propagation private -- bash -euc '
        dir=$1
        shift
        # The root is a mount of its own, so that a namespace made inside it again can set
        # its propagation (chroot to a plain folder leaves / without a mount).
        mount --rbind "$dir" "$dir"
        mount -t proc proc "$dir/proc"
        mount -t sysfs -o ro sysfs "$dir/sys" 2>/dev/null || mount --rbind -o ro /sys "$dir/sys"
        mount -t tmpfs -o mode=0755,size=16m tmpfs "$dir/dev"
        for node in null zero full random urandom tty; do
            touch "$dir/dev/$node"
            mount --bind "/dev/$node" "$dir/dev/$node"
        done
        mkdir "$dir/dev/pts" "$dir/dev/shm"
        mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$dir/dev/pts"
        ln -s pts/ptmx "$dir/dev/ptmx"
        ln -s /proc/self/fd "$dir/dev/fd"
        ln -s /proc/self/fd/0 "$dir/dev/stdin"
        ln -s /proc/self/fd/1 "$dir/dev/stdout"
        ln -s /proc/self/fd/2 "$dir/dev/stderr"
        mount -t tmpfs -o mode=1777,size=2g tmpfs "$dir/dev/shm"
        mount -t tmpfs -o mode=1777 tmpfs "$dir/tmp"
        exec chroot "$dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            LANG=C.UTF-8 TERM="${TERM:-dumb}" ${CI:+CI=$CI} "$@"
    ' debian_root_run "$dir" "$@"
}
