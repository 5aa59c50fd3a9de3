// Key events to Windows virtual-key codes: by the key's place where the event carries an
// XKB keycode, whatever the layout; by the Qt key of a US layout where it carries none.
#include <QKeyEvent>
#include <QTest>
#include <set>

#include "platform/input/key_translation.h"
#include "play/key_table.h"

using namespace tonkelin;

namespace {

QKeyEvent keyEvent(int qtKey, quint32 scanCode, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    return QKeyEvent(QEvent::KeyPress, qtKey, mods, scanCode, 0, 0);
}

// The XKB keycodes (evdev + 8) of the 17 piano keys, in the order of the key table: the
// places of Z S X D C V G B H N J M , L . ; / on a US keyboard.
constexpr quint32 kPianoPlaces[17] = {52, 39, 53, 40, 54, 55, 42, 56, 43,
                                      57, 44, 58, 59, 46, 60, 47, 61};
// The virtual-key codes of the key table, in its order.
constexpr std::int16_t kPianoCodes[17] = {90, 83, 88, 68,  67, 86,  71,  66, 72,
                                          78, 74, 77, 188, 76, 190, 187, 191};

struct Layout {
    const char* name;
    // The Qt key that each of the 17 places gives on this layout.
    int qtKeys[17];
};

const Layout kLayouts[] = {
    {"us",
     {Qt::Key_Z, Qt::Key_S, Qt::Key_X, Qt::Key_D, Qt::Key_C, Qt::Key_V, Qt::Key_G, Qt::Key_B,
      Qt::Key_H, Qt::Key_N, Qt::Key_J, Qt::Key_M, Qt::Key_Comma, Qt::Key_L, Qt::Key_Period,
      Qt::Key_Semicolon, Qt::Key_Slash}},
    {"de",
     {Qt::Key_Y, Qt::Key_S, Qt::Key_X, Qt::Key_D, Qt::Key_C, Qt::Key_V, Qt::Key_G, Qt::Key_B,
      Qt::Key_H, Qt::Key_N, Qt::Key_J, Qt::Key_M, Qt::Key_Comma, Qt::Key_L, Qt::Key_Period,
      Qt::Key_Odiaeresis, Qt::Key_Minus}},
    {"fr",
     {Qt::Key_W, Qt::Key_S, Qt::Key_X, Qt::Key_D, Qt::Key_C, Qt::Key_V, Qt::Key_G, Qt::Key_B,
      Qt::Key_H, Qt::Key_N, Qt::Key_J, Qt::Key_Comma, Qt::Key_Semicolon, Qt::Key_L, Qt::Key_Colon,
      Qt::Key_M, Qt::Key_Exclam}},
    {"us dvorak",
     {Qt::Key_Semicolon, Qt::Key_O, Qt::Key_Q, Qt::Key_E, Qt::Key_J, Qt::Key_K, Qt::Key_I,
      Qt::Key_X, Qt::Key_D, Qt::Key_B, Qt::Key_H, Qt::Key_M, Qt::Key_W, Qt::Key_N, Qt::Key_V,
      Qt::Key_S, Qt::Key_Z}},
    {"jp",
     {Qt::Key_Z, Qt::Key_S, Qt::Key_X, Qt::Key_D, Qt::Key_C, Qt::Key_V, Qt::Key_G, Qt::Key_B,
      Qt::Key_H, Qt::Key_N, Qt::Key_J, Qt::Key_M, Qt::Key_Comma, Qt::Key_L, Qt::Key_Period,
      Qt::Key_Semicolon, Qt::Key_Slash}},
};

}  // namespace

class KeyTranslationTest : public QObject {
    Q_OBJECT
private slots:
    void pianoKeysByPlace_data();
    void pianoKeysByPlace();
    void otherKeysByPlace_data();
    void otherKeysByPlace();
    void onlyTheTwoRowsPlay();
    void byQtKey_data();
    void byQtKey();
    void unknownPlaceFallsBackToTheQtKey_data();
    void unknownPlaceFallsBackToTheQtKey();
    void offscreenPlatformHasNoScanCodes();
};

