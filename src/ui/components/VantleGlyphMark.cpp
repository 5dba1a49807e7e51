/*
 * Shows the glyph in a fixed-size widget, resolving its colour at each paint. paintEvent() centres
 * a square of the exact size in the widget, whose side is rounded up, and hands it to
 * paintGlyph(), which restores the caller's painter state.
 */
#include "VantleGlyphMark.h"

#include "VantleGlyph.h"

#include <QPainter>

#include <cmath>

namespace vantle {

VantleGlyphMark::VantleGlyphMark(qreal size, const ThemeColor& color, QWidget* parent)
    : QWidget(parent), m_size(size), m_color(color) {
    setAccessibleName(QStringLiteral("vantle logo"));
    setFixedSize(sizeHint());
}

QSize VantleGlyphMark::sizeHint() const {
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void VantleGlyphMark::paintGlyph(QPainter& painter, const QRectF& rect, const QColor& color, qreal degrees) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (degrees != 0) {
        // Points meet these transforms in reverse order: the centre moves to the origin, turns
        // there and moves back, so the glyph turns in place.
        painter.translate(rect.center());
        painter.rotate(degrees);
        painter.translate(-rect.center());
    }
    painter.setPen(VantleGlyph::markPen(rect.width(), color));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(VantleGlyph::path(rect));
    painter.restore();
}

void VantleGlyphMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRectF frame(0, 0, m_size, m_size);
    frame.moveCenter(QRectF(rect()).center());
    paintGlyph(painter, frame, m_color.resolved());
}

} // namespace vantle
