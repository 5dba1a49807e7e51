#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

namespace vantle {

// One running program per user. The first launch listens on a local socket
// in $XDG_RUNTIME_DIR; a later launch connects, passes on its URLs (one per
// line; none means "show yourself") and exits. The running program then
// emits `activationRequested` and one `urlReceived` per URL.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Returns true when this process is now the running instance; false when
    // another one took `urls` (this process should then exit).
    bool claim(const QList<QUrl>& urls = {});

    static QString defaultSocketPath();

signals:
    void activationRequested();
    void urlReceived(const QUrl& url);

private:
    bool sendTo(const QList<QUrl>& urls);
    void acceptConnections();
    void readMessage(QLocalSocket* socket);

    QString m_socketPath;
    QPointer<QLocalServer> m_server;
};

} // namespace vantle
