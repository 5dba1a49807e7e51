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
    widget->setProperty(kProperty, hidden);
}

bool AccessibilityHidden::isHidden(const QWidget* widget) { return widget->property(kProperty).toBool(); }

} // namespace vantle
