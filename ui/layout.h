#pragma once

#include <QColor>
#include <QRect>
#include <QString>

namespace tonkelin {

// Window geometry in pixels (15 twips each); places are relative to the parent's client area.
constexpr int kClientWidth = 624;
constexpr int kClientHeight = 97;
constexpr int kKeyCount = 48;
constexpr int kWhiteKeyWidth = 20;
constexpr int kWhiteKeyHeight = 59;
constexpr int kBlackKeyWidth = 16;
constexpr int kBlackKeyHeight = 40;
constexpr int kBlackKeyOffset = 12;  // from the left edge of the white key below it
constexpr int kKeyboardBorder = 2;

constexpr QRect kPicture3Rect{2, 2, 52, 93};
constexpr QRect kPicture1Rect{58, 2, 564, 63};
constexpr QRect kCheck1Rect{58, 68, 27, 27};
constexpr QRect kCheck2Rect{88, 68, 27, 27};
constexpr QRect kCombo1Rect{128, 72, 172, 20};
constexpr QRect kCommand2Rect[3] = {{312, 68, 27, 27}, {341, 68, 27, 27}, {370, 68, 27, 27}};
constexpr QRect kCheck3Rect{595, 68, 27, 27};

// Key colours: a pressed key is red; white and black are the keys' own colours.
inline constexpr QColor kColourRed{255, 0, 0};
inline constexpr QColor kColourWhite{255, 255, 255};
inline constexpr QColor kColourBlack{0, 0, 0};

inline const QString kWindowCaption = QStringLiteral("Tonkelin v1.02");
inline const QString kAppTitle = QStringLiteral("Tonkelin");
inline const QString kCheck3ToolTip = QString::fromUtf8("常に手前に表示");
// Middle-C marker: three ideographic spaces and a dot; the window starts with the full-width
// dot, the clef switch writes the half-width one.
inline const QString kInitialMarker = QString::fromUtf8("\u3000\u3000\u3000\u30FB");
inline const QString kMarker = QString::fromUtf8("\u3000\u3000\u3000\uFF65");
inline const QString kTakeLimitText = QString::fromUtf8("記録数の限界に達したので終了します");

constexpr bool isBlackKey(int i) {
    const int p = i % 12;
    return p == 1 || p == 3 || p == 6 || p == 8 || p == 10;
}

// The colour key i has in the layout, and gets back when it is let go.
constexpr QColor ownColour(int i) {
    return isBlackKey(i) ? kColourBlack : kColourWhite;
}

// The MIDI note of on-screen key i: key 12 is middle C (60), or C3 (48) in the bass clef,
// which sounds the whole keyboard one octave lower.
constexpr int noteOfKey(int i, int check1) {
    return i + 48 - 12 * check1;
}

// Place and size of key i inside the keyboard's client area.
constexpr QRect keyRect(int i) {
    int whitesBelow = 0;
    for (int k = 0; k < i; ++k) whitesBelow += isBlackKey(k) ? 0 : 1;
    if (!isBlackKey(i))
        return QRect(kWhiteKeyWidth * whitesBelow, 0, kWhiteKeyWidth, kWhiteKeyHeight);
    // the white key i - 1 is the last white key below i
    return QRect(kWhiteKeyWidth * (whitesBelow - 1) + kBlackKeyOffset, 0, kBlackKeyWidth,
                 kBlackKeyHeight);
}

}  // namespace tonkelin
