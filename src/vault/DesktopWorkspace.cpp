/*
 * Passes requests to the desktop session: showing a file goes over D-Bus and answers through a
 * callback, while URLs and clipboard text go straight through Qt.
 */
#include "DesktopWorkspace.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QGuiApplication>

namespace vantle {

void DesktopWorkspace::showItem(const QString& path, std::function<void(bool)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Here `done` runs before showItem returns; otherwise it runs later, from the event loop.
        done(false);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000));
    // The watcher frees itself once finished; no reply within 5000 ms counts as an error, so
    // `done` gets false.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         done(!call->isError());
                     });
}

bool DesktopWorkspace::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void DesktopWorkspace::setClipboardText(const QString& text) {
    if (!qGuiApp) // no clipboard without a GUI application
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

DesktopWorkspace& DesktopWorkspace::current() {
    static DesktopWorkspace desktop;
    return desktop;
}

} // namespace vantle
