/*
 * Paints a ring of spokes whose brightness trails off behind a leading one, derived from the
 * turning angle of the base class. The same angle-to-spoke mapping picks the leading spoke and
 * decides whether a change of angle is worth a repaint, so the two stay in step.
 */
#include "ProgressIndicator.h"

#include <QPainter>

#include <cmath>

namespace vantle {

ProgressIndicator::ProgressIndicator(const ThemeColor& color, qreal size, QWidget* parent)
    : TurningIndicator(size, color, kTurnMs, parent) {}

namespace {
int spokeAt(qreal angle) {
    // Each spoke covers 30 degrees: 95 gives spoke 3, and 360 gives 12, which wraps to 0. The
    // angle must not be negative, or the remainder could be too.
    return int(std::floor(angle / (360.0 / ProgressIndicator::kSpokes))) % ProgressIndicator::kSpokes;
}
} // namespace

int ProgressIndicator::leadingSpoke() const {
    return spokeAt(angle());
}

bool ProgressIndicator::drawsAnew(qreal from, qreal to) const {
    // Twelve pictures a turn, not one a frame.
    return spokeAt(from) != spokeAt(to);
}

void ProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = frame();
    const qreal radius = square.width() / 2;
    QColor ink = color().resolved();
    const qreal baseAlpha = ink.alphaF();
    QPen pen(ink, std::max<qreal>(1.5, radius * 0.22), Qt::SolidLine, Qt::RoundCap);
    painter.translate(square.center());
    // Steps from spoke to spoke, as the desktop's indicator does.
    const int lead = leadingSpoke();
    for (int i = 0; i < kSpokes; ++i) {
        // Adding the spoke count keeps the distance from going negative: with the lead at 2, spoke
        // 5 is (2 - 5 + 12) % 12 = 9 steps behind.
        const int behind = (lead - i + kSpokes) % kSpokes;
        // Fades in a straight line from the colour's full alpha at the lead to a quarter of it 11
        // steps behind.
        ink.setAlphaF(baseAlpha * (1.0 - 0.75 * behind / (kSpokes - 1)));
        pen.setColor(ink);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        // The outer end stops half a pen width short, so the round cap reaches the radius and
        // isn't clipped.
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + pen.widthF() / 2));
        painter.restore();
    }
}

} // namespace vantle
