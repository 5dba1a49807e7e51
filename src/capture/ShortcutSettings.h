#pragma once

#include "ShortcutName.h"

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <optional>

namespace vantle {

class Defaults;

// The keys each named global shortcut holds, as the user recorded them. A
// name never recorded holds its default keys; a name the user cleared holds
// none. Whatever binds a name follows changed().
class ShortcutSettings : public QObject {
    Q_OBJECT
public:
    explicit ShortcutSettings(Defaults& defaults, QObject* parent = nullptr);

    // The process-wide settings, on Defaults::standard().
    static ShortcutSettings& shared();

    // The defaults key of a name: "KeyboardShortcuts_" and the name.
    static QString defaultsKey(const QString& name);

    std::optional<QKeyCombination> keys(const ShortcutName& name) const;
    // None clears the shortcut (it then stays cleared, not back at the
    // default).
    void setKeys(const ShortcutName& name, std::optional<QKeyCombination> keys);
    // Forgets what was recorded: the name holds its default again.
    void reset(const ShortcutName& name);

    // Whether the keys can be held for the whole desktop: a letter or digit
    // with at least one of Ctrl, Alt and Meta (Shift alone is typing).
    static bool isAcceptable(QKeyCombination keys);

signals:
    void changed(const QString& name);

private:
    Defaults& m_defaults;
};

} // namespace vantle
