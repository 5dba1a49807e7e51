/*
 * Paints a widget's background as a plain or rounded fill with an optional border on top,
 * resolving the theme colours at each paint.
 */
#include "RoundedPanel.h"

#include "ui/components/ContinuousShape.h"

#include <QPainter>

namespace vantle {

RoundedPanel::RoundedPanel(const ThemeColor& fill, qreal radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_radius(radius) {}

void RoundedPanel::setBorder(const ThemeColor& border) {
    m_border = border;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (m_radius <= 0)
        painter.fillRect(box, m_fill.resolved());
    else
        painter.fillPath(ContinuousShape::roundedRect(box, m_radius), m_fill.resolved());
    if (m_border) {
        // Drawn inside the edge, as the fill's own outline.
        painter.setPen(QPen(m_border->resolved(), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen 1 wide reaches 0.5 to either side of its path, so an inset of 0.5 keeps the stroke
        // within the widget.
        painter.drawPath(ContinuousShape::insetRoundedRect(box, std::max<qreal>(0, m_radius), 0.5));
    }
}

} // namespace vantle
