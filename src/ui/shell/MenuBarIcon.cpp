/*
 * Paints the tray image off screen on a transparent ground, the glyph first and the dot over it.
 */
#include "MenuBarIcon.h"

#include "ui/components/Theme.h"
#include "ui/components/VantleMenuBarIcon.h"

#include <QPainter>

namespace vantle {

QPixmap MenuBarIcon::render(qint64 overdueCount, const QColor& glyphColor, qreal devicePixelRatio) {
    // The buffer is sized in device pixels, 52 by 52 at ratio 2, while drawing keeps to the
    // 26-pixel logical square.
    QImage image(QSize(kSide, kSide) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    VantleMenuBarIcon::draw(&painter, glyphRect(), glyphColor);
    if (overdueCount >= 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::danger().resolved());
        painter.drawEllipse(dotRect());
    }
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace vantle
