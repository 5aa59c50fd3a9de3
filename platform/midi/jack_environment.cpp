#include "platform/midi/jack_environment.h"

#include <jack/jack.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/log.h"

namespace tonkelin {

namespace {

// libjack reports from its own threads too, and ends its notification thread by cancelling
// it; a cancellation inside Qt's logging (which writes, a cancellation point, in code that
// must not throw) would abort the program. The thread is cancelled after the message instead.
void logJack(const char* message) {
    int previous = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    qCDebug(lcTonkelin) << "JACK:" << message;
    pthread_setcancelstate(previous, nullptr);
}

}  // namespace

void prepareJackLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(logJack);
        jack_set_info_function(logJack);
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
