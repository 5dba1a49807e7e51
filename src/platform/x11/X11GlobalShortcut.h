#pragma once

#include "platform/GlobalShortcut.h"

#include <QList>
#include <QSocketNotifier>

#include <memory>

namespace vantle {

class X11Connection;

// Global keys grabbed on the X11 root window (X11 and XWayland), with the
// Caps Lock and Num Lock variants, so the keys work whatever lock is on.
// Acts on the release of the key after its press; key repeat while the keys
// are held does not count.
class X11GlobalShortcut : public GlobalShortcut {
    Q_OBJECT
public:
    explicit X11GlobalShortcut(QObject* parent = nullptr);
    ~X11GlobalShortcut() override;

    bool bind(const QString& name, QKeyCombination keys, QString* problem) override;
    void unbind(const QString& name) override;

private:
    struct Binding {
        QString name;
        QList<quint8> keycodes;
        quint16 modifiers = 0;
        bool pressed = false;
    };

    void readEvents();
    qsizetype indexOf(const QString& name) const;
    void ungrab(const Binding& binding);
    QList<quint16> lockVariants() const;

    std::unique_ptr<X11Connection> m_x11;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<Binding> m_bindings;
    quint16 m_numLockMask = 0;
    quint16 m_altMask = 0;
    quint16 m_superMask = 0;
};

} // namespace vantle
