#include "PriorityDot.h"

#include "Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantle {

PriorityDot::PriorityDot(std::optional<Priority> priority, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_priority(priority) {
    setHitTargetMinimum(PriorityDotModel::kHitTarget);
    setAccessibleName(PriorityDotModel::accessibleLabel(priority));
    for (const auto& item : PriorityDotModel::menuItems()) {
        if (item.dividerBefore)
            m_menu.addSeparator();
        const auto value = item.value;
        m_menu.addAction(item.title, this, [this, value] { emit prioritySet(value); });
    }
    setMenu(&m_menu);
}

void PriorityDot::setPriority(std::optional<Priority> priority) {
    m_priority = priority;
    setAccessibleName(PriorityDotModel::accessibleLabel(priority));
    update();
}

QSize PriorityDot::contentSizeHint() const {
    return QSize(PriorityDotModel::kFrameSize, PriorityDotModel::kFrameSize);
}

void PriorityDot::paintContent(QPainter& painter, const QRectF& rect) {
    QRectF dot(0, 0, PriorityDotModel::kDotSize, PriorityDotModel::kDotSize);
    dot.moveCenter(rect.center());
    if (const auto fill = PriorityDotModel::fill(m_priority)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill->resolved());
        painter.drawEllipse(dot);
        return;
    }
    // An unset priority: a dashed ring inside the dot's edge. Dashes of 2
    // on a ring this small leave half a period over, drawn as a blot that
    // reads as a stray mark: the period is stretched so whole dashes close
    // the ring evenly, symmetric about its vertical axis.
    QPen pen = Theme::priorityUnsetDash();
    pen.setColor(Theme::priorityUnset().resolved());
    const qreal inset = pen.widthF() / 2;
    const QRectF ring = dot.adjusted(inset, inset, -inset, -inset);
    const QList<qreal> pattern = pen.dashPattern();
    const qreal period = (pattern.value(0, 2) + pattern.value(1, 2)) * pen.widthF();
    const qreal circumference = M_PI * ring.width();
    const qreal periods = std::max(3.0, std::round(circumference / period));
    const qreal stretch = circumference / (periods * period);
    pen.setDashPattern({pattern.value(0, 2) * stretch, pattern.value(1, 2) * stretch});
    // The path starts at three o'clock; a dash is centred a quarter round.
    const qreal dash = pattern.value(0, 2) * stretch * pen.widthF();
    const qreal offset = std::fmod(dash / 2 - circumference / 4 + 4 * period * stretch, period * stretch);
    pen.setDashOffset(offset / pen.widthF());
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
}

} // namespace vantle
