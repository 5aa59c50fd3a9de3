#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <span>

class QKeyEvent;

namespace tonkelin {

// Windows virtual-key codes of the keys that the translation knows by name. Letters and
// digits are their ASCII capitals and digits ('A' is 0x41, '0' is 0x30).
constexpr std::int16_t VK_SPACE = 0x20;
constexpr std::int16_t VK_NUMPAD0 = 0x60;  // VK_NUMPAD1..9 follow
constexpr std::int16_t VK_MULTIPLY = 0x6A;
constexpr std::int16_t VK_ADD = 0x6B;
constexpr std::int16_t VK_SUBTRACT = 0x6D;
constexpr std::int16_t VK_DECIMAL = 0x6E;
constexpr std::int16_t VK_DIVIDE = 0x6F;
constexpr std::int16_t VK_OEM_1 = 0xBA;
constexpr std::int16_t VK_OEM_PLUS = 0xBB;
constexpr std::int16_t VK_OEM_COMMA = 0xBC;
constexpr std::int16_t VK_OEM_MINUS = 0xBD;
constexpr std::int16_t VK_OEM_PERIOD = 0xBE;
constexpr std::int16_t VK_OEM_2 = 0xBF;
constexpr std::int16_t VK_OEM_3 = 0xC0;
constexpr std::int16_t VK_OEM_4 = 0xDB;
constexpr std::int16_t VK_OEM_5 = 0xDC;
constexpr std::int16_t VK_OEM_6 = 0xDD;
constexpr std::int16_t VK_OEM_7 = 0xDE;
constexpr std::int16_t VK_OEM_102 = 0xE2;
constexpr std::int16_t VK_OEM_AUTO = 0xF3;

// One key of the translation: its virtual-key code, where it lies on the keyboard, and the
// Qt keys that stand for it where the platform does not say where a key lies.
//
// The place is an XKB keycode, the Linux evdev code plus 8, as X11 and Wayland report it in
// a key event's native scan code. Places carry the codes of the Japanese 106/109-key layout,
// on which the piano keys form two rows: Z X C V B N M , . / from C to E and S D G H J L and
// the key right of L (VK_OEM_PLUS) for the black keys between them. A place gives its code
// whatever the layout, so the same physical keys play on QWERTY, QWERTZ, AZERTY or Dvorak.
//
// The Qt keys are those of the key on a US layout, unshifted and shifted, and give the codes
// that Windows gives there: ';' is VK_OEM_1 and '=' VK_OEM_PLUS.
struct KeyTranslation {
    std::int16_t virtualKey;
    quint32 xkbKeycode;         // 0: no place of its own
    std::array<int, 2> qtKeys;  // 0: none
    bool keypad;                // on the numeric keypad (the event has Qt::KeypadModifier)
};

// The whole translation, one row per key.
std::span<const KeyTranslation> keyTranslations();

// What the native scan code of the platform's key events holds.
enum class ScanCodes {
    None,  // nothing usable: translate from the Qt key
    Xkb,   // XKB keycodes (X11, XWayland, Wayland)
};

// The kind of scan code of the platform the application runs on. The platform stays for the
// whole run: ask once, not for every event.
ScanCodes platformScanCodes();

// The virtual-key code of the key at an XKB keycode, or 0 for a keycode not in the table.
std::int16_t virtualKeyFromXkbKeycode(quint32 keycode);

// The virtual-key code that a US layout gives for a Qt key, or 0 when the table has none.
std::int16_t virtualKeyFromQtKey(int qtKey, bool keypad);

// The virtual-key code of a key event, or 0 for a key without one here: by the key's place
// when the event carries a scan code of a known kind and the place is in the table, else by
// its Qt key. Shift and Caps Lock make no difference.
std::int16_t virtualKeyFromEvent(const QKeyEvent& event, ScanCodes scanCodes);

}  // namespace tonkelin
