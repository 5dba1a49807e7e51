/*
 * Turns one progress value into both a blur radius and an opacity, and paints the widget from a
 * blurred picture of itself. Setting the progress only stores it and asks for a repaint. The blur
 * is computed anew in each draw that is neither invisible nor sharp.
 */
#include "BlurFadeEffect.h"

#include "Blur.h"

#include <QPainter>

#include <algorithm>

namespace vantle {

BlurFadeEffect::BlurFadeEffect(qreal maximumRadius, QObject* parent)
    : QGraphicsEffect(parent), m_maximumRadius(maximumRadius) {}

void BlurFadeEffect::setProgress(qreal progress) {
    if (qFuzzyCompare(progress, m_progress))
        return;
    m_progress = progress;
    updateBoundingRect();
    update();
}

qreal BlurFadeEffect::radius() const { return m_maximumRadius * std::clamp(1.0 - m_progress, 0.0, 1.0); }

QRectF BlurFadeEffect::boundingRectFor(const QRectF& rect) const {
    // Uses the maximum radius, so the bounds hold at any progress.
    const int grow = Blur::extent(m_maximumRadius);
    return rect.adjusted(-grow, -grow, grow, grow);
}

void BlurFadeEffect::draw(QPainter* painter) {
    const qreal opacity = std::clamp(m_progress, 0.0, 1.0);
    if (opacity <= 0)
        return;
    if (radius() < 0.5 && opacity >= 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    const QImage blurred = Blur::gaussian(source.toImage(), radius() * source.devicePixelRatio());
    painter->save();
    // The offset is in device coordinates, so the painter's own transform must not apply again.
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * opacity);
    painter->drawImage(offset, blurred);
    painter->restore();
}

} // namespace vantle
