#include "platform/desktop/termination_signals.h"

namespace tonkelin {

// Without POSIX signals the system ends the program its own way.
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::drain() {}

}  // namespace tonkelin
