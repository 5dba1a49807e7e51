/*
 * Filters URLs by the program's own scheme, both those found among launch arguments and those
 * offered to the waiting browser sign-in. A URL that no sign-in takes is dropped, not queued for a
 * later one.
 */
#include "UrlSchemeRouter.h"

#include "Log.h"
#include "ServiceConfig.h"
#include "WebAuthSession.h"

namespace vantle {

namespace {
bool isOwnScheme(const QUrl& url) {
    return url.isValid() && url.scheme().compare(ServiceConfig::urlScheme(), Qt::CaseInsensitive) == 0;
}
} // namespace

bool UrlSchemeRouter::route(const QUrl& url) {
    if (!isOwnScheme(url))
        return false;
    if (WebAuthSession::deliverCallback(url))
        return true;
    Log::info(QStringLiteral("[URL] Ignored a %1:// link: no sign-in is waiting for it")
                  .arg(ServiceConfig::urlScheme()));
    return false;
}

QList<QUrl> UrlSchemeRouter::urlsIn(const QStringList& arguments) {
    QList<QUrl> urls;
    for (const QString& argument : arguments) {
        // Strict parsing leaves a malformed argument invalid instead of repairing it, so the
        // scheme check skips it.
        const QUrl url(argument, QUrl::StrictMode);
        if (isOwnScheme(url))
            urls.append(url);
    }
    return urls;
}

} // namespace vantle
