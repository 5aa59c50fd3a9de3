#include "app/window_view.h"

#include <QApplication>

#include "keyboard/piano_keys.h"
#include "ui/form1.h"
#include "ui/take_limit_message.h"

namespace tonkelin {

WindowView::WindowView(Form1& form, std::function<void()> showLimitMessage)
    : m_form(form), m_showLimitMessage(std::move(showLimitMessage)) {}

void WindowView::setKeyColour(int key, const QColor& colour) {
    m_form.Command1(key)->setBackColor(colour);
}

int WindowView::keyWidth(int key) const {
    return m_form.Command1(key)->width();
}

int WindowView::check1() const {
    return m_form.Check1()->value();
}

int WindowView::check2() const {
    return m_form.Check2()->value();
}

void WindowView::PaintClef() {
    m_form.Picture3()->PaintClef(check1());
}

void WindowView::DrawNoteHead(int keyIndex) {
    m_form.Picture3()->DrawNoteHead(keyIndex, check1(), check2());
}

void WindowView::RedrawHeldNotes(std::span<const int> keyIndices) {
    m_form.Picture3()->RedrawHeldNotes(keyIndices, check1(), check2());
}

int WindowView::keyIndexOf(const QObject* receiver) const {
    for (int i = 0; i < kKeyCount; ++i)
        if (m_form.Command1(i) == receiver) return i;
    return -1;
}

bool WindowView::modalBoxOpen() const {
    return QApplication::activeModalWidget() != nullptr;
}

void WindowView::setControlEnabled(TransportControl control, bool enabled) {
    QWidget* widget = nullptr;
    switch (control) {
        case TransportControl::Check1:
            widget = m_form.Check1();
            break;
        case TransportControl::Check2:
            widget = m_form.Check2();
            break;
        case TransportControl::Record:
            widget = m_form.Command2(0);
            break;
        case TransportControl::Stop:
            widget = m_form.Command2(1);
            break;
        case TransportControl::Play:
            widget = m_form.Command2(2);
            break;
        case TransportControl::Check3:
            widget = m_form.Check3();
            break;
        case TransportControl::Combo1:
            widget = m_form.Combo1();
            break;
    }
    widget->setEnabled(enabled);
}

void WindowView::giveFocusToFirstKey() {
    m_form.Command1(0)->setFocus();
}

void WindowView::showTakeLimitMessage() {
    if (m_showLimitMessage)
        m_showLimitMessage();
    else
        tonkelin::showTakeLimitMessage(&m_form);
}

}  // namespace tonkelin
