/*
 * Makes icons that draw the glyph afresh for the size asked. The icon engine holds one colour and
 * sends both direct painting and pixmap requests through draw(), which maps the grid path into the
 * target rectangle and strokes it. One mask icon is shared by all callers of icon(), while
 * tinted() builds a new one per call.
 */
#include "VantleMenuBarIcon.h"

#include "VantleGlyph.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace vantle {

namespace {

class GlyphIconEngine : public QIconEngine {
public:
    explicit GlyphIconEngine(const QColor& color) : m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        VantleMenuBarIcon::draw(painter, rect, m_color);
    }
    QIconEngine* clone() const override { return new GlyphIconEngine(m_color); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return size.boundedTo(QSize(VantleMenuBarIcon::kSize, VantleMenuBarIcon::kSize) * 8);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // A new image holds undefined pixels, so it is cleared before the strokes are blended onto
        // it.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, image.rect(), mode, state);
        painter.end();
        return QPixmap::fromImage(image);
    }
    QString key() const override { return QStringLiteral("VantleMenuBarIcon"); }

private:
    QColor m_color;
};

} // namespace

const QIcon& VantleMenuBarIcon::icon() {
    static const QIcon made = [] {
        QIcon icon(new GlyphIconEngine(Qt::black));
        // As a mask, the icon supplies a shape that the platform may recolour.
        icon.setIsMask(true);
        return icon;
    }();
    return made;
}

QIcon VantleMenuBarIcon::tinted(const QColor& color) { return QIcon(new GlyphIconEngine(color)); }

bool VantleMenuBarIcon::draw(QPainter* painter, const QRectF& rect, const QColor& color) {
    if (!painter)
        return false;
    const qreal width = rect.width();
    const qreal unit = width / VantleGlyph::kGridSize;
    // The glyph's grid is y-down; the image is drawn y-up from its bottom, so
    // a grid point (x, y) sits (24 - y) units above the bottom edge.
    const QPainterPath grid = VantleGlyph::path(QRectF(0, 0, VantleGlyph::kGridSize, VantleGlyph::kGridSize));
    QTransform toImage;
    // Both axes use the unit taken from the width, and the grid rests on the bottom edge: a rect
    // 24 wide and 30 high gives a unit of 1 and moves the glyph down by 6.
    toImage.translate(rect.left(), rect.top() + rect.height() - VantleGlyph::kGridSize * unit);
    toImage.scale(unit, unit);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A sixteenth of the width is 1.5 grid units, slightly thinner than the 1.7 of markPen().
    QPen pen(color, width / 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(toImage.map(grid));
    painter->restore();
    return true;
}

} // namespace vantle
