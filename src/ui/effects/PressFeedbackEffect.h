#pragma once

#include <QGraphicsEffect>

namespace vantle {

// Draws a widget and its children scaled about their centre and faded: the
// pressed and disabled looks of controls whose content is made of child
// widgets. At scale 1 and opacity 1 it draws the widget untouched.
class PressFeedbackEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit PressFeedbackEffect(QObject* parent = nullptr);

    qreal scale() const { return m_scale; }
    qreal opacity() const { return m_opacity; }
    void setScale(qreal scale);
    void setOpacity(qreal opacity);

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_scale = 1.0;
    qreal m_opacity = 1.0;
};

} // namespace vantle
