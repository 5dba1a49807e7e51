/*
 * Paints a widget's picture onto a tilted card, layering shadow, fill, content and outline under
 * one rotation. The bounding rectangle and the drawing share transformFor(), so the area reserved
 * matches what is painted.
 */
#include "StickyCardModifier.h"

#include "ContinuousShape.h"
#include "Theme.h"

#include <QPainter>

namespace vantle {

StickyCardModifier::StickyCardModifier(qreal rotation, qreal cornerRadius, const ThemeColor& fill, QObject* parent)
    : QGraphicsEffect(parent), m_rotation(rotation), m_cornerRadius(cornerRadius), m_fill(fill) {}

QTransform StickyCardModifier::transformFor(const QRectF& rect) const {
    const QPointF centre = rect.center();
    // QTransform products apply from left to right: the centre moves to the origin, the turn
    // happens there, then the centre moves back.
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform().rotate(m_rotation) *
           QTransform::fromTranslate(centre.x(), centre.y());
}

QRectF StickyCardModifier::boundingRectFor(const QRectF& rect) const {
    // The shadow joins before the turn, but the pivot stays the centre of the bare `rect`, as in
    // draw().
    const QRectF withShadow = rect.united(rect.translated(kShadowOffset, kShadowOffset));
    return transformFor(rect).mapRect(withShadow).adjusted(-1, -1, 1, 1);
}

void StickyCardModifier::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap content = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF card = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPainterPath shape = ContinuousShape::roundedRect(card, m_cornerRadius);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Combined with the painter's existing transform, which places the widget.
    painter->setTransform(transformFor(card), true);
    // A hard-edged copy of the card, not blurred.
    painter->fillPath(shape.translated(kShadowOffset, kShadowOffset), QColor::fromRgbF(0, 0, 0, float(kShadowOpacity)));
    painter->fillPath(shape, m_fill.resolved());
    if (!content.isNull())
        painter->drawPixmap(offset, content);
    QPen outline(Theme::ink().resolved(), kOutlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Inset by half the pen, 1.5 of 3, so the stroke stays inside the card's edge.
    painter->strokePath(ContinuousShape::insetRoundedRect(card, m_cornerRadius, kOutlineWidth / 2), outline);
    painter->restore();
}

} // namespace vantle
