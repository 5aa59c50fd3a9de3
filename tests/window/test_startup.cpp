// Choosing the windowing system before the application starts: X11 through XWayland in a
// Wayland session that has it, so that the window can be centred and kept on top; Wayland
// when it is all there is and Qt can use it; otherwise a line that says what is missing.
#include <QTest>

#include "platform/display/display_choice.h"

using tonkelin::DisplaySystem;

// Qt Test pairs each test with the function of the same name ending in _data and runs it once per
// row. The displays and plugins are handed in as plain values, so the rows give the same result in
// any session.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void platformChoice_data();
    void platformChoice();
    void unreachableDisplayLines_data();
    void unreachableDisplayLines();
    void installedPluginsAreFound();
};

// A row holds the three environment values and the plugin list that go in, then the platform, the
// message and the plugin lookup expected. An empty value stands for a variable that is not set.
void StartupTest::platformChoice_data() {
    QTest::addColumn<QByteArray>("chosen");  // QT_QPA_PLATFORM
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QStringList>("plugins");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QString>("missing");  // a part of the line, or empty for none
    QTest::addColumn<bool>("pluginsAsked");
    const QStringList all{"xcb", "wayland", "wayland-egl", "offscreen"};
    const QStringList noWayland{"xcb", "offscreen", "minimal"};
    // Both displays are there and X11 wins. The platform has to be named, and that is settled
    // without asking for the plugins.
    QTest::newRow("Wayland with XWayland: X11")
        << QByteArray() << QByteArray(":0") << QByteArray("wayland-0") << all << QByteArray("xcb")
        << QString() << false;
    // An empty platform with an empty message is no failure: it leaves the choice to Qt.
    QTest::newRow("X11 session: the toolkit's own choice")
        << QByteArray() << QByteArray(":0") << QByteArray() << all << QByteArray() << QString()
        << false;
    // The list has both "wayland" and "wayland-egl"; the plain one is taken.
    QTest::newRow("Wayland only, its plugin installed")
        << QByteArray() << QByteArray() << QByteArray("wayland-0") << all << QByteArray("wayland")
        << QString() << true;
    // Without the plain plugin the EGL one will do, and its own key is returned.
    QTest::newRow("Wayland only, only the EGL plugin")
        << QByteArray() << QByteArray() << QByteArray("wayland-1")
        << QStringList{"xcb", "wayland-egl"} << QByteArray("wayland-egl") << QString() << true;
    // The lookup runs and finds nothing usable, so the platform stays empty and the message names
    // the package to install.
    QTest::newRow("Wayland only, no Wayland plugin")
        << QByteArray() << QByteArray() << QByteArray("wayland-0") << noWayland << QByteArray()
        << QString("Qt's Wayland platform plugin is not installed (Debian package qt6-wayland)")
        << true;
    // A Wayland plugin is in the list, but without a display it is of no use, so the list is not
    // asked for.
    QTest::newRow("no display at all")
        << QByteArray() << QByteArray() << QByteArray() << all << QByteArray()
        << QString("there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)") << false;
    // A platform chosen by the user also silences the message about a missing display, since
    // offscreen needs none.
    QTest::newRow("offscreen asked for, no display")
        << QByteArray("offscreen") << QByteArray() << QByteArray() << noWayland << QByteArray()
        << QString() << false;
    // The same displays give "xcb" in the first row. Here the result is empty, because Qt reads
    // QT_QPA_PLATFORM itself and nothing must override it.
    QTest::newRow("the user's choice wins under Wayland")
        << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland-0") << all
        << QByteArray() << QString() << false;
}

void StartupTest::platformChoice() {
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, x11);
    QFETCH(QByteArray, wayland);
    QFETCH(QStringList, plugins);
    QFETCH(QByteArray, platform);
    QFETCH(QString, missing);
    QFETCH(bool, pluginsAsked);
    bool asked = false;
    // The plugins are passed as a function, not a list, so the flag records whether the choice
    // called it. It is captured by reference and may be read only after chooseDisplay has
    // returned.
    const DisplaySystem system{chosen, x11, wayland, [&] {
                                   asked = true;
                                   return plugins;
                               }};
    const tonkelin::DisplayChoice choice = tonkelin::chooseDisplay(system);
    QCOMPARE(choice.platform, platform);
    // Every string contains the empty one, so a row that expects no message needs an exact
    // comparison; contains() would pass with any text.
    if (missing.isEmpty()) {
        QCOMPARE(choice.missing, QString());
    } else {
        QVERIFY2(choice.missing.startsWith("Tonkelin cannot show its window: "),
                 qPrintable(choice.missing));
        QVERIFY2(choice.missing.contains(missing), qPrintable(choice.missing));
        QVERIFY(!choice.missing.contains(u'\n'));
    }
    // On X11 the plugin folders are not even looked at: start-up does no more than before.
    QCOMPARE(asked, pluginsAsked);
}

// Here the platform is an input: the one settled on before the display failed to answer.
void StartupTest::unreachableDisplayLines_data() {
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QString>("line");
    const QString prefix = "Tonkelin cannot show its window: ";
    QTest::newRow("X display gone")
        << QByteArray() << QByteArray(":42") << QByteArray() << QByteArray()
        << prefix + "the X display \":42\" does not answer";
    // Both displays are set, so the platform decides which one is blamed: "xcb" points to the X
    // display, not to wayland-0.
    QTest::newRow("XWayland gone")
        << QByteArray() << QByteArray(":1") << QByteArray("wayland-0") << QByteArray("xcb")
        << prefix + "the X display \":1\" does not answer";
    QTest::newRow("Wayland display gone")
        << QByteArray() << QByteArray() << QByteArray("wayland-7") << QByteArray("wayland")
        << prefix + "the Wayland display \"wayland-7\" does not answer";
    // With no display set, the line names the plugin the user asked for.
    QTest::newRow("another platform asked for")
        << QByteArray("vnc") << QByteArray() << QByteArray() << QByteArray()
        << prefix + "Qt's platform plugin \"vnc\" does not start";
}

void StartupTest::unreachableDisplayLines() {
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, x11);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, platform);
    QFETCH(QString, line);
    // The plugin function returns an empty list; the expected lines rest on the other four values
    // alone.
    const DisplaySystem system{chosen, x11, wayland, [] { return QStringList(); }};
    QCOMPARE(tonkelin::unreachableDisplay(system, platform), line);
}

// The plugins come with the toolkit's own package, so every machine that builds Tonkelin has
// them; they are found by the keys in their metadata.
void StartupTest::installedPluginsAreFound() {
    const QStringList keys = tonkelin::installedPlatformPlugins();
    QVERIFY2(keys.contains("xcb"), qPrintable(keys.join(',')));
    QVERIFY2(keys.contains("offscreen"), qPrintable(keys.join(',')));
    // A file name among the keys would mean that the folder's listing was returned instead of the
    // names Qt accepts as a platform.
    QVERIFY2(!keys.contains("libqxcb.so"), qPrintable(keys.join(',')));
}

// Creates no application object, so the tests run without a display, and the plugin lookup has to
// work before one exists, as it must at start-up.
QTEST_APPLESS_MAIN(StartupTest)
#include "test_startup.moc"
