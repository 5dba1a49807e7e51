#pragma once

#include "ui/components/ColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <optional>

namespace vantle {

// The desktop's light or dark preference, from the settings portal
// (org.freedesktop.portal.Settings, "org.freedesktop.appearance"
// "color-scheme": 1 prefers dark, 2 prefers light, 0 is the default look,
// light), read
// once and then watched, so a change while the program runs reaches it.
// Every call is asynchronous: nothing waits for the portal.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* kNamespace = "org.freedesktop.appearance";
    static constexpr const char* kKey = "color-scheme";

    explicit DesktopColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);

    // The portal's value as a scheme; nothing for a value it does not define.
    static std::optional<ColorScheme> fromPortalValue(const QVariant& value);
    std::optional<ColorScheme> scheme() const { return m_scheme; }

signals:
    // The desktop said light or dark (first answer or a later change).
    void changed(ColorScheme scheme);

private slots:
    // SettingChanged(namespace, key, value).
    void settingChanged(const QDBusMessage& message);

private:
    void take(const QVariant& value);

    QDBusConnection m_bus;
    std::optional<ColorScheme> m_scheme;
};

} // namespace vantle
