/*
 * Opens a non-blocking listening TCP socket and passes each accepted descriptor to a callback.
 * listen sets up the socket, the spare descriptor and the notifier, whose wake-ups then run
 * acceptOne a limited number of times. When descriptors run out, the spare is closed to make room
 * for one accept and opened again after the refusal. If that fails too, the notifier is switched
 * off and a timer brings it back through resume. The static helpers read and raise the process's
 * descriptor limit and probe a port.
 */
#include "ListeningSocket.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantle {

namespace {

// The kernel's queue only holds a burst between two turns of the thread.
constexpr int kBacklog = 4096;
// Connections taken per wake-up; the readable ones are read in between.
constexpr int kAcceptsPerWakeUp = 16;
// With no descriptor to spare at all, the queue is looked at again after
// this long instead of in a busy loop.
constexpr int kNoDescriptorPauseMs = 50;

int openSpare() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

qint64 ListeningSocket::descriptorBound() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<qint64>::max();
    return qint64(limit.rlim_cur);
}

qint64 ListeningSocket::reservedDescriptors(qint64 bound) {
    // A bound of 1024 gives 128 and one of 256 gives 32; for 40 the eighth, 5, is lifted to 8.
    return std::clamp<qint64>(bound / 8, 8, 128);
}

bool ListeningSocket::portLooksFree(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Set here as listen sets it, so that old connections in TIME_WAIT do not make the port look
    // taken.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

ListeningSocket::ListeningSocket(Handler onAccepted, Handler onNoRoom, QObject* parent)
    : QObject(parent), m_onAccepted(std::move(onAccepted)), m_onNoRoom(std::move(onNoRoom)) {}

ListeningSocket::~ListeningSocket() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_spare >= 0)
        ::close(m_spare);
}

qint64 ListeningSocket::raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    // A process may raise its soft limit up to the hard one without privileges. If the call fails,
    // the old limit stays in force and is the one returned.
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<qint64>::max() : qint64(limit.rlim_cur);
}

ListeningSocket::Result ListeningSocket::listen(const QHostAddress& address, quint16 port, SocketError* error) {
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    m_fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        // errno is copied first, since later calls may overwrite it.
        const int code = errno;
        *error = {code, systemError(code)};
        return code == EAFNOSUPPORT ? Result::Unavailable : Result::Failed;
    }
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage storage{};
    socklen_t length = 0;
    // IPV6_V6ONLY keeps this socket off IPv4, so that an IPv4 socket can be bound to the same port
    // beside it.
    if (v6) {
        ::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *in4;
    }
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(m_fd, kBacklog) != 0) {
        const int code = errno;
        *error = {code, systemError(code)};
        ::close(m_fd);
        m_fd = -1;
        // An address the machine lacks is told apart from other faults, such as a port already in
        // use, which come back as Failed.
        return code == EADDRNOTAVAIL || code == EAFNOSUPPORT ? Result::Unavailable : Result::Failed;
    }
    // For port 0 the kernel picks the number, so the real one is read back from the socket.
    length = sizeof storage;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&storage), &length);
    m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    m_spare = openSpare();
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ListeningSocket::onReadable);
    return Result::Listening;
}

void ListeningSocket::onReadable() {
    acceptWaiting(kAcceptsPerWakeUp);
}

void ListeningSocket::acceptWaiting(int max) {
    // Accepts that failed for one connection count as taken too, so a run of aborted connections
    // cannot keep the thread here.
    for (int taken = 0; taken < max && m_fd >= 0;) {
        switch (acceptOne()) {
        case Outcome::Taken:
            ++taken;
            break;
        case Outcome::QueueEmpty:
            return;
        case Outcome::Stop:
            return;
        }
    }
}

ListeningSocket::Outcome ListeningSocket::acceptOne() {
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
        // No copy of the descriptor is kept here, so closing it is up to the handler.
        m_onAccepted(fd);
        return Outcome::Taken;
    }
    switch (errno) {
    case EAGAIN:
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
        return Outcome::QueueEmpty;
    // Out of descriptors or memory, the connection stays queued and would wake the notifier again
    // at once.
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        break;
    default:
        // The peer gave up while queued (ECONNABORTED), a signal, or a
        // network error already pending on the new connection: the next one
        // is still there to take.
        return Outcome::Taken;
    }
    // No descriptor for the connection: the spare one takes it to turn it
    // away, and is opened again for the next time.
    if (m_spare >= 0) {
        ::close(m_spare);
        m_spare = -1;
        // Closing the spare has freed one slot for this accept. The refusing handler must close
        // its descriptor before it returns, or openSpare below may find no slot again.
        const int refused = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (refused >= 0)
            m_onNoRoom(refused);
        m_spare = openSpare();
        if (refused >= 0)
            return Outcome::Taken;
    } else {
        m_spare = openSpare();
    }
    // Not even a spare: look again a little later rather than spin.
    m_notifier->setEnabled(false);
    QTimer::singleShot(kNoDescriptorPauseMs, this, &ListeningSocket::resume);
    return Outcome::Stop;
}

// Connections still queued make the notifier fire again once it is enabled, so the pause loses
// none of them.
void ListeningSocket::resume() {
    if (m_spare < 0)
        m_spare = openSpare();
    m_notifier->setEnabled(true);
}

} // namespace vantle
