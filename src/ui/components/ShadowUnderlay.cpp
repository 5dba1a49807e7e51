#include "ShadowUnderlay.h"

#include "ui/effects/Blur.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantle {

ShadowUnderlay* ShadowUnderlay::attach(QWidget* target, const ShadowPreset& shadow, Shape shape) {
    return new ShadowUnderlay(target, shadow, std::move(shape));
}

ShadowUnderlay::ShadowUnderlay(QWidget* target, const ShadowPreset& shadow, Shape shape)
    : QWidget(target->parentWidget()), m_target(target), m_shadow(shadow), m_shape(std::move(shape)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    // It goes with the widget whose shadow it is.
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

int ShadowUnderlay::reach() const {
    return Blur::extent(m_shadow.radius) + int(std::ceil(std::max(std::abs(m_shadow.x), std::abs(m_shadow.y))));
}

void ShadowUnderlay::follow() {
    // A widget of its own window has no siblings to shade.
    if (!m_target || !m_target->parentWidget()) {
        hide();
        return;
    }
    if (parentWidget() != m_target->parentWidget())
        setParent(m_target->parentWidget());
    const int margin = reach();
    setGeometry(m_target->geometry().adjusted(-margin, -margin, margin, margin));
    setVisible(m_target->isVisible());
    stackUnder(m_target);
}

bool ShadowUnderlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
        case QEvent::ParentChange: follow(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowUnderlay::paintEvent(QPaintEvent*) {
    if (!m_target)
        return;
    const qreal ratio = devicePixelRatioF();
    const qreal blur = m_shadow.radius * ratio;
    if (m_cache.isNull() || m_cachedFor != size() || m_cachedRatio != ratio) {
        // The outline filled in the shadow's colour, moved by its offset and
        // blurred; made again only when the size changes. A shadow is soft
        // all over: made at a fraction of its size and drawn scaled up, it
        // looks the same, and a panel as tall as the window opens without
        // holding the window.
        const int shrink = std::clamp(int(blur / 4), 1, 4);
        const qreal scale = ratio / shrink;
        QImage shape((QSizeF(size()) * scale).toSize().expandedTo(QSize(1, 1)),
                     QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        const int margin = reach();
        const QRectF target(QPointF(margin + m_shadow.x, margin + m_shadow.y), QSizeF(m_target->size()));
        painter.translate(target.topLeft());
        painter.fillPath(m_shape(QRectF(QPointF(), target.size())), m_shadow.color);
        painter.end();
        m_cache = Blur::gaussian(shape, blur / shrink);
        m_cachedFor = size();
        m_cachedRatio = ratio;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_cache);
}

} // namespace vantle
