// Choosing the window system before the application starts: X11 through XWayland in a
// Wayland session that has it, so that the window can be centred and kept on top.
#include <QTest>

#include "app/startup.h"

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void platformChoice_data();
    void platformChoice();
};

void StartupTest::platformChoice_data() {
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<QByteArray>("chosen");  // QT_QPA_PLATFORM before the call; "-" unset
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("Wayland with XWayland")
        << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("-") << QByteArray("xcb");
    QTest::newRow("Wayland without XWayland")
        << QByteArray("wayland-0") << QByteArray() << QByteArray("-") << QByteArray("-");
    QTest::newRow("X11 session") << QByteArray() << QByteArray(":0") << QByteArray("-")
                                 << QByteArray("-");
    QTest::newRow("the user's choice wins") << QByteArray("wayland-0") << QByteArray(":0")
                                            << QByteArray("wayland") << QByteArray("wayland");
}

void StartupTest::platformChoice() {
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, x11);
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, result);
    const auto set = [](const char* name, const QByteArray& value) {
        if (value.isEmpty() || value == "-")
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("WAYLAND_DISPLAY", wayland);
    set("DISPLAY", x11);
    set("QT_QPA_PLATFORM", chosen);
    tonkelin::preferX11UnderWayland();
    const QByteArray now =
        qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM") : QByteArray("-");
    QCOMPARE(now, result);
}

QTEST_APPLESS_MAIN(StartupTest)
#include "test_startup.moc"
