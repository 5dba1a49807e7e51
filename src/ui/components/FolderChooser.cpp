/*
 * A chooser asks the portal when the bus is connected and otherwise opens Qt's dialog. An error
 * reply or a response of 2 falls back from the portal to that dialog. The portal's answer arrives
 * in two parts: the reply to the call, which carries the request's path, and a later Response
 * signal on that path, which carries the folder. Both ways end in finish, which marks the chooser
 * answered and deletes it; `chosen` is emitted before that, and only when there is a folder.
 */
#include "FolderChooser.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTreeView>
#include <QUrl>
#include <QWidget>

namespace vantle {

FolderChooser::FolderChooser(QWidget* window, QString title, QString acceptLabel, QDBusConnection bus)
    : QObject(window), m_window(window), m_title(std::move(title)), m_acceptLabel(std::move(acceptLabel)),
      m_bus(std::move(bus)) {}

FolderChooser* FolderChooser::open(QWidget* window, const QString& title, const QString& acceptLabel,
                                   QDBusConnection bus) {
    auto* chooser = new FolderChooser(window, title, acceptLabel, std::move(bus));
    if (chooser->m_bus.isConnected())
        chooser->askPortal();
    else
        chooser->showDialog();
    return chooser;
}

QFileDialog* FolderChooser::dialog() const {
    return m_dialog.data();
}

// With the unique name ":1.42" and the token "vantle7" the path ends in "/request/1_42/vantle7".
QString FolderChooser::requestPath(const QDBusConnection& bus, const QString& token) {
    // The portal names the request after the caller's unique name, without
    // its ':' and with '_' for each '.'.
    QString sender = bus.baseService();
    if (sender.startsWith(u':'))
        sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + u'/' + token;
}

QString FolderChooser::folderOf(const QVariantMap& results) {
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    if (uris.isEmpty())
        return {};
    const QUrl url(uris.first());
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

void FolderChooser::askPortal() {
    m_portalAsked = true;
    // A random token keeps the request paths of several choosers on one connection apart.
    const QString token = QStringLiteral("vantle%1").arg(QRandomGenerator::global()->generate());
    // Listened to before the call, so an answer cannot come first.
    m_requestPath = requestPath(m_bus, token);
    m_bus.connect(QString::fromLatin1(kService), m_requestPath, QString::fromLatin1(kRequestInterface),
                  QStringLiteral("Response"), this, SLOT(portalResponse(uint, QVariantMap)));

    QString parent;
    // The portal takes an X11 parent as the window id in hexadecimal, so an id of 255 reads
    // "x11:ff"; on other platforms the parent stays empty.
    if (m_window && QGuiApplication::platformName() == QLatin1String("xcb"))
        parent = QStringLiteral("x11:") + QString::number(m_window->window()->winId(), 16);
    QByteArray home = QFile::encodeName(QDir::homePath());
    // The portal expects the folder as bytes with a closing null, which QByteArray does not count
    // as part of its content unless it is appended.
    home.append('\0');
    const QVariantMap options{
        {QStringLiteral("handle_token"), token}, {QStringLiteral("accept_label"), m_acceptLabel},
        {QStringLiteral("modal"), true},         {QStringLiteral("directory"), true},
        {QStringLiteral("multiple"), false},     {QStringLiteral("current_folder"), home},
    };
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("OpenFile"));
    call << parent << m_title << options;
    // The watcher is a child of the chooser, so no reply is handled once the chooser is gone.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isError()) {
            // No portal, or one without a file chooser.
            stopListening();
            showDialog();
            return;
        }
        // An older portal picks the request's path itself.
        const QString path = reply.value().path();
        // Once the answer is in there is nothing left to listen for; otherwise the subscription
        // moves from the guessed path to the one returned.
        if (!m_answered && path != m_requestPath) {
            stopListening();
            m_requestPath = path;
            m_bus.connect(QString::fromLatin1(kService), m_requestPath,
                          QString::fromLatin1(kRequestInterface), QStringLiteral("Response"), this,
                          SLOT(portalResponse(uint, QVariantMap)));
        }
    });
}

void FolderChooser::stopListening() {
    // An empty path means that nothing is listened to, so calling this again does no harm.
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(QString::fromLatin1(kService), m_requestPath, QString::fromLatin1(kRequestInterface),
                     QStringLiteral("Response"), this, SLOT(portalResponse(uint, QVariantMap)));
    m_requestPath.clear();
}

void FolderChooser::portalResponse(uint response, const QVariantMap& results) {
    if (m_answered)
        return;
    stopListening();
    // 0: chosen, 1: cancelled, 2: the portal could not ask.
    if (response == 2) {
        showDialog();
        return;
    }
    m_answered = true;
    if (response == 0) {
        // A cancelled request, or a choice without a local folder, ends the chooser without
        // `chosen`.
        if (const QString path = folderOf(results); !path.isEmpty())
            emit chosen(path);
    }
    finish();
}

void FolderChooser::showDialog() {
    if (!m_window) {
        finish();
        return;
    }
    auto* dialog = new QFileDialog(m_window, m_title, QDir::homePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, m_acceptLabel);
    dialog->setViewMode(QFileDialog::Detail);
    // The name takes what the other columns leave; size, kind and date
    // show whole.
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    m_dialog = dialog;
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        m_answered = true;
        emit chosen(path);
    });
    // `finished` comes on accepting and on cancelling alike, so the chooser goes either way.
    connect(dialog, &QDialog::finished, this, [this] { finish(); });
    // Opened, not run: the GUI thread goes on while the user picks.
    dialog->open();
}

void FolderChooser::finish() {
    m_answered = true;
    // Deferred, since this runs inside signal handlers that are still using the chooser.
    deleteLater();
}

} // namespace vantle
