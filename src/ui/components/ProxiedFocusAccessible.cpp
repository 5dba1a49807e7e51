/*
 * Gives widgets with a focus proxy an accessible interface that reports focus only while the
 * widget is QApplication's focus widget. The factory answers null for other objects, which leaves
 * them to Qt's further factories.
 */
#include "ProxiedFocusAccessible.h"

#include <QApplication>
#include <QWidget>

namespace vantle {

namespace {

constexpr const char* kProperty = "vantleProxiedFocus";

QAccessibleInterface* proxiedFocusFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->focusProxy())
        return nullptr;
    // Only a class with QWidget's own metaobject passes unmarked; others need the property from
    // mark().
    if (widget->metaObject() == &QWidget::staticMetaObject || widget->property(kProperty).toBool())
        return new ProxiedFocusAccessible(widget);
    return nullptr;
}

} // namespace

ProxiedFocusAccessible::ProxiedFocusAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

QAccessible::State ProxiedFocusAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.focused = QApplication::focusWidget() == widget();
    return state;
}

void ProxiedFocusAccessible::install() {
    // The static's initialiser runs once, so repeated mark() calls add no second factory.
    static const bool installed = (QAccessible::installFactory(proxiedFocusFactory), true);
    Q_UNUSED(installed);
}

void ProxiedFocusAccessible::mark(QWidget* widget) {
    install();
    widget->setProperty(kProperty, true);
}

} // namespace vantle
