#!/usr/bin/env bash
# Builds the benchmarks in an optimised build and runs them all, one after another, each
# printing its figures; at the end, the rows of the README's table of figures from this run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# The start-up and key-to-sound benchmarks measure against these peers, through these
# servers (PulseAudio; PipeWire with its session manager, its PulseAudio layer and the
# session bus the session manager needs; PipeWire's JACK face for the tuned peer); the rows are put
# together by Python.
bench_packages=(jack-keyboard pulseaudio pulseaudio-utils pipewire wireplumber pipewire-pulse
                pipewire-jack dbus-daemon libxcb-xtest0-dev python3)
missing=()
for p in "${bench_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

benches=(playback_bench key_handler_bench midi_send_bench fluidsynth_bench startup_bench
         pulse_key_bench)
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTONKELIN_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target "${benches[@]}"
out=build-bench/figures
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
# A benchmark that hangs (a lost message it waits for) is stopped after 15 minutes; the
# others still run.
run() {
    local name=$1
    shift
    echo "== $name"
    timeout 900 "$@" | tee "$out/$name.txt" || echo "$name failed or timed out ($?)"
}
run playback_bench ./build-bench/bench/playback_bench
run key_handler_bench ./build-bench/bench/key_handler_bench
for gb in midi_send_bench fluidsynth_bench; do
    run $gb ./build-bench/bench/$gb --benchmark_out="$out/$gb.json" --benchmark_out_format=json
done
# The built-in synthesizer in a fresh process once more, on two cores, as on a small machine.
if taskset -c 0,1 true 2>/dev/null; then
    run fluidsynth_bench_two_cores taskset -c 0,1 ./build-bench/bench/fluidsynth_bench \
        --benchmark_filter=FreshSynth --benchmark_out="$out/fluidsynth_bench_two_cores.json" \
        --benchmark_out_format=json
fi
# These two start programs on X servers of their own; their progress goes to stderr.
run startup_bench ./build-bench/bench/startup_bench 10 2>"$out/startup_bench.log"
# Key to sound through each sound server of the Debian desktop, one after the other.
for server in pulseaudio pipewire; do
    run "pulse_key_bench_$server" \
        ./build-bench/bench/pulse_key_bench 25 2 "$server" 2>"$out/pulse_key_bench_$server.log"
done

echo "== rows of the README's table, $(date +%F)"
python3 - "$out" <<'PY'
import json, re, sys
out = sys.argv[1]
# A benchmark that failed leaves no figures or half of them; its rows are left out.
def text(name):
    try:
        return open(f"{out}/{name}.txt").read()
    except OSError:
        return ""
def gb(name):
    try:
        runs = json.load(open(f"{out}/{name}.json"))["benchmarks"]
    except (OSError, ValueError, KeyError):
        return {}
    return {r["name"].split("/")[0]: r for r in runs if "error_occurred" not in r}
def row(what, measured, goal=""):
    print(f"| {what} | {measured} | {goal} |")

p = re.search(r"p50 (\d+) us, p99 (\d+) us, max (\d+) us", text("playback_bench"))
if p:
    row("playback of a 10000-line take on the real clock: arrival at the MIDI destination "
        "(through the mapper's thread) minus due time",
        f"p50 {p[1]} µs, p99 {p[2]} µs, max {int(p[3]) / 1000:.1f} ms", "p99 ≤ 1 ms")
c = re.search(r"([\d.]+) % of one core", text("playback_bench"))
if c:
    row("CPU while playback waits", f"{float(c[1]):.1f} % of one core", "≤ 5 %")
k = re.search(r"median ([\d.]+) us, p99 ([\d.]+) us", text("key_handler_bench"))
if k:
    row("key-down handler to its note-on at the MIDI destination, through the mapper's thread",
        f"median {k[1]} µs, p99 {k[2]} µs", "median ≤ 20 µs")
m = gb("midi_send_bench")
def ns(r, key):
    return r.get(key, 0)
if "BM_NoteOnHandedToMapperQueue" in m:
    r = m["BM_NoteOnHandedToMapperQueue"]
    row("`NoteOn` handed to the MIDI mapper's queue (all the window waits for)",
        f"median {ns(r, 'median_ns'):.0f} ns, p99 {ns(r, 'p99_ns'):.0f} ns")
if "BM_NoteOnToJackPortQueue" in m:
    r = m["BM_NoteOnToJackPortQueue"]
    row("`NoteOn` to the message in the JACK port's queue, through the mapper's thread",
        f"median {ns(r, 'median_ns') / 1e3:.1f} µs, p99 {ns(r, 'p99_ns') / 1e3:.1f} µs")
