#pragma once

#include <QGraphicsEffect>

namespace vantle {

// Draws a widget blurred and faded by one progress value: at 0 fully
// transparent behind a blur of `maximumRadius`, at 1 sharp and opaque. The
// appear-and-disappear transition of toasts.
class BlurFadeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit BlurFadeEffect(qreal maximumRadius, QObject* parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    // The blur radius at the current progress.
    qreal radius() const;

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_maximumRadius;
    qreal m_progress = 1.0;
};

} // namespace vantle
