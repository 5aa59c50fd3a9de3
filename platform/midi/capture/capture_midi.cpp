#include "platform/midi/capture/capture_midi.h"

namespace tonkelin {

namespace {

class CaptureBackend final : public MidiBackend {
public:
    CaptureBackend(MidiCapture& owner, TickSource* clock) : m_owner(owner), m_clock(clock) {
        ++m_owner.opens;
        m_owner.isOpen = true;
    }
    ~CaptureBackend() override {
        ++m_owner.closes;
        m_owner.isOpen = false;
    }
    void sendShortMessage(std::uint32_t packed) override {
        m_owner.messages.push_back({packed, m_clock ? m_clock->GetTickCount() : 0u});
        if (m_owner.onSend) m_owner.onSend(packed);
    }
    std::string describe() const override { return "capture"; }

private:
    MidiCapture& m_owner;
    TickSource* m_clock;
};

}  // namespace

std::unique_ptr<MidiBackend> MidiCapture::openMapper() {
    if (!present) return nullptr;
    return std::make_unique<CaptureBackend>(*this, m_clock);
}

std::vector<std::uint32_t> MidiCapture::packed() const {
    std::vector<std::uint32_t> out;
    out.reserve(messages.size());
    for (const Message& m : messages) out.push_back(m.packed);
    return out;
}

}  // namespace tonkelin
