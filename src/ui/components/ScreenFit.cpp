#include "ScreenFit.h"

#include "X11Selection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vantle {

namespace {

// The frame the window manager put around `window`, as it announces it on
// X11 (_NET_FRAME_EXTENTS: left, right, top, bottom, in device pixels);
// nothing when it does not, or away from X11.
std::optional<QMargins> announcedFrame(const QWindow& window) {
    if (!window.handle() || !X11Selection::available())
        return std::nullopt;
    const QList<uint32_t> extents = X11Selection::cardinals(uint32_t(window.winId()), "_NET_FRAME_EXTENTS");
    if (extents.size() != 4)
        return std::nullopt;
    const qreal ratio = window.devicePixelRatio() > 0 ? window.devicePixelRatio() : 1.0;
    // Rounded up: a frame of 5 device pixels at 1.5 is 4 logical ones, not
    // 3, or the window fitted inside the area ends a pixel past it.
    auto scaled = [ratio](uint32_t side) { return int(std::ceil(qreal(int32_t(side)) / ratio - 1e-9)); };
    return QMargins(scaled(extents[0]), scaled(extents[2]), scaled(extents[1]), scaled(extents[3]));
}

// Refits its window when it is first shown, once more when the window
// manager's frame arrives, and when it changes screen; it lives as long as
// the window.
class ScreenFitFilter : public QObject, public QAbstractNativeEventFilter {
public:
    ScreenFitFilter(QWidget& window, std::function<void(const QSize&)> beforeFit, ScreenFit::Placement placement)
        : QObject(&window), m_window(&window), m_beforeFit(std::move(beforeFit)), m_placement(placement) {
        window.installEventFilter(this);
    }

    void fitNow() {
        if (!m_window)
            return;
        if (m_beforeFit)
            m_beforeFit(ScreenFit::availableArea(*m_window).marginsRemoved(ScreenFit::decoration(*m_window)).size());
        ScreenFit::fit(*m_window);
    }

    // Fitted once the frame is there; a window placed in the centre is
    // centred again with its frame, which was not known when it was placed.
    void frameFit() {
        fitNow();
        if (m_window && m_placement == ScreenFit::Placement::centred)
            ScreenFit::centre(*m_window);
    }

protected:
    // On X11 the window manager may frame the window without moving or
    // resizing it (a window as large as the area, at its corner): Qt then
    // sends no Move or Resize, and the frame Qt read before (none, or one
    // half built) stays in the widget's frameGeometry. The window manager's
    // own word on the frame, and each configuration of the window, are
    // heard here.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !m_framePending || !m_followed || !m_followed->handle())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto window = xcb_window_t(m_followed->winId());
        bool framing = false;
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            framing = changed->window == window && changed->atom == m_frameExtents;
            break;
        }
        case XCB_CONFIGURE_NOTIFY:
            framing = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == window;
            break;
        case XCB_REPARENT_NOTIFY:
            framing = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == window;
            break;
        default:
            break;
        }
        // Looked at once Qt has taken the event in.
        if (framing)
            QMetaObject::invokeMethod(this, &ScreenFitFilter::frameArrived, Qt::QueuedConnection);
        return false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_followed && event->type() == QEvent::Expose) {
            // A window the frame does not move (one placed at the area's
            // corner, as large as the area) hears of its frame only here.
            frameArrived();
            return false;
        }
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // The first showing only: shown again (from the tray), a window
            // comes back where the user left it.
            if (m_shown)
                break;
            m_shown = true;
            fitNow();
            m_framePending = true;
            followScreen();
            listenForFrame(true);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            frameArrived();
            break;
        case QEvent::Hide:
            m_framePending = false;
            listenForFrame(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The window manager's frame arrives after the first showing; fitted
    // then, later moves are the user's own.
    void frameArrived() {
        if (m_framePending && m_window && m_window->isVisible() && !ScreenFit::decoration(*m_window).isNull()) {
            m_framePending = false;
            listenForFrame(false);
            QMetaObject::invokeMethod(this, &ScreenFitFilter::frameFit, Qt::QueuedConnection);
        }
    }

    void followScreen() {
        QWindow* handle = m_window->windowHandle();
        if (!handle || handle == m_followed)
            return;
        m_followed = handle;
        handle->installEventFilter(this);
        connect(handle, &QWindow::screenChanged, this, [this] {
            QMetaObject::invokeMethod(this, &ScreenFitFilter::fitNow, Qt::QueuedConnection);
        });
    }

    void listenForFrame(bool listen) {
        if (listen == m_listening || !QCoreApplication::instance())
            return;
        if (listen) {
            if (!X11Selection::available())
                return;
            m_frameExtents = X11Selection::atom("_NET_FRAME_EXTENTS", false);
            QCoreApplication::instance()->installNativeEventFilter(this);
        } else {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
        m_listening = listen;
    }

    QPointer<QWidget> m_window;
    std::function<void(const QSize&)> m_beforeFit;
    ScreenFit::Placement m_placement;
    QPointer<QWindow> m_followed;
    bool m_framePending = false;
    bool m_shown = false;
    bool m_listening = false;
    uint32_t m_frameExtents = 0;
};

} // namespace

