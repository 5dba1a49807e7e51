#pragma once

#include <QDBusVariant>
#include <QObject>

namespace vantle {

// The desktop's "animations on" switch, read from the settings portal
// (GNOME's enable-animations, KDE's animation speed factor) and followed while
// the program runs. Without a portal animations count as on.
class DesktopAnimationSetting : public QObject {
    Q_OBJECT
public:
    explicit DesktopAnimationSetting(QObject* parent = nullptr);

    // Asks the portal once and subscribes to its changes; never blocks.
    void start();
    bool isEnabled() const { return m_enabled; }

    // Whether a portal setting switches animations off or on; nothing when
    // the setting is not one of ours or its value is unusable.
    static std::optional<bool> interpret(const QString& nameSpace, const QString& key, const QVariant& value);

signals:
    void enabledChanged(bool enabled);

private slots:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& nameSpace, const QString& key);
    void apply(std::optional<bool> enabled);

    bool m_enabled = true;
};

} // namespace vantle
