#include "app/app.h"

#include <QGuiApplication>

#include "platform/desktop/window_centring.h"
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
    : m_winmm(env.midi, env.mapperBeginLimit),
      m_midi(m_winmm),
      m_placement(env.placement),
      m_form(std::make_unique<Form1>()),
      m_view(*m_form, std::move(env.showLimitMessage)),
      m_recorder(m_view, m_midi, env.ticks, chooseYield(env, m_ownYield)),
      m_keyboard(m_view, m_midi, m_recorder),
      m_mouse(m_view, m_midi, m_recorder),
      m_presence(*m_form, env.presence),
      m_input(m_view, m_keyboard, m_mouse) {
    wire();
}

App::~App() = default;

void App::wire() {
    Form1& f = *m_form;
    for (int i = 0; i < 3; ++i) {
        connect(f.Command2(i), &QPushButton::clicked, this, [this, i] {
            // A playback runs inside the click; the user can play along meanwhile.
            m_presence.setPlayingBack(true);
            m_recorder.Command2_Click(static_cast<std::int16_t>(i));
            m_presence.setPlayingBack(m_recorder.recMode == Recorder::kPlaying);
        });
    }
    connect(f.Check1(), &QPushButton::clicked, this, &App::Check1_Click);
    connect(f.Check2(), &QPushButton::clicked, this, &App::Check2_Click);
    connect(f.Check3(), &QPushButton::clicked, this, &App::Check3_Click);
    connect(f.Combo1(), &QComboBox::activated, this, &App::Combo1_Click);
    connect(f.Picture1(), &KeyboardPanel::gotFocus, this, &App::Picture1_GotFocus);
    connect(f.Picture3(), &StaffView::gotFocus, this, &App::Picture3_GotFocus);
    connect(&f, &Form1::unloading, this, &App::Form_Unload);
    if (QGuiApplication* application = qGuiApp) m_input.watch(*application);
}

void App::Form_Load() {
    m_winmm.midiOutGetNumDevs();
    m_midi.OpenMidiOutput();
    // Looking at the system and opening a destination would slow the window's start: the
    // mapper begins once the window has been drawn, and meanwhile queues what is sent.
    m_firstPaint = std::make_unique<FirstPaintWatch>(*m_form, [this] { m_winmm.begin(); });
    m_keyboard.keyState.reset();
    m_view.PaintClef();
    // Selecting from code raises the list's click at once, as a user's choice does.
    m_form->Combo1()->setCurrentIndex(0);
    Combo1_Click();
    showCentred(*m_form);
    // The first control in the Tab order that takes the focus is the keyboard (or its
    // container, which passes it on): the computer keys play straight away.
    if (!m_form->focusWidget()) m_view.giveFocusToFirstKey();
}

void App::Form_Unload(std::int16_t& /*cancel*/) {
    m_recorder.abandonPlayback();
    m_midi.CloseMidiOutput();
}

void App::Picture1_GotFocus() {
    m_view.giveFocusToFirstKey();
}

void App::Picture3_GotFocus() {
    m_view.giveFocusToFirstKey();
}

void App::Check1_Click() {
    Form1& f = *m_form;
    m_view.PaintClef();
    if (f.Check1()->value() == 0) {
        f.Command1(12)->setCaption(kMarker);
        f.Command1(24)->setCaption(QString());
    } else {
        f.Command1(12)->setCaption(QString());
        f.Command1(24)->setCaption(kMarker);
    }
    m_view.giveFocusToFirstKey();
}

void App::Check2_Click() {
    m_view.giveFocusToFirstKey();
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

}  // namespace tonkelin
