// GLib's headers clash with Qt's "signals" keyword macro; they come first.
#include <gio/gio.h>

#include "AtspiAccessibilityTrust.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QtConcurrent/QtConcurrentRun>

namespace vantle {

namespace {

// The callers append the interface and property names, which the Properties interface takes as
// arguments of Get and Set.
QDBusMessage statusCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                          QStringLiteral("org.freedesktop.DBus.Properties"), method);
}

// Sets the session's org.a11y.Status.IsEnabled; empty when done, else why not.
QString enableAccessibilityBus(int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("there is no session bus");
    QDBusMessage call = statusCall(QStringLiteral("Set"));
    // Set expects its value as a D-Bus variant; a bare bool would give the call another signature.
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
         << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {};
    // Put on one line, as it goes into a sentence shown to the user. An empty text would read as
    // success, hence the fallback.
    QString why = reply.errorMessage().simplified();
    return why.isEmpty() ? QStringLiteral("the accessibility bus did not answer") : why;
}

// GNOME keeps the same switch as a setting; where it exists it is turned on
// too, so that the desktop's own settings show it on.
bool enableGnomeToolkitAccessibility() {
    static const char* const kSchema = "org.gnome.desktop.interface";
    static const char* const kKey = "toolkit-accessibility";
    // The schema and then the key are looked up first because GSettings aborts the whole process
    // when asked for one that isn't installed.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (!schema)
        return false;
    const bool hasKey = g_settings_schema_has_key(schema, kKey);
    g_settings_schema_unref(schema);
    if (!hasKey)
        return false;
    GSettings* settings = g_settings_new(kSchema);
    bool done = g_settings_is_writable(settings, kKey) && g_settings_set_boolean(settings, kKey, TRUE);
    // Writes to GSettings are asynchronous; this waits until they have been handed to the backend.
    g_settings_sync();
    g_object_unref(settings);
    return done;
}

} // namespace

AtspiAccessibilityTrust::AtspiAccessibilityTrust() {
    // With one thread the tasks run in the order they were asked for, so a question put after
    // `openSettings` is answered after the switch was tried.
    m_worker.setMaxThreadCount(1);
}

AtspiAccessibilityTrust::~AtspiAccessibilityTrust() {
    m_worker.waitForDone(4 * kCallTimeoutMs);
}

QFuture<bool> AtspiAccessibilityTrust::isTrusted() {
    // The task captures nothing of this object and makes its blocking call on the worker thread.
    return QtConcurrent::run(&m_worker, [] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        QDBusMessage call = statusCall(QStringLiteral("Get"));
        call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        // No bus, an error, a timeout or an empty reply all count as not trusted.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        return reply.arguments().first().value<QDBusVariant>().variant().toBool();
    });
}

QFuture<QString> AtspiAccessibilityTrust::openSettings() {
    return QtConcurrent::run(&m_worker, [] {
        // Starting the bus can take longer than a question to a running one.
        const QString busProblem = enableAccessibilityBus(4 * kCallTimeoutMs);
        const bool gnome = enableGnomeToolkitAccessibility();
        // Either switch is enough. The setting is tried even when the bus call succeeded, and a
        // failure reports only the bus's reason.
        if (busProblem.isEmpty() || gnome)
            return QString();
        return QStringLiteral("Accessibility can't be turned on here: %1.").arg(busProblem);
    });
}

} // namespace vantle
