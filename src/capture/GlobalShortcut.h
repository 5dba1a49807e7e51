#pragma once

#include "ShortcutName.h"

#include <QObject>

namespace vantle {

// Keys held for the whole desktop. A test replaces it.
class GlobalShortcut : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Takes the default keys of `name` for the desktop; false, with the
    // reason in `problem`, when they cannot be had (another program holds
    // them, or there is no display server to ask).
    virtual bool bind(const ShortcutName& name, QString* problem) = 0;
    // Lets go of the keys bound for `name`, if any.
    virtual void unbind(const QString& name) { Q_UNUSED(name) }

signals:
    // The bound keys were let go (after having been pressed).
    void released(const QString& name);
};

} // namespace vantle
