#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <utility>

namespace vantle::test {

// The JSON object a request or reply body holds (empty when it holds none).
inline QJsonObject jsonObject(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }

// A stand-in for a remote HTTP service on 127.0.0.1, port 0. Records every
// request and answers each with the raw bytes its handler returns (404
// without a handler), then closes the connection.
class HttpTestServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;

        // The target without its query.
        QByteArray path() const {
            const qsizetype query = target.indexOf('?');
            return query < 0 ? target : target.left(query);
        }
    };
    using Header = QPair<QByteArray, QByteArray>;
    // A status and body, for tests that keep the answer to give as data.
    struct Reply {
        int status = 200;
        QByteArray body;
    };
    using Handler = std::function<QByteArray(const Request&)>;

    explicit HttpTestServer(Handler handler = {}) : m_handler(std::move(handler)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // While held, requests are recorded but their answers wait for release().
    void hold() { m_holding = true; }
    void release() {
        m_holding = false;
        for (const auto& [socket, answer] : std::exchange(m_held, {})) {
            if (socket) {
                socket->write(answer);
                socket->disconnectFromHost();
            }
        }
    }

    // An HTTP/1.1 answer with the given status, body and extra headers.
    static QByteArray reply(int status, const QByteArray& body = {}, const QList<Header>& headers = {}) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
        for (const auto& [name, value] : headers)
            out += name + ": " + value + "\r\n";
        return out + "\r\n" + body;
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    const QList<Request>& requests() const { return m_requests; }
    // The requests whose path (without the query) is `path`.
    QList<Request> requestsTo(const QByteArray& path) const {
        QList<Request> found;
        for (const Request& request : m_requests) {
            if (request.path() == path)
                found.append(request);
        }
        return found;
    }

    // A base address where nothing listens: a request to it is refused.
    static QString closedBaseUrl() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

private:
    void onData(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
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
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        m_buffers.remove(socket);
        m_requests.append(request);
        const QByteArray answer = m_handler ? m_handler(request) : reply(404);
        if (m_holding) {
            m_held.append({socket, answer});
            return;
        }
        socket->write(answer);
        socket->disconnectFromHost();
    }

    Handler m_handler;
    QTcpServer m_server;
    QList<Request> m_requests;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    bool m_holding = false;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_held;
};

} // namespace vantle::test
