#pragma once

#include <QHostAddress>
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vantle {

// Why a socket could not listen: the system's error number and its text.
struct SocketError {
    int code = 0;
    QString text;
};

// One listening TCP socket on a loopback address. It takes connections in
// small batches, so that a queue full of newcomers never keeps its thread
// from reading the connections already let in. When the process has no
// descriptor left for a connection, a spare one kept for that moment lets it
// still take the connection and turn it away, rather than leave the peer
// waiting in the kernel's queue.
class ListeningSocket : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int fd)>;

    // `onAccepted` gets each new connection, non-blocking and close-on-exec;
    // `onNoRoom` gets one taken on the spare descriptor, which the process
    // has no room for, and must close it before it returns.
    ListeningSocket(Handler onAccepted, Handler onNoRoom, QObject* parent = nullptr);
    ~ListeningSocket() override;

    enum class Result { Listening, Unavailable, Failed };
    // Binds `address` on `port`, any free port when 0. Unavailable: this
    // machine has no such address (no IPv6 loopback).
    Result listen(const QHostAddress& address, quint16 port, SocketError* error);
    quint16 port() const { return m_port; }

    // Takes up to `max` connections waiting now, without waiting for more.
    void acceptWaiting(int max);

    // Whether `port` could be bound on 127.0.0.1 now: a plain socket bound
    // and closed again, cheap enough to repeat every few seconds.
    static bool portLooksFree(quint16 port);

    // Lets the process hold as many sockets as its hard limit allows; returns
    // the soft limit now in force.
    static qint64 raiseDescriptorLimit();

    // The process's descriptor bound now in force.
    static qint64 descriptorBound();
    // Descriptors left to the rest of the program (a thread cannot even
    // start without one, nor a note be opened) when connections are many: an
    // eighth of the bound, between 8 and 128.
    static qint64 reservedDescriptors(qint64 bound);

private:
    enum class Outcome { Taken, QueueEmpty, Stop };
    Outcome acceptOne();
    void onReadable();
    void resume();

    const Handler m_onAccepted;
    const Handler m_onNoRoom;
    int m_fd = -1;
    int m_spare = -1;
    quint16 m_port = 0;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace vantle
