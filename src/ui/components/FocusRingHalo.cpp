/*
 * The ring is a separate widget parented to an ancestor of the control, so it can reach past the
 * control's bounds. setShown turns it on or off; while on, watch keeps event filters on the
 * control and its ancestors below the window, and each event that may move, show or hide the
 * control runs place again, which picks the host and the geometry.
 */
#include "FocusRingHalo.h"

#include "AccessibilityHidden.h"
#include "Theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

#include <cmath>

namespace vantle {

namespace {
// A scroll area's viewport clips its content: a ring past it would show over
// whatever lies beside the area.
bool clipsItsContent(const QWidget* widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
}
} // namespace

qreal FocusRingHalo::outset() {
    return Theme::kFocusRingWidth + Theme::kFocusRingGapWidth;
}

FocusRingHalo::FocusRingHalo(QWidget* target, qreal radius)
    : QWidget(target->parentWidget()), m_target(target), m_radius(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    AccessibilityHidden::apply(this);
    hide();
    // The halo is a child of the host, not of the control, so the control's end would not delete
    // it by itself.
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
}

void FocusRingHalo::setShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    watch(shown);
    if (shown)
        place();
    else
        hide();
}

// Earlier filters are removed first, so a second call with true rebuilds the list from the current
// parents instead of adding to it.
void FocusRingHalo::watch(bool on) {
    for (const QPointer<QWidget>& widget : std::as_const(m_watched)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
    if (!on || !m_target)
        return;
    // The control and every ancestor whose move or size moves it.
    for (QWidget* widget = m_target; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.append(widget);
    }
}

void FocusRingHalo::place() {
    QWidget* target = m_target;
    // m_shown stays set while the control is hidden, so its next Show event brings the ring back.
    if (!m_shown || !target || !target->parentWidget() || !target->isVisible()) {
        hide();
        return;
    }
    // Rounded up to whole pixels so the ring is not cut: an outset of 3.5 gives 4, and an 80 by 30
    // control a ring of 88 by 38.
    const int out = int(std::ceil(outset()));
    const QRect wanted = target->rect().adjusted(-out, -out, out, out);
    // The nearest ancestor the ring fits in, so that nothing cuts it off.
    QWidget* host = target->parentWidget();
    QRect inHost(target->mapTo(host, wanted.topLeft()), wanted.size());
    while (!host->rect().contains(inHost) && !clipsItsContent(host) && !host->isWindow() &&
           host->parentWidget()) {
        host = host->parentWidget();
        inHost = QRect(target->mapTo(host, wanted.topLeft()), wanted.size());
    }
    // Reparenting hides a widget, which is one reason show() has to follow.
    if (parentWidget() != host)
        setParent(host);
    setGeometry(inHost);
    raise();
    show();
    update();
}

bool FocusRingHalo::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (m_shown) {
            // A new parent means another chain of ancestors, so the filters are set again before
            // the ring is placed.
            if (event->type() == QEvent::ParentChange)
                watch(true);
            place();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRingHalo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Theme::paintFocusRing(painter, QRectF(rect()), m_radius);
}

} // namespace vantle
