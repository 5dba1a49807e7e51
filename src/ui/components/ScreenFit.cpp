#include "ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace vantle {

namespace {

// Refits its window when it is first shown, once more when the window
// manager's frame arrives, and when it changes screen; it lives as long as
// the window.
class ScreenFitFilter : public QObject {
public:
    ScreenFitFilter(QWidget& window, std::function<void(const QSize&)> beforeFit)
        : QObject(&window), m_window(&window), m_beforeFit(std::move(beforeFit)) {
        window.installEventFilter(this);
    }

    void fitNow() {
        if (!m_window)
            return;
        if (m_beforeFit)
            m_beforeFit(ScreenFit::availableArea(*m_window).marginsRemoved(ScreenFit::decoration(*m_window)).size());
        ScreenFit::fit(*m_window);
    }

protected:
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
            break;
        case QEvent::Move:
        case QEvent::Resize:
            frameArrived();
            break;
        case QEvent::Hide:
            m_framePending = false;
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
            QMetaObject::invokeMethod(this, &ScreenFitFilter::fitNow, Qt::QueuedConnection);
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

    QPointer<QWidget> m_window;
    std::function<void(const QSize&)> m_beforeFit;
    QPointer<QWindow> m_followed;
    bool m_framePending = false;
    bool m_shown = false;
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
    return screen ? screen->availableGeometry() : QRect();
}

QMargins ScreenFit::decoration(const QWidget& window) {
    if (!window.isVisible())
        return {};
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    // While the window manager reparents a window the two may disagree for a
    // moment (the client still where it was put, the frame elsewhere): no
    // decoration is known then.
    constexpr int kLargest = 64;
    if (!frame.contains(client))
        return {};
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    if (std::max({margins.left(), margins.top(), margins.right(), margins.bottom()}) > kLargest)
        return {};
    return margins;
}

QSize ScreenFit::boundedMinimum(const QWidget& window, const QSize& designed) {
    const QMargins margins = decoration(window);
    return boundedSize(designed, availableArea(window).marginsRemoved(margins).size());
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
        const QSize boundedMin = boundedSize(minimum, room);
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

void ScreenFit::keepOnScreen(QWidget& window, std::function<void(const QSize&)> beforeFit) {
    new ScreenFitFilter(window, std::move(beforeFit));
}

} // namespace vantle
