#include "ScaleFadeEffect.h"

#include <QPainter>

namespace vantle {

ScaleFadeEffect::ScaleFadeEffect(QObject* parent) : QGraphicsEffect(parent) {
    followRest();
}

void ScaleFadeEffect::followRest() {
    // Off while it changes nothing: Qt draws a widget whose effect draws it
    // in place through a painter of the effect's, and rendering such a
    // widget away from the origin (a blurred backdrop's snapshot) puts its
    // children at twice their offset.
    setEnabled(m_pictureAtRest || !qFuzzyCompare(m_scale, 1.0) || !qFuzzyCompare(m_opacity, 1.0) ||
               !qFuzzyIsNull(m_xOffset));
}

void ScaleFadeEffect::setPictureAtRest(bool picture) {
    m_pictureAtRest = picture;
    followRest();
}

void ScaleFadeEffect::setScale(qreal scale) {
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    followRest();
    update();
}

void ScaleFadeEffect::setOpacity(qreal opacity) {
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    followRest();
    update();
}

void ScaleFadeEffect::setXOffset(qreal offset) {
    // Shifted by one so that offsets near 0 compare sensibly.
    if (qFuzzyCompare(offset + 1.0, m_xOffset + 1.0))
        return;
    m_xOffset = offset;
    followRest();
    updateBoundingRect();
    update();
}

QRectF ScaleFadeEffect::boundingRectFor(const QRectF& rect) const {
    return rect.translated(m_xOffset, 0);
}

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
