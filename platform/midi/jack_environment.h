#pragma once

namespace tonkelin {

// Makes libjack safe for this program before any JACK client opens: its messages go to the
// developers' log instead of stderr, and no client of this process, ours or a library's,
// starts a JACK server when none runs. Idempotent.
void prepareJackLibrary();

// Whether libjack can take the name of the server it would connect to (JACK_DEFAULT_SERVER,
// else "default"). libjack copies that name, unchecked, into a buffer of the size of a client
// name while it builds the path of the server's socket, and smashes its own stack when the
// name is longer; no server can run under such a name either. Makes no call that reaches a
// server. When false, no JACK client may be opened: there is no JACK server.
bool jackServerNameUsable();

}  // namespace tonkelin
