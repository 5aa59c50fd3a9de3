#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include "keyboard/piano_keys.h"

namespace tonkelin {

// Window geometry in pixels (15 twips each); places are relative to the parent's client area.
constexpr int kClientWidth = 624;
constexpr int kClientHeight = 97;
// The keys' widths are the piano's own (keyboard/piano_keys.h).
constexpr int kWhiteKeyHeight = 59;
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

inline const QString kWindowCaption = QStringLiteral("Tonkelin v1.02");
inline const QString kAppTitle = QStringLiteral("Tonkelin");
inline const QString kCheck3ToolTip = QString::fromUtf8("常に手前に表示");
// Middle-C marker: three ideographic spaces and a dot; the window starts with the full-width
// dot, the clef switch writes the half-width one.
inline const QString kInitialMarker = QString::fromUtf8("\u3000\u3000\u3000\u30FB");
inline const QString kMarker = QString::fromUtf8("\u3000\u3000\u3000\uFF65");
inline const QString kTakeLimitText = QString::fromUtf8("記録数の限界に達したので終了します");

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
