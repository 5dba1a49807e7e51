#pragma once

#include "HTTPRequestReader.h"
#include "LocalMCPServer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <set>

class QSocketNotifier;

namespace vantle {

class ListeningSocket;
struct SocketError;

// The socket side of LocalMCPServer, living on the server's thread: it binds
// the loopback addresses, reads one request per connection, answers what
// routing answers at once and hands JSON-RPC calls to the server on the GUI
// thread, whose reply it writes back.
//
// Connections are plain non-blocking sockets with notifiers rather than
// QTcpSocket, because a peer that ends its sending side after a complete
// request must still get its answer, and QTcpSocket closes on that end.
class MCPListener : public QObject {
    Q_OBJECT
public:
    MCPListener(LocalMCPServer* server, LocalMCPServer::Limits limits);
    ~MCPListener() override;

    // Binds 127.0.0.1 and ::1 on `port` (any free port when 0). Returns the
    // bound port, or 0 with `error` set.
    quint16 listen(quint16 port, SocketError* error);

    // Writes the reply of an answered call; a connection gone by then is
    // skipped.
    void sendReply(quint64 connectionId, const QByteArray& response);

    // The quit's first step: no new connections. Requests that have arrived
    // whole, also on connections still in the kernel's queue, are routed, so
    // each call gets its answer or the server's refusal; connections without
    // a whole request are closed.
    void stopAccepting();

private:
    enum class Phase { Reading, Answering, Writing, Closing };
    struct Connection {
        quint64 id = 0;
        int fd = -1;
        QSocketNotifier* readable = nullptr;
        QSocketNotifier* writable = nullptr;
        HTTPRequestReader reader;
        Phase phase = Phase::Reading;
        QDeadlineTimer deadline;
        QByteArray output;
        qsizetype written = 0;
        bool largeOutput = false;
    };

    bool bind(quint16 port, SocketError* error);
    void closeListeners();
    void accepted(int fd);
    void noRoom(int fd);
    // Whether the process can keep the connection just taken on `fd` and
    // still leave the reserve of descriptors to the rest of the program.
    // Near the bound, connections make way for it as they do for places:
    // answered ones waiting for their peer's end first, then the one that
    // has waited longest without a whole request.
    bool roomFor(int fd);
    // Frees one descriptor held by a connection without a call in hand;
    // false when every connection has one.
    bool freeADescriptor();
    Connection& open(int fd);
    void onReadable(quint64 id);
    void onWritable(quint64 id);
    void dispatch(Connection& connection);
    void respond(Connection& connection, const QByteArray& response);
    void setPhase(Connection& connection, Phase phase);
    // Beyond the places, the connection that has waited longest without a
    // whole request is answered 503; what it has sent is read first, and a
    // request found whole there is served instead.
    void makeRoom(quint64 newcomer);
    // Closes the oldest answered connections beyond the lingering cap.
    void trimLingering();
    // `abort`: reset at once, dropping what is still unsent.
    void closeConnection(quint64 id, bool abort = false);
    void sweep();
    // Drops the connection's reply once it is out (or will never be).
    void releaseOutput(Connection& connection);
    // After a burst of large replies: the heap gives back to the system what
    // their buffers took, which the allocator would otherwise keep.
    void giveBackMemory();
    // Writes what is left of the replies, waiting at most until `deadline`.
    void flushReplies(QDeadlineTimer deadline);

    LocalMCPServer* const m_server;
    const LocalMCPServer::Limits m_limits;
    qsizetype m_places = 0;
    QList<ListeningSocket*> m_listeners;
    quint16 m_port = 0;
    bool m_stopped = false;
    quint64 m_nextId = 1;
    QHash<quint64, Connection*> m_connections;
    // The connections still reading their request, by id: ids go up in the
    // order connections arrive, so the first has waited longest.
    std::set<quint64> m_reading;
    QTimer m_sweepTimer;
    int m_largeOutputs = 0; // replies of a megabyte or more not yet out
    QTimer m_giveBackTimer;
};

} // namespace vantle
