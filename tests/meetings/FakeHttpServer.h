/*
 * Answers HTTP requests from the event loop of the thread that created it, so a test must let that
 * loop run before a reply can arrive. Bytes gather in a buffer for each socket until the headers
 * and the declared body are complete. The request is then recorded, passed to the handler and
 * answered, and the connection is closed, so each connection serves one request.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <functional>

namespace vantle::test {

// A stand-in for a remote HTTP service on 127.0.0.1, port 0: records every
// request and answers each with what the handler returns.
class FakeHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;

        QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
        // The body read as a form: each item decoded, in order.
        QList<std::pair<QString, QString>> formItems() const {
            // Percent escapes are decoded but a plus sign is not turned into a space: "a%20b"
            // gives "a b", "a+b" stays "a+b".
            return QUrlQuery(QString::fromUtf8(body)).queryItems(QUrl::FullyDecoded);
        }
    };
    struct Reply {
        int status = 200;
        QByteArray body;
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit FakeHttpServer(Handler handler = {}) : m_handler(std::move(handler)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                // Deletion is deferred because the socket is still emitting this signal.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Refers to the live list, which grows as further requests arrive.
    const QList<Request>& requests() const { return m_requests; }
    // Requests whose path is `path`.
    QList<Request> requestsTo(const QByteArray& path) const {
        QList<Request> found;
        for (const Request& request : m_requests) {
            if (request.path() == path)
                found.append(request);
        }
        return found;
    }

    // An address on which nothing listens: a request to it is refused.
    static QString unreachableBaseUrl() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

private:
    // Runs for each piece that arrives; an incomplete request returns early and is parsed again
    // from the start of the buffer next time.
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        // Splitting at the line feed leaves a carriage return on each line, which the trimming
        // below removes.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // With the blank line found at 50 and a length of 10, 64 bytes are needed. A missing
        // length counts as 0.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // Ends the life of `buffer`, which refers into this map, so the body has to be copied out
        // first.
        m_buffers.remove(socket);
        // Recorded before the handler runs, so a handler that reads requests() finds the current
        // one last.
        m_requests.append(request);
        const Reply reply = m_handler ? m_handler(request) : Reply{404, {}};
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) +
                      " Status\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body);
        // Closes only after the pending reply has been written out.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace vantle::test
