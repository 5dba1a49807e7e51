/*
 * Paints a checkable button as a switch and decides when its focus ring shows. The base class
 * keeps and toggles the checked state, which painting only reads. The ring needs both the focus
 * and a sign that the keyboard is in use, so a click alone does not bring it up.
 */
#include "SwitchToggle.h"

#include "ui/components/ContinuousShape.h"
#include "ui/components/FocusRingHalo.h"
#include "ui/components/KeyboardUse.h"
#include "ui/components/PointerOnHover.h"
#include "ui/components/Theme.h"

#include <QFocusEvent>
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
    // At 36 by 20 the track is 35 by 19 and the knob 15 wide; its left edge is at 2.5 when off and
    // at 35.5 - 2 - 15 = 18.5 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Theme::onAccent().resolved() : Theme::textSecondary().resolved());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

void SwitchToggle::focusInEvent(QFocusEvent* event) {
    m_keyboardFocus = focusCameByKeys(event->reason());
    QAbstractButton::focusInEvent(event);
    refreshRing();
}

void SwitchToggle::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    // The keyboard flag needs no reset, as the next focusInEvent() sets it afresh.
    refreshRing();
}

void SwitchToggle::keyPressEvent(QKeyEvent* event) {
    // The keys show where the focus is, also when a click put it here.
    m_keyboardFocus = true;
    refreshRing();
    QAbstractButton::keyPressEvent(event);
}

void SwitchToggle::refreshRing() {
    const bool shown = hasFocus() && m_keyboardFocus;
    // The ring is made when first needed. Its radius is half the height plus the outset, so it
    // runs parallel to the capsule's ends.
    if (shown && !m_ring)
        m_ring = new FocusRingHalo(this, height() / 2.0 + FocusRingHalo::outset());
    if (m_ring)
        m_ring->setShown(shown);
}

} // namespace vantle
