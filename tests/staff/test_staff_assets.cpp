// The artwork as the program finds it in its resources: the sprite sheet, the window icon and
// the six button pictures, with their sizes, colours and the places of their shapes.

#include <QtTest>

#include <set>

namespace {

constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kFace = qRgb(192, 192, 192);
constexpr QRgb kShadow = qRgb(128, 128, 128);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kDarkRed = qRgb(128, 0, 0);
constexpr QRgb kGreen = qRgb(0, 192, 0);
constexpr QRgb kDarkGreen = qRgb(0, 128, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kNavy = qRgb(0, 0, 128);
constexpr QRgb kLightBlue = qRgb(128, 128, 255);

QImage picture(const QString& name) {
    return QImage(QStringLiteral(":/tonkelin/") + name);
}

// The smallest rectangle holding every pixel that is not the ground colour.
QRect shapeBounds(const QImage& image, QRgb ground) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

std::set<QRgb> coloursOf(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return colours;
}

bool isGrey(QRgb c) {
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

}  // namespace

class TestStaffAssets : public QObject {
    Q_OBJECT

private slots:
    // The resources live in the static core library and must reach every program linking it.
    void everyPictureLoadsOpaque_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("sprite sheet") << "sprites.png" << QSize(116, 93);
        QTest::newRow("window icon") << "icon.png" << QSize(32, 32);
        QTest::newRow("record") << "record.png" << QSize(30, 30);
        QTest::newRow("stop") << "stop.png" << QSize(30, 30);
        QTest::newRow("play") << "play.png" << QSize(30, 30);
        QTest::newRow("bass clef") << "bass_clef.png" << QSize(30, 30);
        QTest::newRow("flat") << "flat.png" << QSize(30, 30);
        QTest::newRow("always on top") << "on_top.png" << QSize(30, 30);
        // The same drawn at 2x, for high-density screens.
        QTest::newRow("sprite sheet at 2x") << "sprites@2x.png" << QSize(232, 186);
        for (const char* name : {"record", "stop", "play", "bass_clef", "flat", "on_top"}) {
            const QString file = QStringLiteral("%1@2x.png").arg(QLatin1String(name));
            QTest::newRow(qPrintable(file)) << file << QSize(60, 60);
        }
    }
    void everyPictureLoadsOpaque() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QImage image = picture(name);
        QVERIFY2(!image.isNull(), qPrintable(name));
        QCOMPARE(image.size(), size);
        QVERIFY(!image.hasAlphaChannel());
    }

