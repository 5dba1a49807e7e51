#pragma once

// A plain blocking HTTP client for the benchmarks that flood the local MCP
// server: one request per loopback connection, read to the server's close,
// with no Qt event loop needed on the calling thread.

#include <QByteArray>
#include <QEventLoop>
#include <QMetaObject>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantle::bench {

// A JSON-RPC POST to /mcp with the bearer token; the server closes after it.
inline QByteArray mcpPost(quint16 port, const QByteArray& token, const QByteArray& body) {
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream"
           "\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A blocking socket connected to 127.0.0.1:`port`, Nagle off; -1 when the
// connection is refused.
inline int connectLoopback(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// One request on a new connection; the whole response up to the server's
// close. True for a 200 answer.
inline bool roundTrip(quint16 port, const QByteArray& request, QByteArray& response) {
    response.clear();
    const int fd = connectLoopback(port);
    if (fd < 0)
        return false;
    bool ok = ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        response.append(buffer, n);
    }
    ::close(fd);
    return ok && response.startsWith("HTTP/1.1 200 ");
}

// The body of an HTTP response (everything after the headers).
inline QByteArray responseBody(const QByteArray& response) {
    const qsizetype at = response.indexOf("\r\n\r\n");
    return at < 0 ? QByteArray() : response.sliced(at + 4);
}

// Runs `work(i)` on `threads` threads while the calling thread keeps its
// event loop running (the server answers JSON-RPC on it), and joins them.
template <typename Work> void runServing(int threads, Work work) {
    QEventLoop loop;
    std::atomic<int> running{threads};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            work(i);
            if (--running == 0)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    loop.exec();
    for (std::thread& thread : pool)
        thread.join();
}

} // namespace vantle::bench
