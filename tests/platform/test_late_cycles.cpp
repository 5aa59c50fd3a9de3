// The underruns the benchmarks report on PipeWire, read from the daemon's log: one per cycle
// in which some node finished late, but not the cycles that only the recorder of the sink's
// monitor (with the sink, which waits for it) finished late.
#include <QTemporaryFile>
#include <QTest>

#include "tests/support/sound_server.h"

using tonkelin::test::SoundServer;

namespace {

// A line of the daemon's log naming `node` late in the cycle at `position`.
QByteArray late(const char* node, int position, const char* status = "triggered") {
    return QByteArray("[I][10135.471965] pw.node      | [     impl-node.c: 1058 dump_states()] (") +
           node + ") client too slow! rate:64/48000 pos:" + QByteArray::number(position) +
           " status:" + status + "\n";
}

}  // namespace

class TestLateCycles : public QObject {
    Q_OBJECT

private slots:
    void count_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<int>("played");
        QTest::addColumn<int>("recorders");

        const QByteArray other =
            "[I][10129.079852] pw.context   | [       context.c: 1274 pw_context_recalc_graph()] "
            "(null-sink-30) new quantum:256->64\n";
        QTest::newRow("nothing late") << other << 0 << 0;
        QTest::newRow("the program's stream, the sink waiting for it")
            << other + late("Tonkelin-50", 915264) + late("null-sink-30", 915264) << 1 << 0;
        QTest::newRow("the recorder, the sink waiting for it, named twice")
            << late("parec-42", 138688, "awake") + late("null-sink-30", 138688) +
                   late("null-sink-30", 138688)
            << 0 << 1;
        QTest::newRow("the recorder alone") << late("parec-42", 64) << 0 << 1;
        QTest::newRow("the recorder and the program in one cycle")
            << late("parec-42", 128) + late("Tonkelin-50", 128) << 1 << 0;
        QTest::newRow("the sink alone") << late("null-sink-30", 192) << 1 << 0;
        QTest::newRow("a peer whose name has dashes")
            << late("fluidsynth-midi-61", 256) + late("jack-keyboard-63", 256) << 1 << 0;
        QTest::newRow("a program whose name begins like the recorder's")
            << late("parecord-70", 320) << 1 << 0;
        QTest::newRow("cycles one after another, each once")
            << late("Tonkelin-50", 64) + late("Tonkelin-50", 128) + late("parec-42", 192) +
                   late("Tonkelin-50", 128)
            << 2 << 1;
    }
    void count() {
        QFETCH(QByteArray, log);
        QFETCH(int, played);
        QFETCH(int, recorders);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(log);
        file.flush();

        const SoundServer::LateCycles counted =
            SoundServer::countLateCycles(file.fileName().toStdString());
        QCOMPARE(counted.played, played);
        QCOMPARE(counted.recorders, recorders);
    }
};

QTEST_MAIN(TestLateCycles)
#include "test_late_cycles.moc"