    // Each shape fills exactly its stated columns and rows on the button-face grey, in its
    // stated colours; the ground shows everywhere else, so a 27-pixel button cuts no shape.
    // At 2x the box is the 1x box with every pixel doubled, in the same colours.
    void buttonShapeFillsItsBox_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QList<QRgb>>("colours");  // empty: black and greys only
        struct Shape {
            const char* row;
            const char* name;
            QRect box;
            QList<QRgb> colours;
        };
        const Shape shapes[] = {
            {"record: red disc", "record", QRect(QPoint(6, 7), QPoint(21, 22)), {kRed, kDarkRed}},
            {"stop: green square",
             "stop",
             QRect(QPoint(8, 9), QPoint(19, 20)),
             {kGreen, kDarkGreen}},
            {"play: blue triangle", "play", QRect(QPoint(9, 6), QPoint(19, 23)), {kBlue, kNavy}},
            {"bass clef", "bass_clef", QRect(QPoint(7, 6), QPoint(22, 24)), {}},
            {"flat", "flat", QRect(QPoint(11, 6), QPoint(18, 22)), {}},
            {"always on top",
             "on_top",
             QRect(QPoint(4, 9), QPoint(23, 21)),
             {kBlack, kBlue, kWhite, kShadow}},
        };
        for (const Shape& shape : shapes) {
            QTest::newRow(shape.row) << QStringLiteral("%1.png").arg(QLatin1String(shape.name))
                                     << shape.box << shape.colours;
            QTest::newRow(qPrintable(QStringLiteral("%1 at 2x").arg(QLatin1String(shape.row))))
                << QStringLiteral("%1@2x.png").arg(QLatin1String(shape.name))
                << QRect(shape.box.topLeft() * 2, shape.box.size() * 2) << shape.colours;
        }
    }
    void buttonShapeFillsItsBox() {
        QFETCH(QString, name);
        QFETCH(QRect, box);
        QFETCH(QList<QRgb>, colours);
        const QImage image = picture(name);
        const int scale = image.width() / 30;
        const QRect bounds = shapeBounds(image, kFace);
        if (scale == 1) {
            QCOMPARE(bounds, box);
        } else {
            // Drawn anew at 2x, a glyph's thin end may stop one pixel, half a 1x pixel, short.
            QVERIFY2(box.contains(bounds) && bounds.contains(box.adjusted(1, 1, -1, -1)),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(bounds.x())
                                    .arg(bounds.y())
                                    .arg(bounds.width())
                                    .arg(bounds.height())));
        }
        QVERIFY(QRect(QPoint(4, 6) * scale, QSize(20, 19) * scale).contains(box));
        std::set<QRgb> used = coloursOf(image);
        used.erase(kFace);
        if (colours.isEmpty()) {
            QVERIFY(used.count(kBlack));
            for (QRgb c : used) QVERIFY(isGrey(c) && qRed(c) < qRed(kFace));
        } else {
            QCOMPARE(used, std::set<QRgb>(colours.begin(), colours.end()));
        }
    }

    void recordDiscHasADarkRim() {
        const QImage image = picture(QStringLiteral("record.png"));
        QCOMPARE(image.pixel(13, 14), kRed);
        QCOMPARE(image.pixel(6, 14), kDarkRed);
        QCOMPARE(image.pixel(21, 15), kDarkRed);
        QCOMPARE(image.pixel(13, 7), kDarkRed);
        QCOMPARE(image.pixel(14, 22), kDarkRed);
        QCOMPARE(image.pixel(6, 7), kFace);  // round: the box's corners stay grey
        QCOMPARE(image.pixel(21, 22), kFace);
        // In every row the outermost pixels of the disc belong to the rim.
        for (int y = 7; y <= 22; ++y) {
            int left = 6;
            while (image.pixel(left, y) == kFace) ++left;
            int right = 21;
            while (image.pixel(right, y) == kFace) --right;
            QCOMPARE(image.pixel(left, y), kDarkRed);
            QCOMPARE(image.pixel(right, y), kDarkRed);
        }
    }

    void stopSquareHasATwoPixelBorder() {
        const QImage image = picture(QStringLiteral("stop.png"));
        for (int y = 9; y <= 20; ++y) {
            for (int x = 8; x <= 19; ++x) {
                const bool border = x <= 9 || x >= 18 || y <= 10 || y >= 19;
                QCOMPARE(image.pixel(x, y), border ? kDarkGreen : kGreen);
            }
        }
    }

    // Every row starts in column 9; the rows widen to the two middle rows, which reach
    // column 19, and the upper and lower half mirror each other.
    void playTrianglePointsRight() {
        const QImage image = picture(QStringLiteral("play.png"));
        int previous = 0;
        for (int y = 6; y <= 14; ++y) {
            int right = 9;
            while (image.pixel(right + 1, y) != kFace) ++right;
            for (int x = 9; x <= right; ++x) QCOMPARE(image.pixel(x, 29 - y), image.pixel(x, y));
            QCOMPARE(image.pixel(right + 1, 29 - y), kFace);
            QVERIFY(right > previous);
            QCOMPARE(image.pixel(9, y), kNavy);
            QCOMPARE(image.pixel(right, y), kNavy);
            previous = right;
        }
        QCOMPARE(previous, 19);
        QCOMPARE(image.pixel(10, 6), kFace);
        QCOMPARE(image.pixel(12, 15), kBlue);
    }

    void onTopShowsAWindowWithTitleBarKeysAndShadow() {
        const QImage image = picture(QStringLiteral("on_top.png"));
        QCOMPARE(image.pixel(4, 9), kBlack);     // outline
        QCOMPARE(image.pixel(12, 11), kBlue);    // title bar
        QCOMPARE(image.pixel(5, 18), kWhite);    // a white key
        QCOMPARE(image.pixel(23, 21), kShadow);  // the shadow's far corner
        QCOMPARE(image.pixel(4, 21), kFace);     // the shadow is offset, not a frame
    }

    // Four colours: light blue ground and border; five white keys of 5 pixels with a navy line
    // after each; black keys 5 wide and 13 high on lines 1, 2, 4 and 5; a navy line below the
    // keys; a black wordmark in rows 24..30.
    void iconShowsAKeyboardAndAWordmark() {
        const QImage icon = picture(QStringLiteral("icon.png"));
        QCOMPARE(coloursOf(icon), (std::set<QRgb>{kLightBlue, kNavy, kWhite, kBlack}));
        for (int i = 0; i < 32; ++i) {
            QCOMPARE(icon.pixel(i, 0), kLightBlue);
            QCOMPARE(icon.pixel(i, 31), kLightBlue);
            QCOMPARE(icon.pixel(0, i), kLightBlue);
            QCOMPARE(icon.pixel(31, i), kLightBlue);
        }
        const std::set<int> lines = {6, 12, 18, 24, 30};
        const auto underBlackKey = [](int x) {
            for (int line : {6, 12, 24, 30})
                if (x >= line - 2 && x <= line + 2) return true;
            return false;
        };
        for (int x = 1; x <= 30; ++x) {
            for (int y = 1; y <= 21; ++y) {
                QRgb expected = lines.count(x) ? kNavy : kWhite;
                if (y <= 13 && underBlackKey(x)) expected = kBlack;
                QVERIFY2(icon.pixel(x, y) == expected,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
            QCOMPARE(icon.pixel(x, 22), kNavy);
            QCOMPARE(icon.pixel(x, 23), kLightBlue);
        }
        QRect wordmark;
        for (int y = 24; y <= 30; ++y) {
            for (int x = 1; x <= 30; ++x) {
                QVERIFY(icon.pixel(x, y) == kBlack || icon.pixel(x, y) == kLightBlue);
                if (icon.pixel(x, y) == kBlack) wordmark |= QRect(x, y, 1, 1);
            }
        }
        QCOMPARE(wordmark.top(), 24);
        QCOMPARE(wordmark.bottom(), 30);
    }
};

QTEST_MAIN(TestStaffAssets)
#include "test_staff_assets.moc"
