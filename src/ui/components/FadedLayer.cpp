/*
 * Below full opacity the picture is painted opaque into a transparent image, which is then drawn
 * once with the opacity applied.
 */
#include "FadedLayer.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace vantle {

void paintFadedLayer(QPainter& painter, const QWidget& widget, qreal opacity,
                     const std::function<void(QPainter&)>& paint) {
    if (opacity >= 1.0) {
        paint(painter);
        return;
    }
    const qreal dpr = widget.devicePixelRatioF();
    // Sized in device pixels to stay sharp on scaled screens.
    QImage layer(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        paint(layerPainter);
    }
    painter.save();
    // Multiplied, so the painter's own opacity still counts: 0.5 on 0.5 draws at 0.25.
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

} // namespace vantle
