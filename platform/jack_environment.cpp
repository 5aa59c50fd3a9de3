#include "platform/jack_environment.h"

#include <jack/jack.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/log.h"

namespace tonkelin {

namespace {

void logJackError(const char* message) {
    qCDebug(lcTonkelin) << "JACK:" << message;
}

void logJackInfo(const char* message) {
    qCDebug(lcTonkelin) << "JACK:" << message;
}

}  // namespace

void prepareJackLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(logJackError);
        jack_set_info_function(logJackInfo);
        // Libraries that open their own JACK clients (FluidSynth's audio driver) do not ask
        // libjack to leave the server alone; this tells it for all of them.
        setenv("JACK_NO_START_SERVER", "1", 1);
    });
}

bool jackServerNameUsable() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    if (name == nullptr) return true;
    // jack_client_name_size() counts the terminating null.
    return std::strlen(name) < static_cast<std::size_t>(jack_client_name_size());
}

}  // namespace tonkelin
