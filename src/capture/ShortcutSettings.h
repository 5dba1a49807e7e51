#pragma once

#include "ShortcutName.h"

#include <QHash>
#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace vantle {

class Defaults;

// The keys each named global shortcut holds, as the user recorded them. A
// name never recorded holds its default keys; a name the user cleared holds
// none. What holds a name's keys on the desktop registers as its binder and
// takes new keys before they are stored, so keys it cannot have are never
// recorded and the keys that work stay.
class ShortcutSettings : public QObject {
    Q_OBJECT
public:
    explicit ShortcutSettings(Defaults& defaults, QObject* parent = nullptr);

    // The process-wide settings, on Defaults::standard().
    static ShortcutSettings& shared();

    // The defaults key of a name: "KeyboardShortcuts_" and the name.
    static QString defaultsKey(const QString& name);

    // Takes `keys` (none: lets go of the name's keys) and answers whether
    // it could, with the reason when not.
    using Binder = std::function<bool(std::optional<QKeyCombination> keys, QString* problem)>;
    // `binder` holds the keys of `name` while `owner` lives.
    void setBinder(const QString& name, QObject* owner, Binder binder);

    std::optional<QKeyCombination> keys(const ShortcutName& name) const;
    // Records keys; none clears the shortcut (it then stays cleared, not
    // back at the default). Keys the name's binder cannot take are not
    // recorded: the name keeps its keys and the reason becomes its problem.
    bool setKeys(const ShortcutName& name, std::optional<QKeyCombination> keys);
    // Forgets what was recorded: the name holds its default again, when its
    // binder can take it.
    bool reset(const ShortcutName& name);
    // Gives the name's binder its stored keys again: keys another program
    // held may be free now. Whether they are held.
    bool retake(const ShortcutName& name);

    // Why the keys last given to a name are not held; empty when they are.
    QString problem(const QString& name) const { return m_problems.value(name); }
    void setProblem(const QString& name, const QString& problem);

    // Whether the keys can be held for the whole desktop: a letter or digit
    // with at least one of Ctrl, Alt and Meta (Shift alone is typing).
    static bool isAcceptable(QKeyCombination keys);

signals:
    void changed(const QString& name);
    void problemChanged(const QString& name);

private:
    struct Binding {
        QPointer<QObject> owner;
        Binder binder;
    };
    // Gives the keys to the name's binder; true when there is none.
    bool take(const QString& name, std::optional<QKeyCombination> keys);

    Defaults& m_defaults;
    QHash<QString, Binding> m_binders;
    QHash<QString, QString> m_problems;
};

} // namespace vantle
