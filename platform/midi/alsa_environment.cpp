/*
 * Formats the ALSA library's printf-style errors into the debug log; call_once makes the handler's
 * installation happen a single time, even with concurrent callers.
 */
#include "platform/midi/alsa_environment.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/log.h"

namespace tonkelin {

namespace {

void logAlsaError(const char* file, int line, const char* function, int error, const char* format,
                  ...) {
    if (!lcTonkelin().isDebugEnabled()) return;
    // Longer messages are cut at 511 characters, as vsnprintf bounds the write and ends the text
    // with a null.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qCDebug(lcTonkelin).nospace() << "ALSA: " << file << ":" << line << " " << function << ": "
                                  << text << (error != 0 ? ": " : "")
                                  << (error != 0 ? snd_strerror(error) : "");
}

}  // namespace

void prepareAlsaLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(logAlsaError); });
}

}  // namespace tonkelin
