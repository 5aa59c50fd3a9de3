#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/midi/jack/jack_routes.h"

typedef struct _jack_client jack_client_t;

namespace tonkelin {

// Fills in whether a JACK server runs and its MIDI input ports. Never starts a server. A
// server that does not answer within about a second counts as none, and so it does on every
// later look while the call to it still hangs.
void lookAtJack(JackServerLook& look);

// The same look for the mapper that waits, about once a second, for a lost destination to
// come back: its client stays open from one look to the next (a client that came and went
// each time would cost this process and the server a good deal, and show in every patchbay),
// and is opened afresh once its server has gone. closeJackLookClient closes it.
void lookAgainAtJack(JackServerLook& look);

// The client of a look that found a MIDI input to send to: it is left open for the open of
// the port that follows, which saves that open a client of its own (a good part of the time
// to the first message). At most one is left at a time; the next look uses it again.
struct JackLookClient {
    jack_client_t* client = nullptr;
    std::string server;  // the server it belongs to
    std::atomic<bool> serverGone{false};
};

// The client left by the last look, for the server this process now uses and still there;
// the caller owns the client from then on and keeps this object as long as the client lives.
// Null when there is none; one left for another server, or whose server has gone, is closed.
std::shared_ptr<JackLookClient> takeJackLookClient();

// Closes the client left by the last look and the one kept by lookAgainAtJack, if any, each
// within about a second: a destination other than a JACK port has been chosen, the one
// awaited is back, or the mapper ends; a client of ours on the server would show in a
// patchbay for nothing (and take the name the built-in synthesizer's audio uses).
void closeJackLookClient();

}  // namespace tonkelin
