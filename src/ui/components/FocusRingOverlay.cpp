/*
 * The overlay is a child of the container it marks and filters that container's events to decide
 * when the ring shows. Focus gained by keys or a key press shows it, losing focus hides it, and a
 * resize keeps it the container's size.
 */
#include "FocusRingOverlay.h"

#include "AccessibilityHidden.h"
#include "KeyboardUse.h"
#include "Theme.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace vantle {

namespace {
constexpr qreal kRadius = 6;
}

FocusRingOverlay* FocusRingOverlay::attach(QWidget* target) {
    return new FocusRingOverlay(target);
}

FocusRingOverlay::FocusRingOverlay(QWidget* target) : QWidget(target), m_target(target) {
    // The overlay covers the whole container and would otherwise take its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    AccessibilityHidden::apply(this);
    hide();
    KeyboardUse::shared();
    target->installEventFilter(this);
}

bool FocusRingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_target)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Only a focus the keys moved here, as the buttons do.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        showRing(focusCameByKeys(reason));
        break;
    }
    case QEvent::FocusOut:
        showRing(false);
        break;
    case QEvent::KeyPress:
        // A key press that a focused child leaves unhandled travels up to the container too; the
        // ring is only for the container's own focus.
        if (m_target->hasFocus())
            showRing(true);
        break;
    case QEvent::Resize:
        setGeometry(m_target->rect());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRingOverlay::showRing(bool shown) {
    if (shown) {
        // Set together with the raise, so the ring fits and lies on top before it becomes visible.
        setGeometry(m_target->rect());
        // Over the viewport and scroll bars, which the area may have raised.
        raise();
    }
    setVisible(shown);
}

void FocusRingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Theme::paintFocusRing(painter, QRectF(rect()), kRadius);
}

} // namespace vantle