void KeyTranslationTest::pianoKeysByPlace_data() {
    QTest::addColumn<quint32>("keycode");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("mods");
    QTest::addColumn<std::int16_t>("code");
    for (const Layout& layout : kLayouts) {
        for (int i = 0; i < 17; ++i) {
            QTest::addRow("%s, keycode %u", layout.name, kPianoPlaces[i])
                << kPianoPlaces[i] << layout.qtKeys[i] << 0 << kPianoCodes[i];
        }
    }
    // Shift changes the Qt key, not the place.
    QTest::newRow("fr, Shift at the place of slash (section sign)")
        << quint32(61) << int(Qt::Key_section) << int(Qt::ShiftModifier) << VK_OEM_2;
    QTest::newRow("de, Shift at the place of the key right of L (O umlaut)")
        << quint32(47) << int(Qt::Key_Odiaeresis) << int(Qt::ShiftModifier) << VK_OEM_PLUS;
    QTest::newRow("us, Shift at the place of comma (less)")
        << quint32(59) << int(Qt::Key_Less) << int(Qt::ShiftModifier) << VK_OEM_COMMA;
}

void KeyTranslationTest::pianoKeysByPlace() {
    QFETCH(quint32, keycode);
    QFETCH(int, qtKey);
    QFETCH(int, mods);
    QFETCH(std::int16_t, code);
    const QKeyEvent event = keyEvent(qtKey, keycode, Qt::KeyboardModifiers(mods));
    QCOMPARE(virtualKeyFromEvent(event, ScanCodes::Xkb), code);
    QCOMPARE(virtualKeyFromXkbKeycode(keycode), code);
}

void KeyTranslationTest::otherKeysByPlace_data() {
    QTest::addColumn<quint32>("keycode");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<std::int16_t>("code");
    QTest::newRow("A, us") << quint32(38) << int(Qt::Key_A) << std::int16_t('A');
    QTest::newRow("A's place, fr (Q)") << quint32(38) << int(Qt::Key_Q) << std::int16_t('A');
    QTest::newRow("F") << quint32(41) << int(Qt::Key_F) << std::int16_t('F');
    QTest::newRow("K") << quint32(45) << int(Qt::Key_K) << std::int16_t('K');
    QTest::newRow("Q's place, fr (A)") << quint32(24) << int(Qt::Key_A) << std::int16_t('Q');
    QTest::newRow("W's place, dvorak (comma)")
        << quint32(25) << int(Qt::Key_Comma) << std::int16_t('W');
    QTest::newRow("E's place, dvorak (period)")
        << quint32(26) << int(Qt::Key_Period) << std::int16_t('E');
    QTest::newRow("M's place, fr (comma) is M")
        << quint32(58) << int(Qt::Key_Comma) << std::int16_t('M');
    QTest::newRow("space") << quint32(65) << int(Qt::Key_Space) << VK_SPACE;
    const char digits[] = "1234567890";
    for (int i = 0; i < 10; ++i)
        QTest::addRow("digit %c", digits[i])
            << quint32(10 + i) << int(Qt::Key_0 + (digits[i] - '0')) << std::int16_t(digits[i]);
    QTest::newRow("digit 1's place, fr (ampersand)")
        << quint32(10) << int(Qt::Key_Ampersand) << std::int16_t('1');
    QTest::newRow("apostrophe's place (Japanese colon) is 186")
        << quint32(48) << int(Qt::Key_Apostrophe) << VK_OEM_1;
    QTest::newRow("equals' place (Japanese circumflex) is 222")
        << quint32(21) << int(Qt::Key_Equal) << VK_OEM_7;
    QTest::newRow("minus") << quint32(20) << int(Qt::Key_Minus) << VK_OEM_MINUS;
    QTest::newRow("left bracket's place (Japanese at)")
        << quint32(34) << int(Qt::Key_BracketLeft) << VK_OEM_3;
    QTest::newRow("right bracket's place (Japanese left bracket)")
        << quint32(35) << int(Qt::Key_BracketRight) << VK_OEM_4;
    QTest::newRow("backslash's place (Japanese right bracket)")
        << quint32(51) << int(Qt::Key_Backslash) << VK_OEM_6;
    QTest::newRow("grave's place (half-width/full-width)")
        << quint32(49) << int(Qt::Key_QuoteLeft) << VK_OEM_AUTO;
    QTest::newRow("yen") << quint32(132) << int(Qt::Key_yen) << VK_OEM_5;
    QTest::newRow("Japanese backslash right of slash")
        << quint32(97) << int(Qt::Key_Backslash) << VK_OEM_102;
    QTest::newRow("ISO key left of Z, de (less)") << quint32(94) << int(Qt::Key_Less) << VK_OEM_102;
    QTest::newRow("keypad period") << quint32(91) << int(Qt::Key_Period) << VK_DECIMAL;
    QTest::newRow("keypad slash") << quint32(106) << int(Qt::Key_Slash) << VK_DIVIDE;
    QTest::newRow("keypad 5") << quint32(84) << int(Qt::Key_5) << std::int16_t(VK_NUMPAD0 + 5);
}

