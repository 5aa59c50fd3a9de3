#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tonkelin needs.
# Idempotent: does nothing when all packages are present. One apt-get call, so apt
# picks a consistent set of JACK2 packages.
#   install-deps.sh           what building and running need
#   install-deps.sh --tests   also the window managers the tests run the program under
set -euo pipefail

packages=(
    build-essential cmake pkg-config clang-format file
    qt6-base-dev qt6-base-dev-tools libxcb1-dev libxcb-xkb-dev
    librtmidi-dev libasound2-dev libjack-jackd2-dev jackd2
    libfluidsynth-dev fluidsynth timgm6mb-soundfont libpipewire-0.3-dev libvorbis-dev
    pulseaudio pulseaudio-utils
    fonts-ipafont-gothic
    libbenchmark-dev
    xvfb xauth xdotool x11-xkb-utils x11-utils openbox imagemagick
    desktop-file-utils appstream
)

# Only for the tests: window managers that tell their frame at different times (KWin pulls
# some 150 packages, about 180 MB; a private D-Bus session bus keeps its settings and xfwm4's),
# git for the format check's file list, and debootstrap for the Debian package's install into
# a fresh root of this release; PipeWire with its session manager and PulseAudio layer, for the
# built-in synthesizer's own PipeWire stream, heard at a private server's null sink.
if [ "${1:-}" = "--tests" ]; then
    packages+=(fluxbox kwin-x11 kwin-style-breeze icewm xfwm4 dbus-daemon git debootstrap debian-archive-keyring
               pipewire wireplumber pipewire-pulse)
    # The SoundFont list is checked against the files of Debian's General MIDI SoundFonts.
    packages+=(fluid-soundfont-gm)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks about realtime priority; take the default without a prompt.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
