#pragma once

#include "ShadowPreset.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vantle {

// The drop shadow of a widget, drawn where the widget itself cannot paint:
// outside its own rectangle, over the siblings beside it. It lies just
// under the widget among its siblings, follows its place, size and
// visibility, takes no clicks and goes with it.
class ShadowUnderlay : public QWidget {
    Q_OBJECT
public:
    // The widget's outline in its own coordinates.
    using Shape = std::function<QPainterPath(const QRectF& rect)>;

    // Made for `target` (whose parent it joins, now or once it has one).
    static ShadowUnderlay* attach(QWidget* target, const ShadowPreset& shadow, Shape shape);

    QWidget* target() const { return m_target; }
    // How far beyond the widget the shadow reaches.
    int reach() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ShadowUnderlay(QWidget* target, const ShadowPreset& shadow, Shape shape);
    void follow();

    QPointer<QWidget> m_target;
    ShadowPreset m_shadow;
    Shape m_shape;
    QImage m_cache;
    QSize m_cachedFor;
    qreal m_cachedRatio = 0;
};

} // namespace vantle
