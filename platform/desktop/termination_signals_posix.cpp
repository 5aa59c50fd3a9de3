/*
 * Turns termination signals into a Qt signal through a socket pair: the handler writes a byte to
 * one end, the event loop wakes on the other, and drain() empties it and emits received().
 * Receivers are thus free of the limits on signal handlers.
 */
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/desktop/termination_signals.h"

namespace tonkelin {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the event loop.
volatile std::sig_atomic_t g_writeEnd = -1;

extern "C" void onTerminationSignal(int /*signal*/) {
    const int savedErrno = errno;
    const char byte = 1;
    // Only async-signal-safe calls here. A full socket already carries a request.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // On failure m_fds keeps its -1 values, the signals keep their present actions and the
    // destructor has nothing to undo.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) != 0) return;
    g_writeEnd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last, when the socket and notifier are ready.
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (m_fds[0] < 0) return;
    for (int signal : kSignals) std::signal(signal, SIG_DFL);
    g_writeEnd = -1;
    delete m_notifier;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void TerminationSignals::drain() {
    char bytes[64];
    // The socket is non-blocking, so reading ends once it is empty; signals that pile up give one
    // received().
    while (::read(m_fds[1], bytes, sizeof bytes) > 0) {
    }
    emit received();
}

}  // namespace tonkelin