QSize ScreenFit::boundedSize(const QSize& size, const QSize& available) {
    if (!available.isValid() || available.isEmpty())
        return size;
    return {std::min(size.width(), available.width()), std::min(size.height(), available.height())};
}

QRect ScreenFit::fittedFrame(const QRect& client, const QRect& available, const QMargins& decoration) {
    if (!available.isValid() || available.isEmpty())
        return client;
    const QRect inside = available.marginsRemoved(decoration);
    QRect fitted(client.topLeft(), boundedSize(client.size(), inside.size()));
    // Past the right or bottom edge first, so that a window larger than the
    // area keeps its top-left corner (title bar, menus) on screen.
    if (fitted.right() > inside.right())
        fitted.moveRight(inside.right());
    if (fitted.bottom() > inside.bottom())
        fitted.moveBottom(inside.bottom());
    if (fitted.left() < inside.left())
        fitted.moveLeft(inside.left());
    if (fitted.top() < inside.top())
        fitted.moveTop(inside.top());
    return fitted;
}

QRect ScreenFit::availableArea(const QWidget& window) {
    QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QRect area = screen->availableGeometry();
    // At a fractional scale Qt rounds a window's position and its size to
    // device pixels apart, which may end a window a pixel past an area it
    // fills: such an area is taken one logical pixel smaller.
    const qreal ratio = screen->devicePixelRatio();
    if (!qFuzzyCompare(ratio, std::round(ratio)))
        area.adjust(0, 0, -1, -1);
    return area;
}

QMargins ScreenFit::decoration(const QWidget& window) {
    if (!window.isVisible())
        return {};
    // Not the widget's frameGeometry: Qt reads the frame into it only when
    // the window moves or resizes, and a window the frame does not move
    // keeps what was read before the frame was there. The window manager's
    // word on X11, else the platform window's current frame.
    QMargins margins;
    if (const QWindow* handle = window.windowHandle()) {
        const std::optional<QMargins> announced = announcedFrame(*handle);
        margins = announced ? *announced : handle->frameMargins();
    } else {
        const QRect frame = window.frameGeometry();
        const QRect client = window.geometry();
        margins = QMargins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    }
    // While the window manager reparents a window its frame may be half
    // built (the frame still a point, the client in it): no decoration is
    // known then.
    constexpr int kLargest = 64;
    if (std::min({margins.left(), margins.top(), margins.right(), margins.bottom()}) < 0 ||
        std::max({margins.left(), margins.top(), margins.right(), margins.bottom()}) > kLargest)
        return {};
    return margins;
}

QSize ScreenFit::reachableMinimum(const QSize& designed, const QSize& room) {
    if (!room.isValid() || room.isEmpty())
        return designed;
    // A side whose designed minimum the room cannot hold gets a minimum
    // well inside it: as large as the whole room, the window could be
    // neither made smaller nor moved.
    const auto side = [](int wanted, int free) { return wanted <= free ? wanted : free * 4 / 5; };
    return {side(designed.width(), room.width()), side(designed.height(), room.height())};
}

QSize ScreenFit::boundedMinimum(const QWidget& window, const QSize& designed) {
    const QMargins margins = decoration(window);
    return reachableMinimum(designed, availableArea(window).marginsRemoved(margins).size());
}

void ScreenFit::centre(QWidget& window) {
    const QRect area = availableArea(window);
    if (!area.isValid() || area.isEmpty())
        return;
    const QMargins margins = decoration(window);
    QRect framed = window.geometry().marginsAdded(margins);
    framed.moveCenter(area.center());
    const QRect client = framed.marginsRemoved(margins);
    window.setGeometry(fittedFrame(client, area, margins));
}

void ScreenFit::fit(QWidget& window) {
    const QRect area = availableArea(window);
    const QMargins margins = decoration(window);
    const QSize room = area.marginsRemoved(margins).size();
    const QSize minimum = window.minimumSize();
    if (minimum == window.maximumSize()) {
        const QSize bounded = boundedSize(minimum, room);
        if (bounded != minimum)
            window.setFixedSize(bounded);
    } else {
        const QSize boundedMin = reachableMinimum(minimum, room);
        if (boundedMin != minimum)
            window.setMinimumSize(boundedMin);
    }
    const QRect fitted = fittedFrame(window.geometry(), area, margins);
    if (fitted == window.geometry())
        return;
    // A window nobody placed is placed by the window manager: only its size
    // is ours to set.
    if (window.testAttribute(Qt::WA_Moved) || window.isVisible())
        window.setGeometry(fitted);
    else
        window.resize(fitted.size());
}

void ScreenFit::keepOnScreen(QWidget& window, std::function<void(const QSize&)> beforeFit, Placement placement) {
    new ScreenFitFilter(window, std::move(beforeFit), placement);
}

} // namespace vantle
