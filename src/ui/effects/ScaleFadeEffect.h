#pragma once

#include <QGraphicsEffect>

namespace vantle {

// Draws a widget and its children faded, scaled about their centre and moved
// sideways, from one picture of them, so children move with their parent.
// At opacity 1, scale 1 and no offset it draws the widget untouched; at
// opacity 0 it draws nothing.
class ScaleFadeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ScaleFadeEffect(QObject* parent = nullptr);

    qreal scale() const { return m_scale; }
    qreal opacity() const { return m_opacity; }
    void setScale(qreal scale);
    void setOpacity(qreal opacity);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    qreal xOffset() const { return m_xOffset; }
    void setXOffset(qreal offset);

    void draw(QPainter* painter) override;
    // Draws from one picture of the widget even when nothing is changed: a
    // widget whose children carry effects of their own is drawn whole only
    // this way (drawn in place, those children get no painter).
    void setPictureAtRest(bool picture);

private:
    void followRest();

    qreal m_scale = 1.0;
    qreal m_opacity = 1.0;
    qreal m_xOffset = 0.0;
    bool m_pictureAtRest = false;
};

} // namespace vantle