void KeyTranslationTest::otherKeysByPlace() {
    QFETCH(quint32, keycode);
    QFETCH(int, qtKey);
    QFETCH(std::int16_t, code);
    const QKeyEvent event = keyEvent(qtKey, keycode);
    QCOMPARE(virtualKeyFromEvent(event, ScanCodes::Xkb), code);
}

// Whatever the layout, exactly the 17 places of the two rows give codes of the key table.
void KeyTranslationTest::onlyTheTwoRowsPlay() {
    std::set<quint32> playing;
    std::set<quint32> places;
    for (const KeyTranslation& row : keyTranslations()) {
        if (row.xkbKeycode == 0) continue;
        QVERIFY2(places.insert(row.xkbKeycode).second, "a keycode in two rows");
        if (positionOf(row.virtualKey) != 0) playing.insert(row.xkbKeycode);
    }
    QCOMPARE(playing, std::set<quint32>(std::begin(kPianoPlaces), std::end(kPianoPlaces)));
    for (int i = 0; i < 17; ++i)
        QCOMPARE(positionOf(virtualKeyFromXkbKeycode(kPianoPlaces[i])), i + 1);
}

void KeyTranslationTest::byQtKey_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("mods");
    QTest::addColumn<std::int16_t>("code");
    const int shift = Qt::ShiftModifier;
    const int keypad = Qt::KeypadModifier;
    for (char c = 'A'; c <= 'Z'; ++c)
        QTest::addRow("%c", c) << int(Qt::Key_A + (c - 'A')) << 0 << std::int16_t(c);
    QTest::newRow("Shift+Z") << int(Qt::Key_Z) << shift << std::int16_t('Z');
    for (char c = '0'; c <= '9'; ++c)
        QTest::addRow("digit %c", c) << int(Qt::Key_0 + (c - '0')) << 0 << std::int16_t(c);
    QTest::newRow("exclamation mark, Shift+1") << int(Qt::Key_Exclam) << shift << std::int16_t('1');
    QTest::newRow("right parenthesis, Shift+0")
        << int(Qt::Key_ParenRight) << shift << std::int16_t('0');
    QTest::newRow("space") << int(Qt::Key_Space) << 0 << VK_SPACE;
    QTest::newRow("semicolon is 186") << int(Qt::Key_Semicolon) << 0 << VK_OEM_1;
    QTest::newRow("colon") << int(Qt::Key_Colon) << shift << VK_OEM_1;
    QTest::newRow("equals is 187") << int(Qt::Key_Equal) << 0 << VK_OEM_PLUS;
    QTest::newRow("plus") << int(Qt::Key_Plus) << shift << VK_OEM_PLUS;
    QTest::newRow("comma") << int(Qt::Key_Comma) << 0 << VK_OEM_COMMA;
    QTest::newRow("less") << int(Qt::Key_Less) << shift << VK_OEM_COMMA;
    QTest::newRow("minus") << int(Qt::Key_Minus) << 0 << VK_OEM_MINUS;
    QTest::newRow("underscore") << int(Qt::Key_Underscore) << shift << VK_OEM_MINUS;
    QTest::newRow("period") << int(Qt::Key_Period) << 0 << VK_OEM_PERIOD;
    QTest::newRow("greater") << int(Qt::Key_Greater) << shift << VK_OEM_PERIOD;
    QTest::newRow("slash") << int(Qt::Key_Slash) << 0 << VK_OEM_2;
    QTest::newRow("question mark") << int(Qt::Key_Question) << shift << VK_OEM_2;
    QTest::newRow("grave") << int(Qt::Key_QuoteLeft) << 0 << VK_OEM_3;
    QTest::newRow("left bracket") << int(Qt::Key_BracketLeft) << 0 << VK_OEM_4;
    QTest::newRow("backslash") << int(Qt::Key_Backslash) << 0 << VK_OEM_5;
    QTest::newRow("right bracket") << int(Qt::Key_BracketRight) << 0 << VK_OEM_6;
    QTest::newRow("apostrophe") << int(Qt::Key_Apostrophe) << 0 << VK_OEM_7;
    QTest::newRow("keypad 0") << int(Qt::Key_0) << keypad << VK_NUMPAD0;
    QTest::newRow("keypad 9") << int(Qt::Key_9) << keypad << std::int16_t(VK_NUMPAD0 + 9);
    QTest::newRow("keypad period") << int(Qt::Key_Period) << keypad << VK_DECIMAL;
    QTest::newRow("keypad comma") << int(Qt::Key_Comma) << keypad << VK_DECIMAL;
    QTest::newRow("keypad slash") << int(Qt::Key_Slash) << keypad << VK_DIVIDE;
    QTest::newRow("keypad asterisk") << int(Qt::Key_Asterisk) << keypad << VK_MULTIPLY;
    QTest::newRow("keypad plus") << int(Qt::Key_Plus) << keypad << VK_ADD;
    QTest::newRow("keypad minus") << int(Qt::Key_Minus) << keypad << VK_SUBTRACT;
    QTest::newRow("keypad enter has no code here")
        << int(Qt::Key_Enter) << keypad << std::int16_t(0);
    QTest::newRow("F1 has no code here") << int(Qt::Key_F1) << 0 << std::int16_t(0);
    QTest::newRow("O umlaut has no code here") << int(Qt::Key_Odiaeresis) << 0 << std::int16_t(0);
}

