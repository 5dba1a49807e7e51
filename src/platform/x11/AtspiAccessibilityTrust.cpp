#include "AtspiAccessibilityTrust.h"

#include "capture/CaptureLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace vantle {

AtspiAccessibilityTrust::AtspiAccessibilityTrust() { m_worker.setMaxThreadCount(1); }

AtspiAccessibilityTrust::~AtspiAccessibilityTrust() { m_worker.waitForDone(2 * kCallTimeoutMs); }

QFuture<bool> AtspiAccessibilityTrust::isTrusted() {
    return QtConcurrent::run(&m_worker, [] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        return reply.arguments().first().value<QDBusVariant>().variant().toBool();
    });
}

void AtspiAccessibilityTrust::openSettings() {
    const struct {
        const char* program;
        const char* argument;
    } panels[] = {
        {"gnome-control-center", "universal-access"},
        {"systemsettings", "kcm_access"},
        {"xfce4-accessibility-settings", nullptr},
    };
    for (const auto& panel : panels) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(panel.program));
        if (program.isEmpty())
            continue;
        QStringList arguments;
        if (panel.argument)
            arguments << QLatin1String(panel.argument);
        if (QProcess::startDetached(program, arguments))
            return;
    }
    qCInfo(snippetCaptureLog) << "no accessibility settings program found";
}

} // namespace vantle
