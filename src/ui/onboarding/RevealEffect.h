#pragma once

#include <QGraphicsEffect>

namespace vantle {

// Draws a widget and its children faded, scaled about their centre and
// moved sideways: the fade-and-grow of the onboarding's reveal and the
// slide of its screen changes. Untouched at opacity 1, scale 1, offset 0.
class RevealEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit RevealEffect(QObject* parent = nullptr);

    qreal opacity() const { return m_opacity; }
    qreal scale() const { return m_scale; }
    qreal xOffset() const { return m_xOffset; }
    void setOpacity(qreal opacity);
    void setScale(qreal scale);
    void setXOffset(qreal offset);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_opacity = 1.0;
    qreal m_scale = 1.0;
    qreal m_xOffset = 0.0;
};

} // namespace vantle
