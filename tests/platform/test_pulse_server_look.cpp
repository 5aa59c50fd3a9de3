// Which server answers the PulseAudio API, and how the built-in synthesizer buffers for it.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>

#include "platform/midi/fluidsynth/fluidsynth_backend.h"
#include "platform/midi/fluidsynth/fluidsynth_library.h"
#include "platform/midi/fluidsynth/pipewire_socket.h"
#include "platform/midi/fluidsynth/pulse_server_look.h"

using namespace tonkelin;

// Lets QTest keep the two enums in table columns and hand them back through QFETCH, which both go
// through QVariant.
Q_DECLARE_METATYPE(tonkelin::PulseServer)
Q_DECLARE_METATYPE(tonkelin::FluidSynthAudio)

namespace {

// A child process called `name` listening on `path`, as a sound server does; stopped on
// destruction.
class FakeServer {
public:
    // Forks a child that binds, listens and then sends one byte through a pipe. The parent blocks
    // on that byte, so by the time the constructor returns the socket either accepts connections
    // or listening() is false.
    FakeServer(const char* name, const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            // Gives the child the name the look is to find. Linux keeps 15 characters of it, and
            // "pipewire-pulse", the longest one used here, has 14.
            prctl(PR_SET_NAME, name);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address was zeroed above, so the copied path is followed by a null byte without
            // adding one.
            std::memcpy(address.sun_path, path.c_str(), path.size());
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
                listen(fd, 4) != 0) {
                // _exit, not exit: the child is a copy of the test process and must not run its
                // exit handlers or flush its buffered output a second time.
                _exit(1);
            }
            // Sent only after listen() has succeeded; sent earlier, the test could connect to a
            // socket that still refuses it.
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1) _exit(1);
            // Nothing calls accept(): the kernel completes connections up to the backlog of 4, and
            // the child only has to stay alive as the socket's owner.
            for (;;) pause();
        }
        // The parent's copy of the write end has to go before the read. A child that fails then
        // leaves no writer, and read() returns 0 instead of blocking forever.
        close(ready[1]);
        char byte = 0;
        m_listening = m_pid > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    // The guard matters: after a failed pipe or fork m_pid is -1, and kill(-1) would signal every
    // process the user may signal. waitpid reaps the child so that no zombie is left.
    ~FakeServer() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    bool listening() const { return m_listening; }

private:
    pid_t m_pid = -1;
    bool m_listening = false;
};

// The frames a sound server holds of a FluidSynth stream, by the server's own rules.
// PulseAudio, asked to adjust its latency, holds one period, else the whole buffer that
// FluidSynth caps it at. PipeWire's PulseAudio layer holds one of its own periods (at least
// 256 frames) and twice the stream's smallest request, which it takes no lower than 256
// frames unless the whole buffer allowed (when FluidSynth caps it) is smaller.
int heldByServer(PulseServer server, bool adjustLatency, int periods, int periodSize) {
    // FluidSynth's whole buffer in frames: two periods of 64 make 128.
    const int whole = periods * periodSize;
    if (server == PulseServer::PipeWire) {
        constexpr int kPipeWirePeriod = 256;
        // With latency adjustment on, the request stays at 256 however small the buffer is; with
        // it off, a buffer of 128 frames brings it down to 128.
        const int smallestRequest =
            adjustLatency ? kPipeWirePeriod : std::min(kPipeWirePeriod, whole);
        // For a buffer of 128 frames this gives 256 + 2 * 128 = 512 without latency adjustment,
        // and 256 + 2 * 256 = 768 with it.
        return kPipeWirePeriod + 2 * smallestRequest;
    }
    return adjustLatency ? periodSize : whole;
}

}  // namespace

// Each test runs once per row of the _data function that shares its name; lookWithoutServer has
// none and runs once. Only look() starts child processes, and buffering() works on FluidSynth's
// settings without opening any audio.
class TestPulseServerLook : public QObject {
    Q_OBJECT

private slots:
    void socketPath_data() {
        QTest::addColumn<QString>("pulseServer");
        QTest::addColumn<QString>("runtimeDir");
        QTest::addColumn<QString>("path");
        QTest::newRow("the desktop's default") << ""
                                               << "/run/user/1000"
                                               << "/run/user/1000/pulse/native";
        QTest::newRow("a local server named") << "unix:/tmp/pulse-x/native"
                                              << "/run/user/1000"
                                              << "/tmp/pulse-x/native";
        QTest::newRow("a server over TCP") << "tcp:studio:4713"
                                           << "/run/user/1000"
                                           << "";
        QTest::newRow("a list of servers") << "unix:/tmp/a unix:/tmp/b"
                                           << "/run/user/1000"
                                           << "";
        QTest::newRow("no runtime directory") << ""
                                              << ""
                                              << "";
    }
    void socketPath() {
        QFETCH(QString, pulseServer);
        QFETCH(QString, runtimeDir);
        QFETCH(QString, path);
        const QByteArray server = pulseServer.toUtf8();
        const QByteArray dir = runtimeDir.toUtf8();
        // An empty server column is passed as a null pointer, as getenv reports an unset variable.
        // The byte arrays are named variables because the pointers into them must stay valid
        // during the call.
        QCOMPARE(QString::fromStdString(pulseSocketPath(
                     pulseServer.isEmpty() ? nullptr : server.constData(), dir.constData())),
                 path);
    }

