#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/midi/midi_destination.h"

namespace tonkelin::test {

// A MIDI destination whose look and open are the test's: a made-up system for the system's
// MIDI mapper. Its hooks run where the mapper calls them (prepare on the constructing thread,
// look and open on the look's and the mapper's threads).
class ScriptedDestination final : public MidiDestination {
public:
    using Look = std::function<MidiOffer()>;
    using Open = std::function<std::unique_ptr<MidiBackend>(const MidiRoute&)>;

    ScriptedDestination(std::string name, Look look, Open open)
        : m_name(std::move(name)), m_look(std::move(look)), m_open(std::move(open)) {}

    std::string_view name() const override { return m_name; }
    void prepare() override {
        if (onPrepare) onPrepare();
    }
    MidiOffer look() override { return m_look(); }
    std::unique_ptr<MidiBackend> open(const MidiRoute& route) override { return m_open(route); }
    void closeLookClient() override {
        if (onCloseLookClient) onCloseLookClient();
    }
    bool asksServer() const override { return server; }
    std::optional<MidiRoute> findReturned(const MidiRoute& lost) override {
        if (!onFindReturned) return {};
        return onFindReturned(lost);
    }

    std::function<void()> onPrepare;
    std::function<void()> onCloseLookClient;
    // Where a route of its that went away is found back; empty: never.
    std::function<std::optional<MidiRoute>(const MidiRoute& lost)> onFindReturned;
    // Its look asks a server, and is left out of the quick look.
    bool server = false;

private:
    std::string m_name;
    Look m_look;
    Open m_open;
};

// A system of one scripted destination.
inline MidiDestinations scriptedSystem(std::string name, ScriptedDestination::Look look,
                                       ScriptedDestination::Open open) {
    MidiDestinations destinations;
    destinations.push_back(
        std::make_unique<ScriptedDestination>(std::move(name), std::move(look), std::move(open)));
    return destinations;
}

// An offer of ports, best first, each counted as an output, on a system that runs.
inline MidiOffer offerOf(std::vector<std::string> targets) {
    MidiOffer offer;
    offer.running = true;
    for (std::string& target : targets) offer.routes.push_back({{}, std::move(target), {}, {}});
    offer.outputs = static_cast<unsigned>(offer.routes.size());
    return offer;
}

}  // namespace tonkelin::test
