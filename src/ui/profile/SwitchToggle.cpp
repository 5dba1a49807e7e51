#include "SwitchToggle.h"

#include "ui/components/ContinuousShape.h"
#include "ui/components/PointerOnHover.h"
#include "ui/components/Theme.h"

#include <QPainter>

namespace vantle {

SwitchToggle::SwitchToggle(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PointerOnHover::apply(this);
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(QPen(Theme::washStrong().resolved(), 1));
    painter.setBrush(isChecked() ? Theme::accentLime().resolved() : Theme::subtleSurface().resolved());
    painter.drawPath(ContinuousShape::roundedRect(track, radius));
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Theme::onAccent().resolved() : Theme::textSecondary().resolved());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace vantle