    // The real look, against listening processes of these names.
    void look_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<PulseServer>("server");
        QTest::newRow("pipewire-pulse") << "pipewire-pulse" << PulseServer::PipeWire;
        QTest::newRow("PipeWire's daemon with the layer built in")
            << "pipewire" << PulseServer::PipeWire;
        QTest::newRow("PulseAudio") << "pulseaudio" << PulseServer::PulseAudio;
        QTest::newRow("something else") << "jackd" << PulseServer::Unknown;
    }
    void look() {
        QFETCH(QString, program);
        QFETCH(PulseServer, server);
        // Declared before the fake server, so it is destroyed after it: the child is gone before
        // its socket's directory is removed.
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/native";
        FakeServer fake(program.toLatin1().constData(), path);
        // Checked first, so that a child that could not listen is not mistaken for a wrong answer
        // from the look.
        QVERIFY(fake.listening());
        QCOMPARE(lookAtPulseServer(path), server);
    }

    // PipeWire's own socket, which it looks for as its client library does.
    void pipeWireSocket_data() {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("runtimeDir");
        QTest::addColumn<QString>("path");
        QTest::newRow("the default") << ""
                                     << "/run/user/1000"
                                     << "/run/user/1000/pipewire-0";
        QTest::newRow("a remote by name") << "pipewire-1"
                                          << "/run/user/1000"
                                          << "/run/user/1000/pipewire-1";
        // An absolute path is expected back as it is, without the runtime directory in front.
        QTest::newRow("a remote by path") << "/tmp/pw/socket"
                                          << "/run/user/1000"
                                          << "/tmp/pw/socket";
        QTest::newRow("no runtime directory") << ""
                                              << ""
                                              << "";
    }
    void pipeWireSocket() {
        QFETCH(QString, remote);
        QFETCH(QString, runtimeDir);
        QFETCH(QString, path);
        const QByteArray name = remote.toUtf8();
        const QByteArray dir = runtimeDir.toUtf8();
        QCOMPARE(QString::fromStdString(pipeWireSocketPath(
                     remote.isEmpty() ? nullptr : name.constData(), dir.constData())),
                 path);
    }

    // The directory exists but holds no socket, so the connection fails; this and an empty path
    // must both give Unknown, not an error.
    void lookWithoutServer() {
        QTemporaryDir dir;
        QCOMPARE(lookAtPulseServer(dir.path().toStdString() + "/native"), PulseServer::Unknown);
        QCOMPARE(lookAtPulseServer(std::string()), PulseServer::Unknown);
    }

    // What FluidSynth is asked for, read back from its settings, as each sound system treats
    // it: a key sounds within the latency the README gives, and the stream stays fed.
    void buffering_data() {
        QTest::addColumn<FluidSynthAudio>("audio");
        QTest::addColumn<PulseServer>("server");
        // The two limits work against each other: mostMs caps the delay before a key sounds,
        // leastFrames keeps enough queued to feed the stream.
        QTest::addColumn<double>("mostMs");
        QTest::addColumn<int>("leastFrames");
        // At 48000 frames a second 2.7 ms is 129.6 frames, so with a floor of 128 there is almost
        // no room: a period more or less fails the row.
        QTest::newRow("PulseAudio")
            << FluidSynthAudio::PulseAudio << PulseServer::PulseAudio << 2.7 << 128;
        // 10.7 ms is about 513 frames at 48000 a second. The layer's 512 fit, but the 768 it would
        // hold with latency adjustment on do not.
        QTest::newRow("PipeWire's PulseAudio layer")
            << FluidSynthAudio::PulseAudio << PulseServer::PipeWire << 10.7 << 256;
        QTest::newRow("a server not recognised, taken for PulseAudio")
            << FluidSynthAudio::PulseAudio << PulseServer::Unknown << 2.7 << 128;
        // The server column still reaches applyBuffering here, but the frames held are counted as
        // ALSA's own buffer.
        QTest::newRow("ALSA on a PipeWire desktop")
            << FluidSynthAudio::Alsa << PulseServer::PipeWire << 10.7 << 256;
    }
    void buffering() {
        QFETCH(FluidSynthAudio, audio);
        QFETCH(PulseServer, server);
        QFETCH(double, mostMs);
        QFETCH(int, leastFrames);
        const FluidSynthLibrary* fluid = fluidSynthLibrary();
        if (fluid == nullptr) QSKIP("FluidSynth is not installed");
        fluid_settings_t* settings = fluid->new_settings();
        QVERIFY(settings != nullptr);
        FluidSynthBackend::applyBuffering(*fluid, settings, audio, server);
        // Starting values that no successful read leaves behind unnoticed: the result of each read
        // is checked below.
        int adjustLatency = -1;
        int periods = 0;
        int periodSize = 0;
        const bool read =
            fluid_settings_getint(settings, "audio.pulseaudio.adjust-latency", &adjustLatency) ==
                FLUID_OK &&
            fluid_settings_getint(settings, "audio.periods", &periods) == FLUID_OK &&
            fluid_settings_getint(settings, "audio.period-size", &periodSize) == FLUID_OK;
        // Freed before the check, because QVERIFY returns from the function on failure and would
        // leak the settings.
        fluid->delete_settings(settings);
        QVERIFY(read);
        // ALSA is counted as holding all periods, with no server's rules applied: two periods of
        // 256 would be 512 frames.
        const int held = audio == FluidSynthAudio::Alsa
                             ? periods * periodSize
                             : heldByServer(server, adjustLatency != 0, periods, periodSize);
        const double heldMs = 1000.0 * held / FluidSynthEngine::kSampleRate;
        QVERIFY2(heldMs <= mostMs, qPrintable(QStringLiteral("%1 ms").arg(heldMs)));
        QVERIFY2(held >= leastFrames, qPrintable(QStringLiteral("%1 frames").arg(held)));
    }
};

// No widgets are used, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestPulseServerLook)
#include "test_pulse_server_look.moc"
