#include "tests/support/test_app.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

namespace tonkelin::test {

void ScriptedYield::yieldUntil(std::uint32_t) {
    ++yields;
    m_clock.advance(step);
    if (onYield) onYield(m_clock.GetTickCount());
    QCoreApplication::processEvents();
}

TestApp::TestApp(bool midiPresent, bool start) {
    capture.present = midiPresent;
    app = std::make_unique<App>(Environment{.midi = capture,
                                            .ticks = ticks,
                                            .placement = placement,
                                            .yield = &yield,
                                            .mapperBeginLimit = std::nullopt,
                                            .presence = &presence});
    clock.settle = [this] { flush(); };
    if (start) {
        app->Form_Load();
        QApplication::setActiveWindow(&form());
        waitUntilBegun();
    }
}

void TestApp::waitUntilBegun() {
    if (!QTest::qWaitForWindowExposed(&form())) qFatal("the window was never shown");
    if (!capture.present) return;
    if (!QTest::qWaitFor([this] { return capture.opens() > 0; },
                         static_cast<int>(kFlushLimit.count())))
        qFatal("the MIDI mapper never began: the window's first paint did not start it");
}

TestApp::~TestApp() {
    // The mapper's close at the end sends to the sink; the test's hooks are gone by then.
    capture.setOnSend(nullptr);
    clock.settle = nullptr;
    app.reset();
}

void TestApp::flush() {
    if (!app->winmm().flush(kFlushLimit))
        qFatal("the MIDI mapper did not pass its messages on within %lld ms",
               static_cast<long long>(kFlushLimit.count()));
}

std::vector<std::uint32_t> TestApp::sent() {
    flush();
    return capture.packed();
}

std::vector<MidiCapture::Message> TestApp::stamped() {
    flush();
    return capture.messages();
}

void TestApp::clearSent() {
    flush();
    capture.clear();
}

namespace {

QWidget* focusTarget(QWidget* to) {
    if (to) return to;
    QWidget* w = QApplication::focusWidget();
    return w;
}

}  // namespace

void TestApp::pressKey(int qtKey, Qt::KeyboardModifiers mods, QWidget* to, bool autoRepeat) {
    QWidget* w = focusTarget(to);
    if (!w) return;
    QKeyEvent e(QEvent::KeyPress, qtKey, mods, QString(), autoRepeat);
    QApplication::sendEvent(w, &e);
}

void TestApp::releaseKey(int qtKey, Qt::KeyboardModifiers mods, QWidget* to, bool autoRepeat) {
    QWidget* w = focusTarget(to);
    if (!w) return;
    QKeyEvent e(QEvent::KeyRelease, qtKey, mods, QString(), autoRepeat);
    QApplication::sendEvent(w, &e);
}

void TestApp::mouseDown(int key, Qt::MouseButton button, QPoint at) {
    QTest::mousePress(form().Command1(key), button, Qt::NoModifier, at);
}

void TestApp::mouseUp(int key, Qt::MouseButton button, QPoint at) {
    QTest::mouseRelease(form().Command1(key), button, Qt::NoModifier, at);
}

void TestApp::click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

namespace {

QPoint inWindow(QWidget* widget, QPoint at) {
    return widget->mapTo(widget->window(), at);
}

}  // namespace

void TestApp::pressAt(QWidget* widget, QPoint at, Qt::MouseButton button,
                      Qt::KeyboardModifiers mods) {
    QTest::mousePress(widget->window()->windowHandle(), button, mods, inWindow(widget, at));
}

void TestApp::releaseAt(QWidget* widget, QPoint at, Qt::MouseButton button,
                        Qt::KeyboardModifiers mods) {
    QTest::mouseRelease(widget->window()->windowHandle(), button, mods, inWindow(widget, at));
}

void TestApp::doubleClickAt(QWidget* widget, QPoint at, Qt::MouseButton button) {
    QTest::mouseDClick(widget->window()->windowHandle(), button, Qt::NoModifier,
                       inWindow(widget, at));
}

std::vector<std::uint32_t> allNotesOff() {
    std::vector<std::uint32_t> v;
    for (int n = 0; n < 128; ++n) v.push_back(off(n));
    return v;
}

}  // namespace tonkelin::test
