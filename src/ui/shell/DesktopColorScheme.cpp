/*
 * Follows the desktop's colour scheme over D-Bus. The constructor subscribes to changes and sends
 * one asynchronous read; the reply and later signals both end in take, which drops unknown or
 * repeated values, stores the rest and emits changed.
 */
#include "DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vantle {

namespace {
// The portal wraps its answer in one or two variants.
QVariant unwrapped(QVariant value) {
    // Peels one layer per turn until the value is no longer a QDBusVariant: a 1 wrapped twice
    // takes two turns, a bare 1 none.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {
    // Without a bus, scheme() stays empty and changed is never emitted.
    if (!m_bus.isConnected())
        return;
    // Subscribing before the read leaves no gap in which a change could be missed. The slot is
    // found by its name and signature, so it must remain a declared slot taking a QDBusMessage.
    m_bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                  QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QDBusMessage)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Read"));
    read << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // No portal (or one without the key): the desktop's palette stands.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            take(reply.arguments().constFirst());
    });
}

std::optional<ColorScheme> DesktopColorScheme::fromPortalValue(const QVariant& value) {
    const QVariant inner = unwrapped(value);
    bool ok = false;
    const uint number = inner.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    // 0, "no preference", is the desktops' default look: light.
    if (number == 1)
        return ColorScheme::dark;
    if (number == 0 || number == 2)
        return ColorScheme::light;
    return std::nullopt;
}

void DesktopColorScheme::settingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // The signal also reports other settings, so namespace and key are both checked; the size test
    // comes first because it guards the indexing.
    if (arguments.size() == 3 && arguments[0].toString() == QLatin1String(kNamespace) &&
        arguments[1].toString() == QLatin1String(kKey))
        take(arguments[2]);
}

void DesktopColorScheme::take(const QVariant& value) {
    const std::optional<ColorScheme> scheme = fromPortalValue(value);
    // An empty m_scheme equals no scheme, so the first valid answer is always announced, even
    // light. A later 2 after a 0 is light again and emits nothing.
    if (!scheme || scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit changed(*scheme);
}

} // namespace vantle