void KeyTranslationTest::byQtKey() {
    QFETCH(int, qtKey);
    QFETCH(int, mods);
    QFETCH(std::int16_t, code);
    const QKeyEvent event = keyEvent(qtKey, 0, Qt::KeyboardModifiers(mods));
    QCOMPARE(virtualKeyFromEvent(event, ScanCodes::None), code);
    // Without a scan code the place is unknown on any platform.
    QCOMPARE(virtualKeyFromEvent(event, ScanCodes::Xkb), code);
}

void KeyTranslationTest::unknownPlaceFallsBackToTheQtKey_data() {
    QTest::addColumn<int>("scanCodes");
    QTest::addColumn<quint32>("keycode");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<std::int16_t>("code");
    const int none = int(ScanCodes::None);
    const int xkb = int(ScanCodes::Xkb);
    QTest::newRow("a keycode not in the table")
        << xkb << quint32(250) << int(Qt::Key_Equal) << VK_OEM_PLUS;
    QTest::newRow("F1's keycode") << xkb << quint32(67) << int(Qt::Key_F1) << std::int16_t(0);
    // A platform whose scan codes mean something else: only the Qt key counts.
    QTest::newRow("scan code of another kind")
        << none << quint32(52) << int(Qt::Key_Y) << std::int16_t('Y');
    QTest::newRow("scan code of another kind, semicolon")
        << none << quint32(47) << int(Qt::Key_Semicolon) << VK_OEM_1;
}

void KeyTranslationTest::unknownPlaceFallsBackToTheQtKey() {
    QFETCH(int, scanCodes);
    QFETCH(quint32, keycode);
    QFETCH(int, qtKey);
    QFETCH(std::int16_t, code);
    const QKeyEvent event = keyEvent(qtKey, keycode);
    QCOMPARE(virtualKeyFromEvent(event, ScanCodes(scanCodes)), code);
}

// The tests run on the offscreen platform, which reports no scan codes; the test of the X11
// layouts checks the xcb platform.
void KeyTranslationTest::offscreenPlatformHasNoScanCodes() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QCOMPARE(platformScanCodes(), ScanCodes::None);
    const QKeyEvent event = keyEvent(Qt::Key_Semicolon, 47);
    QCOMPARE(virtualKeyFromEvent(event, platformScanCodes()), VK_OEM_1);
}

QTEST_MAIN(KeyTranslationTest)
#include "test_key_translation.moc"
