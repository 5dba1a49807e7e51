/*
 * Decides from a request's Host and Origin values alone whether it may go on. allows() passes each
 * value to its own check and stops at the first that fails, so one foreign value among several
 * refuses the request.
 */
#include "LoopbackGuard.h"

#include <QUrl>

namespace vantle::LoopbackGuard {

bool isLoopbackHost(const QString& host, quint16 port) {
    const QString suffix = u':' + QString::number(port);
    if (!host.endsWith(suffix))
        return false;
    const QStringView name = QStringView(host).chopped(suffix.size());
    return name.compare(u"localhost", Qt::CaseInsensitive) == 0 || name == u"127.0.0.1" ||
           name == u"[::1]";
}

bool isLoopbackOrigin(const QString& origin) {
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return false;
    if (!url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    // QUrl gives an IPv6 host without its brackets, hence "::1" here and "[::1]" in the Host
    // check.
    const QString host = url.host();
    return host == u"localhost" || host == u"127.0.0.1" || host == u"::1";
}

bool allows(const HTTPRequest& request, quint16 port) {
    // Host is required, Origin is not.
    if (request.hosts.isEmpty())
        return false;
    for (const QString& host : request.hosts)
        if (!isLoopbackHost(host, port))
            return false;
    for (const QString& origin : request.origins)
        if (!isLoopbackOrigin(origin))
            return false;
    return true;
}

} // namespace vantle::LoopbackGuard
