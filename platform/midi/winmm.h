#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/midi/midi_backend.h"

namespace tonkelin {

class MapperThread;

using HMIDIOUT = std::uint32_t;
using MMRESULT = std::uint32_t;

constexpr std::uint32_t MIDI_MAPPER = 0xFFFFFFFFu;
constexpr std::uint32_t CALLBACK_NULL = 0;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MIDIERR_NOTREADY = 67;
constexpr MMRESULT MIDIERR_NODEVICE = 68;

// Stand-in for the system's MIDI output API with its mapper device, which sends to the
// destination the provider picks. With none, the open fails and every later call on the
// handle fails quietly. The mapper is the one owner of the output's state: the handle,
// whether it is open, and the notes it has left sounding, which its close ends.
//
// The destination is opened, sent to and closed on the mapper's own thread while the caller
// goes on; messages wait in order until it is ready, and sending never waits (a full queue
// drops). The thread looks at the system and opens the destination only once it is told to
// begin (the program's window has been drawn), or at the begin limit after the open should
// that never come.
//
// Should the process end while the output is open (the window system gone, exit() called),
// the output is closed on the way out.
class Winmm {
public:
    // How long an open output waits at most to be told to begin.
    static constexpr std::chrono::milliseconds kBeginLimit{1000};

    // `beginLimit`: none waits for begin() for good (tests that prove the program's start).
    explicit Winmm(MidiBackendProvider& provider,
                   std::optional<std::chrono::milliseconds> beginLimit = kBeginLimit);
    ~Winmm();
    Winmm(const Winmm&) = delete;
    Winmm& operator=(const Winmm&) = delete;

    unsigned midiOutGetNumDevs();
    MMRESULT midiOutOpen(HMIDIOUT* handle, std::uint32_t deviceId, std::uintptr_t callback,
                         std::uintptr_t instance, std::uint32_t flags);
    MMRESULT midiOutShortMsg(HMIDIOUT handle, std::uint32_t message);
    MMRESULT midiOutClose(HMIDIOUT handle);

    // The open output's thread may look at the system and open the destination now. Never
    // waits; nothing when the output is not open.
    void begin();

    // Waits until every message sent so far has reached the destination, at most `limit`;
    // false when it has not. At once when the output is not open. Only waits: an output not
    // yet begun holds it up. For tests and benchmarks, which look at what arrived; the program
    // itself never waits for its destination.
    bool flush(std::chrono::milliseconds limit);

private:
    static void closeAllAtExit();
    void close();

    MidiBackendProvider& m_provider;
    const std::optional<std::chrono::milliseconds> m_beginLimit;
    HMIDIOUT m_handle = 0;  // the handle while the output is open, else 0
    HMIDIOUT m_nextHandle = 0x1000;
    std::unique_ptr<MapperThread> m_thread;  // while the output is open
};

}  // namespace tonkelin
