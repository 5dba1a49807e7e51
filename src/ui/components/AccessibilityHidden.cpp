/*
 * Keeps a flag as a dynamic property on the widget; apply() writes it, and hiddenFactory reads it
 * whenever Qt asks for a new interface, answering with one that is invisible, unfocusable and
 * textless.
 */
#include "AccessibilityHidden.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace vantle {

namespace {

constexpr const char* kProperty = "vantleAccessibilityHidden";

class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Null means this factory declines, so Qt goes on to its other factories and an unflagged widget
// keeps its usual interface.
QAccessibleInterface* hiddenFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(kProperty).toBool())
        return new HiddenAccessible(widget);
    return nullptr;
}

} // namespace

void AccessibilityHidden::apply(QWidget* widget, bool hidden) {
    static const bool installed = (QAccessible::installFactory(hiddenFactory), true);
    Q_UNUSED(installed);
    // A property never set reads as false, so showing a widget that was never hidden ends here,
    // with no interface dropped and no event sent.
    if (widget->property(kProperty).toBool() == hidden)
        return;
    widget->setProperty(kProperty, hidden);
    // The interface a reader was handed before stays cached: made anew, it
    // follows the flag, and readers hear that the widget came or went.
    if (QAccessibleInterface* before = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(before));
    QAccessibleEvent event(widget, hidden ? QAccessible::ObjectHide : QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

bool AccessibilityHidden::isHidden(const QWidget* widget) { return widget->property(kProperty).toBool(); }

} // namespace vantle
