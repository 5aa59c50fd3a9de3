#include "ui/form1.h"

#include <QCloseEvent>
#include <QIcon>

#include "ui/instrument_names.h"
#include "ui/layout.h"
#include "ui/note_name.h"
#include "ui/sprite_sheet.h"

namespace tonkelin {

namespace {

Artwork picture(const char* name) {
    return Artwork::load(QString::fromLatin1(name));
}

}  // namespace

KeyboardPanel::KeyboardPanel(QWidget* parent) : QFrame(parent), m_client(new QWidget(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kKeyboardBorder);
    setFocusPolicy(Qt::ClickFocus);
    setGeometry(kPicture1Rect);
    m_client->setGeometry(kKeyboardBorder, kKeyboardBorder,
                          kPicture1Rect.width() - 2 * kKeyboardBorder,
                          kPicture1Rect.height() - 2 * kKeyboardBorder);
}

void KeyboardPanel::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    emit gotFocus();
}

Form1::Form1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_spriteSheet(loadSpriteSheet()) {
    setWindowTitle(kWindowCaption);
    setWindowIcon(QIcon(QStringLiteral(":/tonkelin/icon.png")));
    setFixedSize(kClientWidth, kClientHeight);

    m_picture3 = new StaffView(m_spriteSheet, this);
    m_picture3->setGeometry(kPicture3Rect);

    m_picture1 = new KeyboardPanel(this);
    // White keys first, so that every black key lies in front of the two it covers.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kKeyCount; ++i) {
            if (isBlackKey(i) != (pass == 1)) continue;
            m_keys[i] = new KeyButton(i, m_picture1->clientArea());
        }
    }
    m_keys[12]->setCaption(kInitialMarker);

    m_check1 = new PictureButton(picture("bass_clef"), true, this);
    m_check1->setGeometry(kCheck1Rect);
    m_check2 = new PictureButton(picture("flat"), true, this);
    m_check2->setGeometry(kCheck2Rect);

    m_combo1 = new QComboBox(this);
    m_combo1->setEditable(false);
    m_combo1->setGeometry(kCombo1Rect);
    m_combo1->setMaxVisibleItems(16);
    for (const char* name : kInstrumentNames) m_combo1->addItem(QString::fromLatin1(name));
    m_combo1->setCurrentIndex(-1);

    static const char* const kTransportPictures[3] = {"record", "stop", "play"};
    for (int i = 0; i < 3; ++i) {
        m_transport[i] = new PictureButton(picture(kTransportPictures[i]), false, this);
        m_transport[i]->setGeometry(kCommand2Rect[i]);
    }
    m_transport[1]->setEnabled(false);
    m_transport[2]->setEnabled(false);

    m_check3 = new PictureButton(picture("on_top"), true, this);
    m_check3->setGeometry(kCheck3Rect);
    m_check3->setToolTip(kCheck3ToolTip);

    m_picture1->setAccessibleName(tr("Piano keyboard"));
    m_picture3->setAccessibleName(tr("Staff"));
    m_check1->setAccessibleName(tr("Bass clef, one octave lower"));
    m_check2->setAccessibleName(tr("Show flats instead of sharps"));
    m_check3->setAccessibleName(tr("Always on top"));
    m_combo1->setAccessibleName(tr("Instrument"));
    m_transport[0]->setAccessibleName(tr("Record"));
    m_transport[1]->setAccessibleName(tr("Stop"));
    m_transport[2]->setAccessibleName(tr("Play"));
    describeKeys(0);
    connect(m_check1, &QPushButton::toggled, this,
            [this](bool down) { describeKeys(down ? 1 : 0); });

    const QList<QWidget*> order = tabOrder();
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

QList<QWidget*> Form1::tabOrder() const {
    QList<QWidget*> order{m_picture1};
    for (KeyButton* key : m_keys) order.append(key);
    order << m_check1 << m_picture3 << m_check2 << m_combo1 << m_check3 << m_transport[0]
          << m_transport[1] << m_transport[2];
    return order;
}

void Form1::describeKeys(int check1) {
    for (int i = 0; i < kKeyCount; ++i)
        m_keys[i]->setAccessibleName(noteName(noteOfKey(i, check1)));
}

void Form1::closeEvent(QCloseEvent* event) {
    std::int16_t cancel = 0;
    emit unloading(cancel);
    if (cancel != 0)
        event->ignore();
    else
        event->accept();
}

}  // namespace tonkelin
