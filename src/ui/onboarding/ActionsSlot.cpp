/*
 * Holds room in a layout for a widget that is not its child, and keeps that widget over the room
 * or lifted above it. Size questions are forwarded to the actions, and a layout request from them
 * makes the slot's own geometry be asked for again. Moves, resizes and lift changes all end in
 * place(), which positions the actions.
 */
#include "ActionsSlot.h"

#include "ui/components/AccessibilityHidden.h"

#include <QEvent>

namespace vantle {

ActionsSlot::ActionsSlot(QWidget* actions, QWidget* screen) : QWidget(screen), m_actions(actions) {
    setObjectName(QStringLiteral("onboardingActionsSlot"));
    // A place, not a part: the actions are what is read and reached.
    AccessibilityHidden::apply(this);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Copied once, so a later change to the actions' policy does not reach the slot.
    setSizePolicy(actions->sizePolicy());
    actions->installEventFilter(this);
}

void ActionsSlot::setLift(int lift) {
    if (lift == m_lift)
        return;
    m_lift = lift;
    place();
}

// The pointer clears itself when the actions are destroyed; the slot then gives an invalid size
// and asks for no room.
QSize ActionsSlot::sizeHint() const { return m_actions ? m_actions->sizeHint() : QSize(); }

QSize ActionsSlot::minimumSizeHint() const { return m_actions ? m_actions->minimumSizeHint() : QSize(); }

bool ActionsSlot::hasHeightForWidth() const { return m_actions && m_actions->hasHeightForWidth(); }

int ActionsSlot::heightForWidth(int width) const { return m_actions ? m_actions->heightForWidth(width) : -1; }

bool ActionsSlot::eventFilter(QObject* watched, QEvent* event) {
    // The actions' own layout changed (an error line came): the slot's room
    // with it.
    if (watched == m_actions && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void ActionsSlot::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place();
}

void ActionsSlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ActionsSlot::place() {
    // geometry() is in the parent's coordinates, so the actions must share the slot's parent. A
    // slot at y 500 with a lift of 40 puts them at y 460, in the slot's size.
    if (m_actions)
        m_actions->setGeometry(geometry().translated(0, -m_lift));
}

} // namespace vantle
