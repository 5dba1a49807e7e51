#pragma once

#include <QAccessible>

namespace vantle {

// Makes screen readers see every `Widget` (and subclass) through
// `Interface`, a QAccessibleWidget taking the widget; installed once a run.
template <typename Widget, typename Interface>
void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (auto* widget = qobject_cast<Widget*>(object))
                return new Interface(widget);
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vantle
