/*
 * Looks up the program's service addresses and keys, first in an environment variable, then in the
 * INI file at filePath(). Addresses also pass through baseAddress, which answers a missing and an
 * unacceptable one alike with an empty string. Keys are only trimmed, so a malformed one is
 * returned as it stands.
 */
#include "ServiceConfig.h"

#include "AppPaths.h"

#include <QHostAddress>
#include <QSettings>
#include <QUrl>

namespace vantle {

namespace {
QString setting(const char* envName, const QString& key) {
    const QByteArray env = qgetenv(envName);
    // The test comes before trimming: a variable holding only blanks still hides the file's value
    // and gives an empty setting.
    if (!env.isEmpty())
        return QString::fromUtf8(env).trimmed();
    QSettings file(ServiceConfig::filePath(), QSettings::IniFormat);
    return file.value(key).toString().trimmed();
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Tokens travel to these addresses, so plain http is allowed to loopback
// fakes only.
QString baseAddress(const char* envName, const QString& key) {
    QString text = setting(envName, key);
    // All trailing slashes go, so an address ending in "/api//" is returned ending in "/api".
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        return text;
    return {};
}
} // namespace

QString ServiceConfig::filePath() { return AppPaths::configDir() + QStringLiteral("/service.conf"); }

QString ServiceConfig::serviceUrl() { return baseAddress("VANTLE_SERVICE_URL", QStringLiteral("serviceUrl")); }

QString ServiceConfig::sourceUrl() {
    return baseAddress("VANTLE_SOURCE_URL", QStringLiteral("sourceUrl"));
}

QString ServiceConfig::authUrl() { return baseAddress("VANTLE_AUTH_URL", QStringLiteral("authUrl")); }

QString ServiceConfig::authAnonKey() { return setting("VANTLE_AUTH_ANON_KEY", QStringLiteral("authAnonKey")); }

QString ServiceConfig::granolaOAuthUrl() {
    return baseAddress("VANTLE_GRANOLA_OAUTH_URL", QStringLiteral("granolaOAuthUrl"));
}

QString ServiceConfig::updateFeedUrl() { return baseAddress("VANTLE_UPDATE_FEED_URL", QStringLiteral("updateFeedUrl")); }

QString ServiceConfig::updatePublicKey() {
    return setting("VANTLE_UPDATE_PUBLIC_KEY", QStringLiteral("updatePublicKey"));
}

QString ServiceConfig::notConfiguredMessage(const QString& what, const QString& key) {
    return QStringLiteral("%1 is not set (%2 in %3)").arg(what, key, filePath());
}

} // namespace vantle
