#include "Popover.h"

#include "AccessibleRole.h"
#include "Compositing.h"
#include "ContinuousShape.h"
#include "Theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace vantle {

Popover::Popover(QWidget* anchor, QWidget* content)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_anchor(anchor),
      m_content(content) {
    // A screen reader reaches a popup from the object that takes the keys
    // in it, and reads its window's role and name: a window named as its
    // content is, else as the control that opened it ("Add due date").
    AccessibleRole::set(this, QAccessible::Window);
    setAccessibleName(!content->accessibleName().isEmpty() ? content->accessibleName()
                      : anchor                            ? anchor->accessibleName()
                                                          : QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding + kArrowHeight, kPadding, kPadding);
    layout->addWidget(content);
}

void Popover::prepareToShow(bool leadingArrow) {
    // Translucent only where a compositor blends it; else the corners and
    // the sides of the arrow would show black, so they take the colour of
    // the window below.
    m_translucent = Compositing::isActive();
    // The see-through kind of window is chosen when it is made.
    if (internalWinId() && testAttribute(Qt::WA_TranslucentBackground) != m_translucent)
        destroy();
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    m_leadingArrow = leadingArrow;
    if (leadingArrow)
        layout()->setContentsMargins(kPadding + kArrowHeight, kPadding, kPadding, kPadding);
    else
        layout()->setContentsMargins(kPadding, kPadding + kArrowHeight, kPadding, kPadding);
    adjustSize();
}

void Popover::showBeside(const QRect& area) {
    m_besideArea = area;
    prepareToShow(true);
    if (m_anchor) {
        const QRect areaRect(m_anchor->mapToGlobal(area.topLeft()), area.size());
        QPoint topLeft(areaRect.right() + 1, areaRect.center().y() - height() / 2);
        if (const QScreen* screen = m_anchor->screen()) {
            const QRect available = screen->availableGeometry();
            topLeft.setY(std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() - height())));
        }
        m_arrowY = areaRect.center().y() - topLeft.y();
        move(topLeft);
    } else {
        m_arrowY = height() / 2.0;
    }
    updateMask();
    show();
}

void Popover::showBelowAnchor() {
    m_besideArea.reset();
    prepareToShow(false);
    if (m_anchor) {
        const QRect anchorRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
        QPoint topLeft(anchorRect.center().x() - width() / 2, anchorRect.bottom() + 1);
        // Stay on the anchor's screen, moving the arrow rather than the tip.
        if (const QScreen* screen = m_anchor->screen()) {
            const QRect available = screen->availableGeometry();
            topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() - width())));
        }
        m_arrowX = anchorRect.center().x() - topLeft.x();
        move(topLeft);
    } else {
        m_arrowX = width() / 2.0;
    }
    updateMask();
    show();
}

void Popover::updateMask() {
    // Without a compositor the window is cut to its shape: outside it the
    // window below shows, not a band of background colour over it.
    if (m_translucent)
        clearMask();
    else
        setMask(QRegion(shape().toFillPolygon().toPolygon(), Qt::WindingFill));
}

void Popover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateMask();
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The antialiased edge, where the window is cut, blends into the
    // window's colour rather than into black.
    if (!m_translucent)
        painter.fillRect(rect(), Theme::appBackground().resolved());
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = shape();
    painter.fillPath(outline, Theme::surface().resolved());
    painter.strokePath(outline, QPen(Theme::washStrong().resolved(), 1));
}

QPainterPath Popover::shape() const {
    const QRectF body = m_leadingArrow ? QRectF(rect()).adjusted(kArrowHeight + 0.5, 0.5, -0.5, -0.5)
                                       : QRectF(rect()).adjusted(0.5, kArrowHeight + 0.5, -0.5, -0.5);
    // The arrow stays on the straight part of the edge, past the corners'
    // easing.
    const qreal corner = kCornerRadius * (1 + ContinuousShape::kSmoothing);
    QPainterPath shape = ContinuousShape::roundedRect(body, kCornerRadius);
    QPainterPath arrow;
    if (m_leadingArrow) {
        const qreal arrowY = std::clamp(m_arrowY, body.top() + corner + kArrowWidth / 2.0,
                                        body.bottom() - corner - kArrowWidth / 2.0);
        arrow.moveTo(body.left() + 1, arrowY - kArrowWidth / 2.0);
        arrow.lineTo(body.left() - kArrowHeight + 1, arrowY);
        arrow.lineTo(body.left() + 1, arrowY + kArrowWidth / 2.0);
    } else {
        const qreal arrowX = std::clamp(m_arrowX, body.left() + corner + kArrowWidth / 2.0,
                                        body.right() - corner - kArrowWidth / 2.0);
        arrow.moveTo(arrowX - kArrowWidth / 2.0, body.top() + 1);
        arrow.lineTo(arrowX, body.top() - kArrowHeight + 1);
        arrow.lineTo(arrowX + kArrowWidth / 2.0, body.top() + 1);
    }
    arrow.closeSubpath();
    return shape.united(arrow);
}

void Popover::mousePressEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint()) && m_anchor) {
        const QPoint local = m_anchor->mapFromGlobal(event->globalPosition().toPoint());
        if (m_anchor->rect().contains(local))
            setAttribute(Qt::WA_NoMouseReplay);
    }
    QWidget::mousePressEvent(event);
}

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!m_steppedAside)
        emit closed();
}

void Popover::closeEvent(QCloseEvent* event) {
    const bool wasAside = m_steppedAside && !isVisible();
    m_steppedAside = false;
    QWidget::closeEvent(event);
    // Already hidden: no hide follows to tell the owner.
    if (wasAside)
        emit closed();
}

void Popover::stepAside() {
    if (!isVisible())
        return;
    m_steppedAside = true;
    hide();
}

void Popover::comeBack() {
    if (!m_steppedAside)
        return;
    m_comingBack.start();
    // Not at once: the closing question's own focus change is still on its
    // way, and would close a popup shown before it.
    QTimer::singleShot(kComeBackPollMs, this, &Popover::showAgainWhenSettled);
}

void Popover::showAgainWhenSettled() {
    if (!m_steppedAside)
        return;
    if (!m_anchor || !m_anchor->isVisible()) {
        close();
        return;
    }
    // The window the question covered takes the focus back first: a popup
    // shown while the focus is still on its way would be closed by it.
    const bool settled = QGuiApplication::applicationState() == Qt::ApplicationActive &&
                         m_anchor->window()->isActiveWindow() && !QApplication::activeModalWidget();
    if (!settled && m_comingBack.elapsed() < kComeBackWaitMs) {
        QTimer::singleShot(kComeBackPollMs, this, &Popover::showAgainWhenSettled);
        return;
    }
    m_steppedAside = false;
    if (m_besideArea)
        showBeside(*m_besideArea);
    else
        showBelowAnchor();
    activateWindow();
}

} // namespace vantle
