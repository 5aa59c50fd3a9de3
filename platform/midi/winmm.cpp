#include "platform/midi/winmm.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/log.h"
#include "platform/midi/mapper_thread.h"

namespace tonkelin {

namespace {

// The open outputs of this process, for closing them should it end by exit().
std::mutex& openOutputsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<Winmm*>& openOutputs() {
    static auto* outputs = new std::vector<Winmm*>;
    return *outputs;
}

}  // namespace

Winmm::Winmm(MidiBackendProvider& provider, std::optional<std::chrono::milliseconds> beginLimit)
    : m_provider(provider), m_beginLimit(beginLimit) {}

Winmm::~Winmm() {
    close();
}

unsigned Winmm::midiOutGetNumDevs() {
    return m_provider.deviceCount();
}

MMRESULT Winmm::midiOutOpen(HMIDIOUT* handle, std::uint32_t deviceId, std::uintptr_t /*callback*/,
                            std::uintptr_t /*instance*/, std::uint32_t /*flags*/) {
    if (handle == nullptr) return MMSYSERR_INVALHANDLE;
    if (deviceId != MIDI_MAPPER) return MMSYSERR_BADDEVICEID;
    if (m_handle != 0) return MMSYSERR_ALLOCATED;
    if (m_provider.deviceCount() == 0) {
        qCDebug(lcTonkelin) << "MIDI mapper: no output, running silent";
        return MIDIERR_NODEVICE;
    }
    m_thread = std::make_unique<MapperThread>(m_provider, m_beginLimit);
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(closeAllAtExit); });
    {
        std::lock_guard lock(openOutputsMutex());
        openOutputs().push_back(this);
    }
    m_handle = m_nextHandle++;
    *handle = m_handle;
    return MMSYSERR_NOERROR;
}

MMRESULT Winmm::midiOutShortMsg(HMIDIOUT handle, std::uint32_t message) {
    if (handle == 0 || handle != m_handle) return MMSYSERR_INVALHANDLE;
    return m_thread->post(message) ? MMSYSERR_NOERROR : MIDIERR_NOTREADY;
}

MMRESULT Winmm::midiOutClose(HMIDIOUT handle) {
    if (handle == 0 || handle != m_handle) return MMSYSERR_INVALHANDLE;
    close();
    return MMSYSERR_NOERROR;
}

void Winmm::begin() {
    if (m_handle != 0) m_thread->begin();
}

bool Winmm::flush(std::chrono::milliseconds limit) {
    return m_handle == 0 || m_thread->flush(limit);
}

void Winmm::close() {
    if (m_handle == 0) return;
    m_handle = 0;
    {
        std::lock_guard lock(openOutputsMutex());
        auto& outputs = openOutputs();
        outputs.erase(std::remove(outputs.begin(), outputs.end(), this), outputs.end());
    }
    m_thread->close();
    m_thread.reset();
}

void Winmm::closeAllAtExit() {
    std::vector<Winmm*> outputs;
    {
        std::lock_guard lock(openOutputsMutex());
        outputs = openOutputs();
    }
    for (Winmm* output : outputs) output->close();
}

}  // namespace tonkelin
