/*
 * Keeps one flag for whether the desktop wants animations, fed over the session bus. start()
 * subscribes to changes and then sends two asynchronous reads, one per desktop's setting. Replies
 * and change signals both pass through interpret(), which yields nothing for foreign or unusable
 * values, and then apply(), which emits only when the flag changes.
 */
#include "DesktopAnimationSetting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vantle {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGnomeNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeKey = QStringLiteral("enable-animations");
const QString kKdeNamespace = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kKdeKey = QStringLiteral("AnimationDurationFactor");

// The portal's Read wraps the value in one variant more than ReadOne does.
QVariant unwrap(QVariant value) {
    // Peels off D-Bus variants until a plain value is left, so callers need not know how many
    // layers came.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

DesktopAnimationSetting::DesktopAnimationSetting(QObject* parent) : QObject(parent) {}

std::optional<bool> DesktopAnimationSetting::interpret(const QString& nameSpace, const QString& key,
                                                        const QVariant& raw) {
    const QVariant value = unwrap(raw);
    if (nameSpace == kGnomeNamespace && key == kGnomeKey && value.typeId() == QMetaType::Bool)
        return value.toBool();
    // A factor of 0 means off, while 0.5 still means on; text that parses as a number is accepted
    // too.
    if (nameSpace == kKdeNamespace && key == kKdeKey) {
        bool ok = false;
        const double factor = value.toDouble(&ok);
        if (ok)
            return factor > 0.0;
    }
    return std::nullopt;
}

void DesktopAnimationSetting::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot is looked up by name and signature at run time, so this string must agree with its
    // declaration. Subscribing before the reads leaves no gap in which a change could be missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(kGnomeNamespace, kGnomeKey);
    read(kKdeNamespace, kKdeKey);
}

void DesktopAnimationSetting::read(const QString& nameSpace, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << nameSpace << key;
    // Owned by this object until a reply, an error or the 2000 ms timeout finishes the call.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, nameSpace, key] {
        watcher->deleteLater();
        const QDBusPendingReply<QVariant> reply = *watcher;
        if (!reply.isError())
            apply(interpret(nameSpace, key, reply.value()));
    });
}

void DesktopAnimationSetting::onSettingChanged(const QString& nameSpace, const QString& key,
                                               const QDBusVariant& value) {
    apply(interpret(nameSpace, key, value.variant()));
}

void DesktopAnimationSetting::apply(std::optional<bool> enabled) {
    // A setting that says nothing keeps the last known state.
    if (!enabled || *enabled == m_enabled)
        return;
    m_enabled = *enabled;
    emit enabledChanged(m_enabled);
}

} // namespace vantle
