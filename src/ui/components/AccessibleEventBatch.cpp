#include "AccessibleEventBatch.h"

#include <QAccessible>
#include <QApplication>
#include <QList>

namespace vantle {

namespace {

struct EventBatchState {
    QList<QPointer<QWidget>> roots;
    QList<bool> held;
    int count = 0;
    QAccessible::UpdateHandler previous = nullptr;
};

EventBatchState& eventBatchState() {
    static EventBatchState state;
    return state;
}

QObject* eventOwner(QAccessibleEvent* event) {
    if (QObject* object = event->object())
        return object;
    // A drawn part (a tile's checkbox) has no object: its parent's counts.
    QAccessibleInterface* iface = event->accessibleInterface();
    for (QAccessibleInterface* up = iface ? iface->parent() : nullptr; up; up = up->parent())
        if (QObject* object = up->object())
            return object;
    return nullptr;
}

void passEventOn(QAccessibleEvent* event);

void holdBackEvent(QAccessibleEvent* event) {
    EventBatchState& state = eventBatchState();
    auto* widget = qobject_cast<QWidget*>(eventOwner(event));
    const QWidget* focus = QApplication::focusWidget();
    // What a user must hear at once passes: the focus, a change of state
    // (a card marked done), and what a drawn control says of itself.
    const bool news = event->type() == QAccessible::Focus || event->type() == QAccessible::StateChanged ||
                      !event->object();
    if (widget && !news && widget != focus) {
        for (qsizetype i = 0; i < state.roots.size(); ++i) {
            QWidget* root = state.roots.at(i);
            if (root && (root == widget || root->isAncestorOf(widget))) {
                state.held[i] = true;
                ++state.count;
                return;
            }
        }
    }
    passEventOn(event);
}

// Hands the event on as if no batch were alive.
void passEventOn(QAccessibleEvent* event) {
    EventBatchState& state = eventBatchState();
    if (state.previous) {
        state.previous(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(holdBackEvent);
}

} // namespace

AccessibleEventBatch::AccessibleEventBatch(QWidget* root) : m_root(root) {
    EventBatchState& state = eventBatchState();
    m_outermost = state.roots.isEmpty();
    if (m_outermost)
        state.previous = QAccessible::installUpdateHandler(holdBackEvent);
    state.roots.append(root);
    state.held.append(false);
}

AccessibleEventBatch::~AccessibleEventBatch() {
    EventBatchState& state = eventBatchState();
    const bool held = state.held.takeLast();
    state.roots.removeLast();
    if (m_outermost) {
        QAccessible::installUpdateHandler(state.previous);
        state.previous = nullptr;
        state.count = 0;
    }
    if (held && m_root) {
        // One word for all: the children below the root changed.
        QAccessibleEvent changed(m_root, QAccessible::ObjectReorder);
        if (m_outermost)
            QAccessible::updateAccessibility(&changed);
        else
            holdBackEvent(&changed);
    }
}

int AccessibleEventBatch::heldCount() { return eventBatchState().count; }

} // namespace vantle
