#include "PressFeedbackEffect.h"

#include <QPainter>

namespace vantle {

PressFeedbackEffect::PressFeedbackEffect(QObject* parent) : QGraphicsEffect(parent) {}

void PressFeedbackEffect::setScale(qreal scale) {
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    update();
}

void PressFeedbackEffect::setOpacity(qreal opacity) {
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

void PressFeedbackEffect::draw(QPainter* painter) {
    if (qFuzzyCompare(m_scale, 1.0) && qFuzzyCompare(m_opacity, 1.0)) {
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
    painter->translate(target.center());
    painter->scale(m_scale, m_scale);
    painter->translate(-target.center());
    painter->drawPixmap(target.topLeft(), pixmap);
    painter->restore();
}

} // namespace vantle
