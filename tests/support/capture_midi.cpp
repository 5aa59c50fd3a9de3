/*
 * Each backend from openBackend() holds only a reference to its MidiCapture and reports its
 * construction, messages and destruction to it. What was captured therefore outlives the backend,
 * but the MidiCapture must outlive every backend it made. One mutex guards the messages, the
 * counters, the open flag and the hook.
 */
#include "tests/support/capture_midi.h"

namespace tonkelin {

class CaptureBackend final : public MidiBackend {
public:
    explicit CaptureBackend(MidiCapture& owner) : m_owner(owner) { m_owner.opened(); }
    ~CaptureBackend() override { m_owner.closed(); }
    void sendShortMessage(std::uint32_t packed) override { m_owner.keep(packed); }
    std::string describe() const override { return "capture"; }

private:
    MidiCapture& m_owner;
};

std::unique_ptr<MidiBackend> MidiCapture::openBackend() {
    if (!present) return nullptr;
    return std::make_unique<CaptureBackend>(*this);
}

void MidiCapture::opened() {
    std::lock_guard lock(m_mutex);
    ++m_opens;
    m_isOpen = true;
}

void MidiCapture::keep(std::uint32_t packed) {
    // Read before locking, so the clock's code does not run under m_mutex; without a clock the
    // tick is 0.
    const std::uint32_t tick = m_clock ? m_clock->GetTickCount() : 0u;
    SendHook hook;
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back({packed, tick});
        // Copied, so that a setOnSend() from another thread cannot replace the function while it
        // runs.
        hook = m_onSend;
    }
    // Outside the lock: the hook may read the sink.
    if (hook) hook(packed);
}

void MidiCapture::closed() {
    std::lock_guard lock(m_mutex);
    ++m_closes;
    m_isOpen = false;
}

std::vector<MidiCapture::Message> MidiCapture::messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::uint32_t> MidiCapture::packed() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::uint32_t> out;
    out.reserve(m_messages.size());
    for (const Message& m : m_messages) out.push_back(m.packed);
    return out;
}

std::vector<MidiCapture::Message> MidiCapture::take() {
    std::vector<Message> out;
    std::lock_guard lock(m_mutex);
    // The swap empties m_messages under the same lock, so no message is lost between reading and
    // clearing.
    out.swap(m_messages);
    return out;
}

void MidiCapture::clear() {
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

int MidiCapture::opens() const {
    std::lock_guard lock(m_mutex);
    return m_opens;
}

int MidiCapture::closes() const {
    std::lock_guard lock(m_mutex);
    return m_closes;
}

bool MidiCapture::isOpen() const {
    std::lock_guard lock(m_mutex);
    return m_isOpen;
}

void MidiCapture::setOnSend(SendHook hook) {
    std::lock_guard lock(m_mutex);
    m_onSend = std::move(hook);
}

}  // namespace tonkelin
