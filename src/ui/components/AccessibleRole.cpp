/*
 * Stores an accessible role on a widget as a dynamic property and builds the interface that
 * reports it. set() writes the property and drops the cached interface, so the next request
 * reaches roleFactory, which reads the role back. RoleAccessible then answers from the live
 * widget, asking on each call whether it is a button.
 */
#include "AccessibleRole.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace vantle {

namespace {

constexpr const char* kRoleProperty = "vantleAccessibleRole";

// A widget shown with the role it was given; buttons keep their press and
// toggle and report whether they are checked.
class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {
        if (qobject_cast<QAbstractButton*>(widget))
            addControllingSignal(QStringLiteral("toggled(bool)"));
    }

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        // A name the base class finds wins; only an empty one falls back to the button's text or,
        // for a window that is no button, its title.
        if (kind == QAccessible::Name && text.isEmpty()) {
            if (const auto* b = button())
                text = b->text();
            else if (widget()->isWindow())
                text = widget()->windowTitle();
        }
        return text;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const auto* b = button()) {
            state.checkable = b->isCheckable();
            state.checked = b->isChecked();
            state.pressed = b->isDown();
        }
        if (role() == QAccessible::Dialog || role() == QAccessible::Window)
            state.active = widget()->isActiveWindow();
        return state;
    }
    // Press is offered only while the button is enabled, and doAction() checks again, as the
    // button may be disabled between the two calls.
    QStringList actionNames() const override {
        if (button() && widget()->isEnabled())
            return QStringList{pressAction()} + QAccessibleWidget::actionNames();
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (auto* b = button(); b && b->isEnabled())
                b->click();
            // A press ends here even when nothing was clicked, so the base class never handles it
            // a second time.
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // The property's presence decides, not its value: a widget without it is left to Qt's other
    // factories.
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new RoleAccessible(widget, QAccessible::Role(role.toInt()));
}

} // namespace

void AccessibleRole::set(QWidget* widget, QAccessible::Role role) {
    static const bool installed = (QAccessible::installFactory(roleFactory), true);
    Q_UNUSED(installed);
    // An unset property also converts to 0, the value of NoRole, so without isValid() a first
    // set() to NoRole would be taken for a repeat and never stored.
    if (widget->property(kRoleProperty).toInt() == int(role) && widget->property(kRoleProperty).isValid())
        return;
    widget->setProperty(kRoleProperty, int(role));
    // An interface made before (a name set first announces the widget) is
    // made anew with the role.
    if (QAccessibleInterface* before = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(before));
}

QAccessible::Role AccessibleRole::of(const QWidget* widget) {
    const QVariant role = widget->property(kRoleProperty);
    return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::NoRole;
}

} // namespace vantle
