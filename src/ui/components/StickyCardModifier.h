#pragma once

#include "ThemeColor.h"

#include <QGraphicsEffect>

namespace vantle {

// Turns a widget into a tilted sticky note: its fill in a rounded shape
// behind it, a thick ink outline inside the edge, a hard shadow 6 pt right
// and down, all turned by `rotation` degrees (clockwise when positive) about
// the widget's centre, so the shadow turns with the card. Set it with
// QWidget::setGraphicsEffect.
class StickyCardModifier : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr qreal kOutlineWidth = 3;
    static constexpr qreal kShadowOpacity = 0.18;
    static constexpr qreal kShadowOffset = 6;

    StickyCardModifier(qreal rotation, qreal cornerRadius, const ThemeColor& fill, QObject* parent = nullptr);

    qreal rotation() const { return m_rotation; }
    qreal cornerRadius() const { return m_cornerRadius; }
    const ThemeColor& fill() const { return m_fill; }

    // The turn about the centre of `rect`.
    QTransform transformFor(const QRectF& rect) const;
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_rotation;
    qreal m_cornerRadius;
    ThemeColor m_fill;
};

} // namespace vantle
