// Packed short messages turned into the bytes a MIDI port takes.
#include <QTest>

#include "platform/midi/short_message.h"

using namespace tonkelin;

class TestShortMessage : public QObject {
    Q_OBJECT

private slots:
    void unpack_data() {
        QTest::addColumn<quint32>("packed");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("note on of middle C") << 0x007F3C90u << QByteArray::fromHex("903c7f");
        QTest::newRow("note off of middle C") << 0x00003C80u << QByteArray::fromHex("803c00");
        QTest::newRow("program change 0") << 0x000000C0u << QByteArray::fromHex("c000");
        QTest::newRow("program change 127") << 0x00007FC0u << QByteArray::fromHex("c07f");
        QTest::newRow("program change ignores the unused byte")
            << 0x00557FC0u << QByteArray::fromHex("c07f");
        QTest::newRow("sign-extended high bits are ignored")
            << 0xFFFF7FC0u << QByteArray::fromHex("c07f");
        QTest::newRow("data bytes keep 7 bits") << 0x00FFBC90u << QByteArray::fromHex("903c7f");
        QTest::newRow("channel 16 control change") << 0x00407BBFu << QByteArray::fromHex("bf7b40");
        QTest::newRow("pitch bend centre") << 0x004000E0u << QByteArray::fromHex("e00040");
        QTest::newRow("channel pressure") << 0x000064D0u << QByteArray::fromHex("d064");
        QTest::newRow("timing clock") << 0x000000F8u << QByteArray::fromHex("f8");
        QTest::newRow("no status byte") << 0x00003C40u << QByteArray();
        QTest::newRow("SysEx start") << 0x000000F0u << QByteArray();
        QTest::newRow("SysEx end") << 0x000000F7u << QByteArray();
    }

    void unpack() {
        QFETCH(quint32, packed);
        QFETCH(QByteArray, bytes);
        const ShortMessageBytes unpacked = unpackShortMessage(packed);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(unpacked.data), unpacked.size), bytes);
    }
};

QTEST_APPLESS_MAIN(TestShortMessage)
#include "test_short_message.moc"
