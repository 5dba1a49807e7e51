/*
 * Paints the program's icon from vector shapes and hands it out as a QIcon or as a cached pixmap.
 * Both ways end in paintBrand: the engine's paint draws straight onto the caller's painter, while
 * its pixmap goes through BrandIcon::pixmap, which asks QPixmapCache before drawing. The resolved
 * theme colours are part of the cache key, so a change of appearance leads to a new pixmap and not
 * to a stale one.
 */
#include "BrandIcon.h"

#include "ContinuousShape.h"
#include "Theme.h"
#include "VantleGlyphMark.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>

namespace vantle {

namespace {

// On a 96-unit square, as in the SVG file.
void paintBrand(QPainter& painter, const QRectF& rect) {
    // The shorter side sets the scale and the drawing is centred along the longer one: in a 192 by
    // 96 rect the unit is 1 and the origin lands at (48, 0).
    const qreal unit = std::min(rect.width(), rect.height()) / 96.0;
    const QPointF origin = rect.center() - QPointF(48 * unit, 48 * unit);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accentLime().resolved());
    painter.drawPath(ContinuousShape::roundedRect(
        QRectF(origin + QPointF(4 * unit, 4 * unit), QSizeF(88 * unit, 88 * unit)), 22 * unit));
    VantleGlyphMark::paintGlyph(painter,
                                QRectF(origin + QPointF(22 * unit, 22 * unit), QSizeF(52 * unit, 52 * unit)),
                                Theme::onAccent().resolved());
    painter.restore();
}

class BrandIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        paintBrand(*painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return BrandIcon::pixmap(std::min(size.width(), size.height()));
    }
    QIconEngine* clone() const override { return new BrandIconEngine; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    }
};

} // namespace

QIcon BrandIcon::icon() {
    return QIcon(new BrandIconEngine);
}

QPixmap BrandIcon::pixmap(int side, qreal devicePixelRatio) {
    // Each new window hands the window manager every size of the icon: drawn
    // once, not at every opening.
    const QString key = QStringLiteral("vantle-brand-%1-%2-%3-%4")
                            .arg(side)
                            .arg(devicePixelRatio)
                            .arg(Theme::accentLime().resolved().rgba())
                            .arg(Theme::onAccent().resolved().rgba());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // Allocated in device pixels but painted in logical ones: side 32 at ratio 2 makes 64 by 64
    // pixels, and the painter still draws into 0 to 32.
    pixmap = QPixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is shared with the cache.
        QPainter painter(&pixmap);
        paintBrand(painter, QRectF(0, 0, side, side));
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace vantle
