#pragma once

// A session bus of a test's own with a gnome-keyring on it, its login
// keyring made and unlocked with a throwaway password in a private folder,
// so the program's keychain calls meet a real Secret Service and never the
// user's keyrings.
#include "TestEnvironment.h"
#include "TestUtil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vantle::test {

class PrivateKeyring {
public:
    static bool installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty();
    }

    PrivateKeyring() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        m_bus.setProcessEnvironment(environment);
        m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(5000))
            return;
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());

        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.path());
        m_keyring.setProcessEnvironment(environment);
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {"--foreground", "--unlock", "--components=secrets"});
        if (!m_keyring.waitForStarted(5000))
            return;
        // An empty password would make it ask through a prompt.
        m_keyring.write("vantle-test");
        m_keyring.closeWriteChannel();
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, kName);
        m_ready = bus.isConnected() && waitUntil(
                                           [&] {
                                               return bus.interface()
                                                   ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
                                                   .value();
                                           },
                                           10000);
    }
    ~PrivateKeyring() {
        QDBusConnection::disconnectFromBus(kName);
        stop(m_keyring);
        stop(m_bus);
    }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    bool ready() const { return m_ready; }
    const QString& address() const { return m_address; }
    qint64 keyringPid() const { return m_keyring.processId(); }

    // Runs the current test again in a process of its own whose session bus
    // is a private keyring's (the keyring library keeps the first bus it
    // reached). Returns true here, where the test's body is then skipped;
    // false in the new process, which runs it. The keyring's process id is
    // in VANTLE_TEST_KEYRING_PID there.
    static bool ranWithOwnKeyring() {
        if (isOwnProcessRun())
            return false;
        PrivateKeyring keyring;
        EXPECT_TRUE(keyring.ready()) << "the private keyring did not start";
        if (keyring.ready())
            ranInOwnProcess({{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), keyring.address()},
                             {QStringLiteral("VANTLE_TEST_KEYRING_PID"), QString::number(keyring.keyringPid())}});
        return true;
    }

private:
    static constexpr const char* kName = "vantle-private-keyring";

    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QTemporaryDir m_folder;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    bool m_ready = false;
};

} // namespace vantle::test
