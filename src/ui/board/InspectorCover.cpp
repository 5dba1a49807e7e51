/*
 * Finds out whether a widget lies under a visible card inspector, and moves Tab focus past the
 * widgets that do. Both entry points search the widget's window for shown inspectors on each call,
 * so no state has to be kept in step as inspectors open and close.
 */
#include "InspectorCover.h"

#include "CardDetailInspector.h"

#include <QApplication>

namespace vantle {

namespace {

QList<CardDetailInspector*> shownInspectors(const QWidget* window) {
    QList<CardDetailInspector*> shown;
    for (CardDetailInspector* inspector : window->findChildren<CardDetailInspector*>())
        if (inspector->isVisible())
            shown << inspector;
    return shown;
}

// A widget with a focus proxy is no stop of its own, since setFocus() on it would hand the focus
// to the proxy.
bool takesTab(const QWidget* widget, const QWidget* window) {
    return widget->window() == window && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !widget->focusProxy() && widget->isEnabled() && widget->isVisibleTo(window);
}

} // namespace

bool InspectorCover::hides(const QWidget* widget) {
    if (!widget)
        return false;
    const QWidget* window = widget->window();
    // Only the centre point counts: a control 100 wide with its last 40 covered is still in sight.
    const QPoint center = widget->mapTo(window, widget->rect().center());
    for (const CardDetailInspector* inspector : shownInspectors(window)) {
        // The inspector's own controls lie inside its rectangle too, so they are left out before
        // the test.
        if (inspector == widget || inspector->isAncestorOf(widget))
            continue;
        if (inspector->rect().contains(inspector->mapFrom(window, center)))
            return true;
    }
    return false;
}

bool InspectorCover::focusNextPrev(QWidget* from, bool next) {
    QWidget* window = from ? from->window() : nullptr;
    QWidget* start = QApplication::focusWidget();
    if (!window || !start || start->window() != window || shownInspectors(window).isEmpty())
        return false;
    QWidget* candidate = start;
    // The focus chain is a ring, so the walk ends at the latest when it is back at the start.
    for (;;) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == start)
            return true; // nothing else in sight: the keys stay
        if (takesTab(candidate, window) && !hides(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

} // namespace vantle
