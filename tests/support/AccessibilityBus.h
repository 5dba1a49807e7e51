#pragma once

// A session bus of a test's own with the desktop's accessibility bus
// launcher on it, which owns org.a11y.Bus and its IsEnabled switch; the
// program under test and the test's AT-SPI reads meet on it.
#include "TestUtil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <optional>

namespace vantle::test {

class AccessibilityBus {
public:
    static QString launcher() { return QStringLiteral("/usr/libexec/at-spi-bus-launcher"); }
    static bool installed() { return QFile::exists(launcher()); }

    AccessibilityBus() {
        // Without a display neither the launcher nor one the bus starts for
        // a caller touches the X root window: the address they leave there
        // outlives a killed launcher, and a later test on the same server
        // would read the dead bus from it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        m_bus.setProcessEnvironment(environment);
        m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(5000))
            return;
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_launcher.setProcessEnvironment(environment);
        m_launcher.start(launcher(), {});
        m_connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, kName));
        m_ready =
            m_launcher.waitForStarted(5000) && m_connection->isConnected() &&
            waitUntil([&] { return m_connection->interface()->isServiceRegistered("org.a11y.Bus").value(); },
                      10000);
    }
    ~AccessibilityBus() {
        m_connection.reset();
        QDBusConnection::disconnectFromBus(kName);
        // The launcher ends with its session bus and takes the accessibility
        // bus it started along.
        stop(m_bus);
        if (!m_launcher.waitForFinished(5000))
            stop(m_launcher);
    }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool ready() const { return m_ready; }
    const QString& address() const { return m_address; }

    // The desktop's accessibility switch; none when the bus did not answer.
    std::optional<bool> isEnabled() const {
        QDBusMessage call = properties(QStringLiteral("Get"));
        call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
        const QDBusMessage reply = m_connection->call(call, QDBus::Block, 2000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return reply.arguments().first().value<QDBusVariant>().variant().toBool();
    }
    bool setEnabled(bool enabled) const {
        QDBusMessage call = properties(QStringLiteral("Set"));
        call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
             << QVariant::fromValue(QDBusVariant(enabled));
        return m_connection->call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
    }

    // Ends a helper process: politely first.
    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private:
    static constexpr const char* kName = "vantle-accessibility-session";

    static QDBusMessage properties(const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                              QStringLiteral("org.freedesktop.DBus.Properties"), method);
    }

    QProcess m_bus;
    QProcess m_launcher;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_connection;
    bool m_ready = false;
};

} // namespace vantle::test
