#include "platform/input/key_translation.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace tonkelin {

namespace {

// Rows of a letter and of a digit: the code is the ASCII capital or digit.
constexpr KeyTranslation letter(char c, quint32 keycode) {
    return {static_cast<std::int16_t>(c), keycode, {Qt::Key_A + (c - 'A'), 0}, false};
}
constexpr KeyTranslation digit(char c, quint32 keycode, int shifted) {
    return {static_cast<std::int16_t>(c), keycode, {Qt::Key_0 + (c - '0'), shifted}, false};
}
constexpr KeyTranslation keypad(std::int16_t code, quint32 keycode, int qtKey, int other = 0) {
    return {code, keycode, {qtKey, other}, true};
}

constexpr KeyTranslation kTable[] = {
    // The bottom letter row: the white keys from C to E.
    letter('Z', 52),
    letter('X', 53),
    letter('C', 54),
    letter('V', 55),
    letter('B', 56),
    letter('N', 57),
    letter('M', 58),
    {VK_OEM_COMMA, 59, {Qt::Key_Comma, Qt::Key_Less}, false},
    {VK_OEM_PERIOD, 60, {Qt::Key_Period, Qt::Key_Greater}, false},
    {VK_OEM_2, 61, {Qt::Key_Slash, Qt::Key_Question}, false},
    {VK_OEM_102, 97, {0, 0}, false},  // the Japanese backslash key right of slash
    {VK_OEM_102, 94, {0, 0}, false},  // the ISO key left of Z
    // The home row: S D G H J L and the key right of L are the black keys.
    letter('A', 38),
    letter('S', 39),
    letter('D', 40),
    letter('F', 41),
    letter('G', 42),
    letter('H', 43),
    letter('J', 44),
    letter('K', 45),
    letter('L', 46),
    {VK_OEM_PLUS, 47, {Qt::Key_Equal, Qt::Key_Plus}, false},
    {VK_OEM_1, 48, {Qt::Key_Semicolon, Qt::Key_Colon}, false},
    {VK_OEM_6, 51, {Qt::Key_BracketRight, Qt::Key_BraceRight}, false},
    // The top letter row.
    letter('Q', 24),
    letter('W', 25),
    letter('E', 26),
    letter('R', 27),
    letter('T', 28),
    letter('Y', 29),
    letter('U', 30),
    letter('I', 31),
    letter('O', 32),
    letter('P', 33),
    {VK_OEM_3, 34, {Qt::Key_QuoteLeft, Qt::Key_AsciiTilde}, false},
    {VK_OEM_4, 35, {Qt::Key_BracketLeft, Qt::Key_BraceLeft}, false},
    // The digit row.
    {VK_OEM_AUTO, 49, {0, 0}, false},  // half-width/full-width, left of 1
    digit('1', 10, Qt::Key_Exclam),
    digit('2', 11, Qt::Key_At),
    digit('3', 12, Qt::Key_NumberSign),
    digit('4', 13, Qt::Key_Dollar),
    digit('5', 14, Qt::Key_Percent),
    digit('6', 15, Qt::Key_AsciiCircum),
    digit('7', 16, Qt::Key_Ampersand),
    digit('8', 17, Qt::Key_Asterisk),
    digit('9', 18, Qt::Key_ParenLeft),
    digit('0', 19, Qt::Key_ParenRight),
    {VK_OEM_MINUS, 20, {Qt::Key_Minus, Qt::Key_Underscore}, false},
    {VK_OEM_7, 21, {Qt::Key_Apostrophe, Qt::Key_QuoteDbl}, false},
    {VK_OEM_5, 132, {Qt::Key_Backslash, Qt::Key_Bar}, false},  // the yen key
    {VK_SPACE, 65, {Qt::Key_Space, 0}, false},
    // The numeric keypad, with Num Lock on.
    keypad(VK_NUMPAD0 + 0, 90, Qt::Key_0),
    keypad(VK_NUMPAD0 + 1, 87, Qt::Key_1),
    keypad(VK_NUMPAD0 + 2, 88, Qt::Key_2),
    keypad(VK_NUMPAD0 + 3, 89, Qt::Key_3),
    keypad(VK_NUMPAD0 + 4, 83, Qt::Key_4),
    keypad(VK_NUMPAD0 + 5, 84, Qt::Key_5),
    keypad(VK_NUMPAD0 + 6, 85, Qt::Key_6),
    keypad(VK_NUMPAD0 + 7, 79, Qt::Key_7),
    keypad(VK_NUMPAD0 + 8, 80, Qt::Key_8),
    keypad(VK_NUMPAD0 + 9, 81, Qt::Key_9),
    keypad(VK_MULTIPLY, 63, Qt::Key_Asterisk),
    keypad(VK_ADD, 86, Qt::Key_Plus),
    keypad(VK_SUBTRACT, 82, Qt::Key_Minus),
    keypad(VK_DECIMAL, 91, Qt::Key_Period, Qt::Key_Comma),
    keypad(VK_DIVIDE, 106, Qt::Key_Slash),
};

}  // namespace

std::span<const KeyTranslation> keyTranslations() {
    return kTable;
}

ScanCodes platformScanCodes() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        return ScanCodes::Xkb;
    return ScanCodes::None;
}

std::int16_t virtualKeyFromXkbKeycode(quint32 keycode) {
    if (keycode == 0) return 0;
    for (const KeyTranslation& row : kTable)
        if (row.xkbKeycode == keycode) return row.virtualKey;
    return 0;
}

std::int16_t virtualKeyFromQtKey(int qtKey, bool keypad) {
    if (qtKey == 0) return 0;
    for (const KeyTranslation& row : kTable)
        if (row.keypad == keypad && (row.qtKeys[0] == qtKey || row.qtKeys[1] == qtKey))
            return row.virtualKey;
    return 0;
}

std::int16_t virtualKeyFromEvent(const QKeyEvent& event, ScanCodes scanCodes) {
    if (scanCodes == ScanCodes::Xkb) {
        if (const std::int16_t code = virtualKeyFromXkbKeycode(event.nativeScanCode())) return code;
    }
    return virtualKeyFromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

}  // namespace tonkelin
