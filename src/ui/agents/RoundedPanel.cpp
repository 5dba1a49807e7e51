#include "RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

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
    if (m_radius <= 0) {
        painter.fillRect(box, m_fill.resolved());
    } else {
        QPainterPath path;
        path.addRoundedRect(box, m_radius, m_radius);
        painter.fillPath(path, m_fill.resolved());
    }
    if (m_border) {
        // Drawn inside the edge, as the fill's own outline.
        painter.setPen(QPen(m_border->resolved(), 1));
        painter.setBrush(Qt::NoBrush);
        const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inner, std::max<qreal>(0, m_radius - 0.5), std::max<qreal>(0, m_radius - 0.5));
    }
}

} // namespace vantle
