#pragma once

#include <QPushButton>

#include "ui/artwork.h"

namespace tonkelin {

// A push button that shows a picture centred on its face, cut at the edges when the
// picture is larger than the button, at the density of the screen it is on. Checkable ones
// stay down while checked.
class PictureButton : public QPushButton {
    Q_OBJECT
public:
    PictureButton(const Artwork& picture, bool checkable, QWidget* parent);

    // 0 up, 1 down.
    int value() const { return isChecked() ? 1 : 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Artwork m_picture;
    Artwork m_disabledPicture;
};

}  // namespace tonkelin
