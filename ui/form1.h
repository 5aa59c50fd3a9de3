#pragma once

#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QWidget>
#include <array>

#include "ui/key_button.h"
#include "ui/picture_button.h"
#include "ui/staff_view.h"

namespace tonkelin {

// The keyboard's container, Picture1: a sunken frame whose client area holds the 48 keys.
class KeyboardPanel : public QFrame {
    Q_OBJECT
public:
    explicit KeyboardPanel(QWidget* parent);
    QWidget* clientArea() const { return m_client; }

signals:
    void gotFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QWidget* m_client;
};

// The program's window with every control in its fixed place. It holds widgets only: the
// handlers that give the controls their behaviour are wired to its signals from outside.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);

    KeyButton* Command1(int i) const { return m_keys.at(i); }
    PictureButton* Command2(int i) const { return m_transport.at(i); }
    PictureButton* Check1() const { return m_check1; }
    PictureButton* Check2() const { return m_check2; }
    PictureButton* Check3() const { return m_check3; }
    QComboBox* Combo1() const { return m_combo1; }
    KeyboardPanel* Picture1() const { return m_picture1; }
    StaffView* Picture3() const { return m_picture3; }
    // The sprite sheet at 1x; the hidden picture box that holds it is never shown.
    const QImage& Picture2() const { return m_spriteSheet.at1x(); }

    // Controls in the order of the Tab key.
    QList<QWidget*> tabOrder() const;

    // Names for assistive technology: each key by the note it plays (C4 is middle C).
    void describeKeys(int check1);

signals:
    // The window is being closed; the flag may be set to refuse it.
    void unloading(std::int16_t& cancel);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Artwork m_spriteSheet;
    StaffView* m_picture3;
    KeyboardPanel* m_picture1;
    std::array<KeyButton*, 48> m_keys{};
    PictureButton* m_check1;
    PictureButton* m_check2;
    QComboBox* m_combo1;
    std::array<PictureButton*, 3> m_transport{};
    PictureButton* m_check3;
};

}  // namespace tonkelin
