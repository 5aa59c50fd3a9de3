#pragma once

#include <functional>

#include "play/input_view.h"
#include "play/piano_view.h"
#include "recorder/transport_view.h"

namespace tonkelin {

class Form1;

// Playing's, the input router's and the recorder's view of the window: the keys, the
// toggles, the staff panel and the transport controls of Form1.
class WindowView final : public PianoView, public InputView, public TransportView {
public:
    // showLimitMessage replaces the take limit's message box when given.
    WindowView(Form1& form, std::function<void()> showLimitMessage = {});

    void setKeyColour(int key, const QColor& colour) override;
    int keyWidth(int key) const override;
    int check1() const override;
    void PaintClef() override;
    void DrawNoteHead(int keyIndex) override;
    void RedrawHeldNotes(std::span<const int> keyIndices) override;

    int keyIndexOf(const QObject* receiver) const override;
    bool modalBoxOpen() const override;

    void setControlEnabled(TransportControl control, bool enabled) override;
    void giveFocusToFirstKey() override;
    void showTakeLimitMessage() override;

private:
    int check2() const;

    Form1& m_form;
    std::function<void()> m_showLimitMessage;
};

}  // namespace tonkelin
