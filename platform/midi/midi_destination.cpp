#include "platform/midi/midi_destination.h"

namespace tonkelin {

namespace {

class AssembledDestination final : public MidiDestination {
public:
    explicit AssembledDestination(MidiDestinationParts parts) : m_parts(std::move(parts)) {}

    std::string_view name() const override { return m_parts.name; }
    void prepare() override {
        if (m_parts.prepare) m_parts.prepare();
    }
    MidiOffer look() override { return m_parts.look(); }
    std::unique_ptr<MidiBackend> open(const MidiRoute& route) override {
        return m_parts.open(route);
    }
    void closeLookClient() override {
        if (m_parts.closeLookClient) m_parts.closeLookClient();
    }
    bool asksServer() const override { return m_parts.asksServer; }
    std::optional<MidiRoute> findReturned(const MidiRoute& lost) override {
        if (!m_parts.findReturned) return {};
        return m_parts.findReturned(lost);
    }

private:
    const MidiDestinationParts m_parts;
};

}  // namespace

std::unique_ptr<MidiDestination> makeMidiDestination(MidiDestinationParts parts) {
    return std::make_unique<AssembledDestination>(std::move(parts));
}

}  // namespace tonkelin