if "BM_NoteOnToJackPeer" in m:
    r = m["BM_NoteOnToJackPeer"]
    row(f"`NoteOn` to a JACK peer receiving it (one period is {r.get('jack_period_ms', 0):.1f} ms)",
        f"median {ns(r, 'median_ns') / 1e6:.1f} ms, p99 {ns(r, 'p99_ns') / 1e6:.1f} ms")
if "BM_LookAtSystemMidi" in m and "BM_OpenBackendOnJackPort" in m:
    row("looking for MIDI destinations at start-up / opening a JACK port",
        f"{m['BM_LookAtSystemMidi']['real_time']:.0f} ms / "
        f"{m['BM_OpenBackendOnJackPort']['real_time']:.0f} ms")
e = gb("fluidsynth_bench")
if "BM_SoundFontLoad_TimGM6mb" in e:
    row("loading TimGM6mb into the built-in synthesizer",
        f"{e['BM_SoundFontLoad_TimGM6mb']['real_time']:.1f} ms", "≤ 100 ms")
if "BM_SoundFontLoad_SystemDefault" in e:
    row("loading Debian's default General MIDI SoundFont",
        f"{e['BM_SoundFontLoad_SystemDefault']['real_time']:.0f} ms")
if "BM_AudioBufferLatency" in e:
    row("built-in synthesizer's audio buffer at 48 kHz through ALSA, 4 periods of 128 frames "
        "(through PulseAudio one period, 2.7 ms; through PipeWire's PulseAudio layer 2 periods "
        "of 64 frames, which the layer holds as 512 frames, 10.7 ms)",
        f"{e['BM_AudioBufferLatency']['buffer_ms']:.1f} ms", "≤ 11 ms")
if "BM_ResidentMemory_TimGM6mb" in e:
    row("resident memory with the built-in synthesizer on JACK, TimGM6mb (without JACK's shared memory)",
        f"{e['BM_ResidentMemory_TimGM6mb'].get('rss_without_shm_MB', 0):.0f} MB", "≤ 60 MB")
if "BM_ResidentMemory_SystemDefault" in e:
    row("the same with Debian's default SoundFont",
        f"{e['BM_ResidentMemory_SystemDefault'].get('rss_without_shm_MB', 0):.0f} MB")
def over(megabytes):
    return f"+ {megabytes:.0f}" if megabytes >= 0 else f"− {-megabytes:.0f}"
soundfonts = (("TimGM6mb", "TimGM6mb"), ("MuseScoreGeneralLite", "MuseScore General Lite"),
              ("MuseScoreGeneralFull", "MuseScore General (full)"), ("FluidR3", "FluidR3"))
first = True
for key, name in soundfonts:
    f = e.get(f"BM_FreshSynth_{key}")
    if not f:
        continue
    what = (f"{name} in the built-in synthesizer, in a fresh process: FluidSynth loaded, the "
            "tables read and the piano loaded / private memory with the piano playing / an "
            "instrument change (church organ) to its sound / the slowest first choice of any "
            "program (numbered from 1)") if first else f"the same with {name}"
    row(what,
        f"{f['ready_ms']:.0f} ms / {f['private_MB']:.0f} MB (file {f['file_MB']:.0f} MB "
        f"{over(f['over_file_MB'])} MB) / {f['change_to_sound_ms']:.1f} ms / "
        f"{f['slowest_change_ms']:.0f} ms (program {int(f['slowest_change_program']) + 1})",
        "≤ 300 ms / file + 40 MB / ≤ 100 ms")
    first = False
two = gb("fluidsynth_bench_two_cores")
found = [(name, two[f"BM_FreshSynth_{key}"]) for key, name in soundfonts
         if f"BM_FreshSynth_{key}" in two]
if found:
    row("the same on two cores (`taskset -c 0,1`): " + " / ".join(n for n, _ in found),
        "ready " + " / ".join(f"{f['ready_ms']:.0f}" for _, f in found) +
        " ms; slowest first choice " +
        " / ".join(f"{f['slowest_change_ms']:.0f} (program {int(f['slowest_change_program']) + 1})"
                   for _, f in found) + " ms")
# The start-up and key-to-sound benchmarks print their own rows.
for name in ("startup_bench", "pulse_key_bench_pulseaudio", "pulse_key_bench_pipewire"):
    for line in text(name).splitlines():
        if line.startswith("| "):
            print(line)
PY
