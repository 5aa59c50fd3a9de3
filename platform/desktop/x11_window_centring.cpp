#include "platform/desktop/x11_window_centring.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/desktop/frame_centring.h"
#include "platform/desktop/x11_connection.h"
#include "platform/log.h"

namespace tonkelin {

namespace {

// How long the window manager is given to tell its frame before the window is shown.
constexpr std::chrono::milliseconds kFrameTellLimit{200};
// Set in the response type of an event that a client (the window manager) sent.
constexpr std::uint8_t kSentEvent = 0x80;

// The toolkit keeps a screen's corner in device pixels and scales only what lies beyond it.
QPoint toDevice(const QPoint& point, const QPoint& origin, qreal ratio) {
    return origin + (QPointF(point - origin) * ratio).toPoint();
}

bool contains(const std::vector<std::uint32_t>& items, std::uint32_t item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Whether a window manager runs that tells the frame of a window not shown yet when asked:
// one runs when the root names its check window, and it answers the request only if it lists
// it among what it supports.
bool windowManagerTellsFrames(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request) {
    if (x11Property32(c, root, x11Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty())
        return false;
    return contains(x11Property32(c, root, x11Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM), request);
}

// Centres one window: shows it, centred in the frame told before, and moves it once if the
// frame it gets calls for that.
class WindowCentring final : public QObject, public QAbstractNativeEventFilter {
public:
    WindowCentring(QWidget& window, xcb_connection_t* c)
        : QObject(&window),
          m_widget(&window),
          m_connection(c),
          m_window(static_cast<xcb_window_t>(window.winId())),
          m_root(x11RootScreen(c)->root),
          m_extentsAtom(x11Atom(c, "_NET_FRAME_EXTENTS")) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, &WindowCentring::show);
    }
    ~WindowCentring() override {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    // Asks the window manager for the frame, if it tells it, and shows the window once it has
    // (or at the time limit); shows it at once otherwise.
    void start() {
        const xcb_atom_t request = x11Atom(m_connection, "_NET_REQUEST_FRAME_EXTENTS");
        if (!windowManagerTellsFrames(m_connection, m_root, request)) {
            show();
            return;
        }
        // The answer is the frame property set on the window, within a round trip of the
        // window manager's.
        x11SendToWindowManager(m_connection, m_window, request, {});
        m_limit.start(kFrameTellLimit);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & ~kSentEvent) {
            case XCB_MAP_NOTIFY:
                if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == m_window) {
                    m_mapped = true;
                    lookSoon();
                }
                break;
            case XCB_UNMAP_NOTIFY:
                if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == m_window)
                    m_mapped = false;
                break;
            case XCB_CONFIGURE_NOTIFY:
                // The window manager's word that it moved the window (a move of its frame, which
                // the server does not report to the window itself).
                if ((event->response_type & kSentEvent) &&
                    reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window ==
                        m_window)
                    lookSoon();
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (property->window == m_window && property->atom == m_extentsAtom) {
                    m_frameChanged = true;
                    lookSoon();
                }
                break;
            }
            default:
                break;
        }
        // The toolkit handles every event as usual.
        return false;
    }

private:
    // After the toolkit has handled the events at hand, so that a burst is looked at once.
    void lookSoon() {
        if (m_lookPending) return;
        m_lookPending = true;
        QMetaObject::invokeMethod(this, &WindowCentring::look, Qt::QueuedConnection);
    }

    void look() {
        m_lookPending = false;
        if (m_frameChanged) {
            m_frame = readFrame();
            m_frameChanged = false;
        }
        // Not shown yet: the frame told in time.
        if (!m_plan) {
            if (m_frame) show();
            return;
        }
        // Only once the window manager has mapped the window is its place its own: while it
        // frames the window it may report places on the way.
        if (!m_mapped) return;
        const std::optional<QPoint> at = readPlace();
        if (!at) return;
        if (const std::optional<QPoint> to = m_plan->observe(*at, m_frame)) {
            qCDebug(lcTonkelin) << "window manager's frame told late:" << *m_frame
                                << "window moved from" << *at << "to" << *to;
            const std::uint32_t values[] = {std::uint32_t(to->x()), std::uint32_t(to->y())};
            xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                 values);
            xcb_flush(m_connection);
        }
        if (m_plan->done()) deleteLater();
    }

    // Places the window in the middle of its screen, in the frame told if it has been, and
    // shows it; from then on the window is only watched.
    void show() {
        if (m_plan || !m_widget) return;
        m_limit.stop();
        QWidget& window = *m_widget;
        QScreen* shownOn = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
        if (!shownOn) {
            window.show();
            deleteLater();
            return;
        }
        if (m_frame) {
            qCDebug(lcTonkelin) << "window manager's frame" << m_frame->left() << m_frame->right()
                                << m_frame->top() << m_frame->bottom();
        }
        const qreal ratio = window.devicePixelRatioF();
        const QRect area = shownOn->geometry();
        // The window's own rectangle goes where it sits inside the centred frame (set as such:
        // the toolkit may know the frame by now, and would take a move for one of the frame).
        window.setGeometry(
            QRect(centredInFrame(area, window.size(),
                                 inToolkitPixels(m_frame.value_or(QMargins{}), ratio)),
                  window.size()));
        // Where the program put the window: the toolkit tells the server only when it shows it.
        const QPoint asked = toDevice(window.geometry().topLeft(), area.topLeft(), ratio);
        m_plan.emplace(QRect(area.topLeft(), area.size() * ratio), window.size() * ratio, asked);
        window.show();
    }

    // Where the window is on the screen, as the server has it.
    std::optional<QPoint> readPlace() const {
        xcb_translate_coordinates_cookie_t cookie =
            xcb_translate_coordinates(m_connection, m_window, m_root, 0, 0);
        Reply<xcb_translate_coordinates_reply_t> reply(
            xcb_translate_coordinates_reply(m_connection, cookie, nullptr));
        if (!reply) return std::nullopt;
        return QPoint(reply->dst_x, reply->dst_y);
    }

    // The frame the window manager has told (_NET_FRAME_EXTENTS: left, right, top, bottom), in
    // device pixels.
    std::optional<QMargins> readFrame() const {
        const std::vector<std::uint32_t> widths =
            x11Property32(m_connection, m_window, m_extentsAtom, XCB_ATOM_CARDINAL);
        if (widths.size() != 4) return std::nullopt;
        return QMargins(int(widths[0]), int(widths[2]), int(widths[1]), int(widths[3]));
    }

    QPointer<QWidget> m_widget;
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    xcb_window_t m_root;
    xcb_atom_t m_extentsAtom;
    QTimer m_limit;
    // Made as the window is shown.
    std::optional<FrameCentring> m_plan;
    std::optional<QMargins> m_frame;
    bool m_frameChanged = true;
    bool m_mapped = false;
    bool m_lookPending = false;
};

}  // namespace

bool x11ShowCentred(QWidget& window) {
    xcb_connection_t* c = x11Connection();
    if (!c) return false;
    (new WindowCentring(window, c))->start();
    return true;
}

}  // namespace tonkelin
