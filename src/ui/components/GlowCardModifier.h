#pragma once

#include <QGraphicsEffect>
#include <QImage>

namespace vantle {

// A soft halo of the surface colour behind a widget, so a card floats on a
// cloud: an outer layer grown by `spread` at 55 % blurred by 44 pt and an
// inner layer grown by half of it blurred by 18 pt, both rounded shapes of
// radius 22. The widget draws unchanged on top. The halo is made once per
// size and appearance.
class GlowCardModifier : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 22;
    static constexpr qreal kOuterBlur = 44;
    static constexpr qreal kInnerBlur = 18;
    static constexpr qreal kOuterOpacity = 0.55;

    explicit GlowCardModifier(qreal spread, QObject* parent = nullptr);

    qreal spread() const { return m_spread; }
    // How far the halo reaches beyond the widget on each side.
    int margin() const;
    QRectF boundingRectFor(const QRectF& rect) const override;
    // Paints the halo of a card at `card` with `painter`; for layers that
    // draw a card's surroundings themselves.
    void paintHalo(QPainter& painter, const QRectF& card);

protected:
    void draw(QPainter* painter) override;

private:
    QImage halo(const QSizeF& size, qreal dpr);

    qreal m_spread;
    QImage m_halo;
    QString m_haloKey;
};

} // namespace vantle
