#include "ScaleFadeEffect.h"

#include <QPainter>

namespace vantle {

ScaleFadeEffect::ScaleFadeEffect(QObject* parent) : QGraphicsEffect(parent) {}

void ScaleFadeEffect::setScale(qreal scale) {
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    update();
}

void ScaleFadeEffect::setOpacity(qreal opacity) {
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

void ScaleFadeEffect::setXOffset(qreal offset) {
    // Shifted by one so that offsets near 0 compare sensibly.
    if (qFuzzyCompare(offset + 1.0, m_xOffset + 1.0))
        return;
    m_xOffset = offset;
    updateBoundingRect();
    update();
}

QRectF ScaleFadeEffect::boundingRectFor(const QRectF& rect) const { return rect.translated(m_xOffset, 0); }

void ScaleFadeEffect::draw(QPainter* painter) {
    if (m_opacity <= 0.0)
        return;
    if (!m_pictureAtRest && qFuzzyCompare(m_scale, 1.0) && qFuzzyCompare(m_opacity, 1.0) &&
        qFuzzyIsNull(m_xOffset)) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    const QRectF target(offset, pixmap.deviceIndependentSize());
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(m_xOffset, 0);
    painter->translate(target.center());
    painter->scale(m_scale, m_scale);
    painter->translate(-target.center());
    painter->drawPixmap(target.topLeft(), pixmap);
    painter->restore();
}

} // namespace vantle
