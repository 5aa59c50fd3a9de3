#include "app/app.h"

#include <QGuiApplication>

#include "platform/x11_keyboard.h"
#include "ui/layout.h"

namespace tonkelin {

namespace {

PlaybackYield& chooseYield(Environment& env, std::unique_ptr<PlaybackYield>& own) {
    if (env.yield) return *env.yield;
    own = std::make_unique<EventLoopYield>(env.ticks);
    return *own;
}

}  // namespace

App::App(Environment env)
    : m_winmm(env.midi),
      m_midi(m_winmm),
      m_placement(env.placement),
      m_form(std::make_unique<Form1>()),
      m_recorder(*m_form, m_midi, env.ticks, chooseYield(env, m_ownYield),
                 std::move(env.showLimitMessage)),
      m_keyboard(*m_form, m_midi, m_recorder),
      m_mouse(*m_form, m_midi, m_recorder) {
    // A held key repeats as presses only, as the key handlers expect.
    x11UseDetectableAutoRepeat();
    wire();
}

App::~App() = default;

void App::wire() {
    Form1& f = *m_form;
    for (int i = 0; i < kKeyCount; ++i) {
        KeyButton* key = f.Command1(i);
        connect(key, &KeyButton::keyDown, this,
                [this](int index, std::int16_t code, std::int16_t shift, bool) {
                    m_keyboard.Command1_KeyDown(static_cast<std::int16_t>(index), code, shift);
                });
        connect(key, &KeyButton::keyUp, this,
                [this](int index, std::int16_t code, std::int16_t shift, bool autoRepeat) {
                    // X11 repeats a held key as release-press pairs: the releases are dropped,
                    // so only the key-downs repeat and the key stays held.
                    if (autoRepeat) return;
                    m_keyboard.Command1_KeyUp(static_cast<std::int16_t>(index), code, shift);
                });
        connect(key, &KeyButton::mouseDown, this,
                [this](int index, std::int16_t button, std::int16_t shift, float x, float y) {
                    m_mouse.Command1_MouseDown(static_cast<std::int16_t>(index), button, shift, x,
                                               y);
                });
        connect(key, &KeyButton::mouseUp, this,
                [this](int index, std::int16_t button, std::int16_t shift, float x, float y) {
                    m_mouse.Command1_MouseUp(static_cast<std::int16_t>(index), button, shift, x, y);
                });
    }
    for (int i = 0; i < 3; ++i) {
        connect(f.Command2(i), &QPushButton::clicked, this,
                [this, i] { m_recorder.Command2_Click(static_cast<std::int16_t>(i)); });
    }
    connect(f.Check1(), &QPushButton::clicked, this, &App::Check1_Click);
    connect(f.Check2(), &QPushButton::clicked, this, &App::Check2_Click);
    connect(f.Check3(), &QPushButton::clicked, this, &App::Check3_Click);
    connect(f.Combo1(), &QComboBox::activated, this, &App::Combo1_Click);
    connect(f.Picture1(), &KeyboardPanel::gotFocus, this, &App::Picture1_GotFocus);
    connect(f.Picture3(), &StaffView::gotFocus, this, &App::Picture3_GotFocus);
    connect(&f, &Form1::unloading, this, &App::Form_Unload);
    // Held computer keys are released also where the focus is not on a key button, and
    // when another application takes the keyboard.
    if (QGuiApplication* application = qGuiApp) m_heldKeys.watch(*application);
}

void App::Form_Load() {
    m_winmm.midiOutGetNumDevs();
    m_midi.OpenMidiOutput();
    m_keyboard.keyState.reset();
    m_form->Picture3()->PaintClef(m_form->Check1()->value());
    // Selecting from code raises the list's click at once, as a user's choice does.
    m_form->Combo1()->setCurrentIndex(0);
    Combo1_Click();
    m_form->centreOnScreen(expectedFrameMargins(m_form.get()));
    m_form->show();
    // The first control in the Tab order that takes the focus is the keyboard (or its
    // container, which passes it on): the computer keys play straight away.
    if (!m_form->focusWidget()) giveFocusToFirstKey();
}

void App::Form_Unload(std::int16_t& /*cancel*/) {
    m_recorder.abandonPlayback();
    m_midi.CloseMidiOutput();
}

void App::giveFocusToFirstKey() {
    m_form->Command1(0)->setFocus();
}

void App::Picture1_GotFocus() {
    giveFocusToFirstKey();
}

void App::Picture3_GotFocus() {
    giveFocusToFirstKey();
}

void App::Check1_Click() {
    Form1& f = *m_form;
    f.Picture3()->PaintClef(f.Check1()->value());
    if (f.Check1()->value() == 0) {
        f.Command1(12)->setCaption(kMarker);
        f.Command1(24)->setCaption(QString());
    } else {
        f.Command1(12)->setCaption(QString());
        f.Command1(24)->setCaption(kMarker);
    }
    giveFocusToFirstKey();
}

void App::Check2_Click() {
    giveFocusToFirstKey();
}

void App::Check3_Click() {
    const bool topmost = m_form->Check3()->value() == 1;
    // The window's present outer rectangle: it stays where it is.
    const QRect frame = m_form->frameGeometry();
    m_placement.SetWindowPos(m_form.get(), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, frame.x(),
                             frame.y(), frame.width(), frame.height(), 0);
}

void App::Combo1_Click() {
    m_midi.ProgramChange(static_cast<std::int16_t>(m_form->Combo1()->currentIndex()));
}

void App::Combo1_Change() {
    Combo1_Click();
}

}  // namespace tonkelin
