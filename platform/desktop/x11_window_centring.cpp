#include "platform/desktop/x11_window_centring.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/desktop/frame_centring.h"
#include "platform/desktop/x11_connection.h"
#include "platform/log.h"

namespace tonkelin {

namespace {

// Set in the response type of an event that a client (the window manager) sent.
constexpr std::uint8_t kSentEvent = 0x80;

// The toolkit keeps a screen's corner in device pixels and scales only what lies beyond it.
QPoint toDevice(const QPoint& point, const QPoint& origin, qreal ratio) {
    return origin + (QPointF(point - origin) * ratio).toPoint();
}

class FrameWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    FrameWatch(QWidget* window, xcb_connection_t* c, xcb_window_t id, const FrameCentring& plan)
        : QObject(window),
          m_connection(c),
          m_window(id),
          m_root(x11RootScreen(c)->root),
          m_extentsAtom(x11Atom(c, "_NET_FRAME_EXTENTS")),
          m_plan(plan) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FrameWatch() override {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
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
        QMetaObject::invokeMethod(this, &FrameWatch::look, Qt::QueuedConnection);
    }

    // Only once the window manager has mapped the window is its place its own: while it frames
    // the window it may report places on the way.
    void look() {
        m_lookPending = false;
        if (m_frameChanged) {
            m_frame = readFrame();
            m_frameChanged = false;
        }
        if (!m_mapped) return;
        const std::optional<QPoint> at = readPlace();
        if (!at) return;
        if (const std::optional<QPoint> to = m_plan.observe(*at, m_frame)) {
            qCDebug(lcTonkelin) << "window manager's frame told late:" << *m_frame
                                << "window moved from" << *at << "to" << *to;
            const std::uint32_t values[] = {std::uint32_t(to->x()), std::uint32_t(to->y())};
            xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                 values);
            xcb_flush(m_connection);
        }
        if (m_plan.done()) deleteLater();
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

    // The frame the window manager has told, left, right, top, bottom.
    std::optional<QMargins> readFrame() const {
        xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, m_window, m_extentsAtom, XCB_ATOM_CARDINAL, 0, 4);
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
            return std::nullopt;
        const auto* widths = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return QMargins(int(widths[0]), int(widths[2]), int(widths[1]), int(widths[3]));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    xcb_window_t m_root;
    xcb_atom_t m_extentsAtom;
    FrameCentring m_plan;
    std::optional<QMargins> m_frame;
    bool m_frameChanged = true;
    bool m_mapped = false;
    bool m_lookPending = false;
};

}  // namespace

void x11CentreOnceFramed(QWidget* window) {
    xcb_connection_t* c = x11Connection();
    if (!window || !c) return;
    QScreen* shownOn = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!shownOn) return;
    // Where the program put the window: the toolkit tells the server only when it shows it.
    const qreal ratio = window->devicePixelRatioF();
    const QRect area = shownOn->geometry();
    const QPoint asked = toDevice(window->pos(), area.topLeft(), ratio);
    const FrameCentring plan(QRect(area.topLeft(), area.size() * ratio), window->size() * ratio,
                             asked);
    const auto id = static_cast<xcb_window_t>(window->winId());
    new FrameWatch(window, c, id, plan);
}

}  // namespace tonkelin
