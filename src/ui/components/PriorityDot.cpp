/*
 * Draws a priority as a small dot and lets the user pick another from a menu built on first use. A
 * choice is only emitted as a signal; the stored priority, the accessible name and the picture
 * change when the owner calls the setter. Titles, sizes and colours come from the model, and the
 * painting is static so that it can run without a widget.
 */
#include "PriorityDot.h"

#include "Theme.h"

#include <QPainter>

#include <algorithm>

namespace vantle {

// Half the shorter side, so the ring round a square button is a circle.
qreal PriorityDot::focusRingRadius() const { return std::min(width(), height()) / 2.0; }

PriorityDot::PriorityDot(std::optional<Priority> priority, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_priority(priority) {
    setHitTargetMinimum(PriorityDotModel::kHitTarget);
    setAccessibleName(PriorityDotModel::accessibleLabel(priority));
}

QMenu* PriorityDot::priorityMenu() {
    if (!m_menu) {
        m_menu = std::make_unique<QMenu>();
        for (const auto& item : PriorityDotModel::menuItems()) {
            if (item.dividerBefore)
                m_menu->addSeparator();
            const auto value = item.value;
            // The value is copied into the handler, as the item lives only for this turn of the
            // loop. Nothing is stored here, so the dot keeps its old look until setPriority() is
            // called.
            m_menu->addAction(item.title, this, [this, value] { emit prioritySet(value); });
        }
        connect(m_menu.get(), &QMenu::aboutToShow, this, &PriorityDot::menuAboutToShow);
        setMenu(m_menu.get());
    }
    return m_menu.get();
}

void PriorityDot::closeMenu() {
    // Reads the member rather than calling priorityMenu(), so closing never builds a menu.
    if (m_menu && m_menu->isVisible())
        m_menu->hide();
}

void PriorityDot::mousePressEvent(QMouseEvent* event) {
    // The menu has to be attached before the base class handles the press, or the first press
    // would find none to open.
    priorityMenu();
    InteractiveButton::mousePressEvent(event);
}

void PriorityDot::keyPressEvent(QKeyEvent* event) {
    // Keys need the same preparation, since the first use may come from the keyboard.
    priorityMenu();
    InteractiveButton::keyPressEvent(event);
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
    paintDot(painter, rect, m_priority);
}

void PriorityDot::paintDot(QPainter& painter, const QRectF& rect, std::optional<Priority> priority) {
    QRectF dot(0, 0, PriorityDotModel::kDotSize, PriorityDotModel::kDotSize);
    dot.moveCenter(rect.center());
    if (const auto fill = PriorityDotModel::fill(priority)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill->resolved());
        painter.drawEllipse(dot);
        return;
    }
    // An unset priority: a dashed ring inside the dot's edge.
    QPen pen = Theme::priorityUnsetDash();
    pen.setColor(Theme::controlOutline().resolved());
    // A stroke is centred on its path, so the ring is drawn in by half the pen's width. With a pen
    // 1 wide, an 8 wide dot gets a path 7 wide whose outer edge still measures 8.
    const qreal inset = pen.widthF() / 2;
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(dot.adjusted(inset, inset, -inset, -inset));
}

} // namespace vantle
