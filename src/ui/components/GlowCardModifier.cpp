/*
 * The effect widens the widget's bounds by margin, paints a blurred halo into that room and then
 * draws the widget over it. halo builds the picture and keeps the latest one, while paintHalo
 * places it and serves both draw and outside callers.
 */
#include "GlowCardModifier.h"

#include "ContinuousShape.h"
#include "Theme.h"
#include "ui/effects/Blur.h"

#include <QPainter>

#include <cmath>

namespace vantle {

GlowCardModifier::GlowCardModifier(qreal spread, QObject* parent) : QGraphicsEffect(parent), m_spread(spread) {}

// The outer layer reaches furthest, as it has the larger growth and the larger blur, so its reach
// is enough for both.
int GlowCardModifier::margin() const { return int(std::ceil(m_spread)) + Blur::extent(kOuterBlur); }

QRectF GlowCardModifier::boundingRectFor(const QRectF& rect) const {
    const int m = margin();
    return rect.adjusted(-m, -m, m, m);
}

QImage GlowCardModifier::halo(const QSizeF& size, qreal dpr) {
    const QColor surface = Theme::surface().resolved();
    // A change of size, pixel ratio or surface colour changes the key and makes the halo anew; the
    // spread is left out because it is set only in the constructor.
    const QString key = QStringLiteral("%1x%2@%3/%4").arg(size.width()).arg(size.height()).arg(dpr).arg(surface.name());
    if (key == m_haloKey)
        return m_halo;
    const int m = margin();
    const QRectF card(m, m, size.width(), size.height());
    // A 200 by 100 card with a margin of 50 at a ratio of 2 needs 600 by 400 pixels.
    const QSize pixels = ((size + QSizeF(2 * m, 2 * m)) * dpr).toSize();
    // Each layer is blurred as coverage alone and the colour goes on once at
    // the end: a blur of premultiplied colour rounds each channel apart from
    // its alpha, and the faint outer edge then came out darker than what it
    // lies on.
    auto layer = [&](qreal grow, qreal blur) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(dpr, dpr);
            painter.fillPath(ContinuousShape::roundedRect(card.adjusted(-grow, -grow, grow, grow), kCornerRadius),
                             Qt::white);
        }
        // The blur works on device pixels, so its radius is scaled as well: 44 becomes 88 at a
        // ratio of 2.
        return Blur::gaussianFast(image, blur * dpr);
    };
    QImage made(pixels, QImage::Format_ARGB32_Premultiplied);
    made.fill(Qt::transparent);
    {
        QPainter painter(&made);
        painter.setOpacity(kOuterOpacity);
        painter.drawImage(0, 0, layer(m_spread, kOuterBlur));
        painter.setOpacity(1);
        painter.drawImage(0, 0, layer(m_spread / 2, kInnerBlur));
        // SourceIn keeps the coverage gathered so far as alpha and replaces the white with the
        // surface colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(made.rect(), surface);
    }
    // Set only now, because the layers were put together pixel by pixel; earlier it would have
    // scaled the drawing above.
    made.setDevicePixelRatio(dpr);
    m_halo = made;
    m_haloKey = key;
    return m_halo;
}

void GlowCardModifier::paintHalo(QPainter& painter, const QRectF& card) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int m = margin();
    // The image holds the margin on every side, so its corner lies that far up and left of the
    // card's.
    painter.drawImage(card.topLeft() - QPointF(m, m), halo(card.size(), dpr));
}

void GlowCardModifier::draw(QPainter* painter) {
    paintHalo(*painter, sourceBoundingRect(Qt::LogicalCoordinates));
    drawSource(painter);
}

} // namespace vantle
