#pragma once

#include <QString>

namespace vantle {

// The one place that names the outside services this program talks to and
// its own identity. The addresses have no built-in value: they come from
// $XDG_CONFIG_HOME/vantle/service.conf (an INI file) or, taking precedence,
// from the environment, which is how tests point them at loopback fakes.
// A base address is used only when it is https, or http to a loopback host;
// otherwise it reads as unset, and a feature that needs it reports
// `notConfiguredMessage`.
class ServiceConfig {
public:
    // Keychain service of the token items, prefix of the sync key's service,
    // and the application id of the desktop file.
    static QString bundleIdentifier() { return QStringLiteral("vantle"); }

    // The URL scheme of the sign-in and authorization callbacks.
    static QString urlScheme() { return QStringLiteral("vantle"); }

    // The hosted web service (sign-in page, web API, shares, scan, sync):
    // key "serviceUrl", environment VANTLE_SERVICE_URL. No trailing "/".
    static QString serviceUrl();
    // The public page of the program's source repository, opened from the
    // about window: key "sourceUrl", environment VANTLE_SOURCE_URL.
    static QString sourceUrl();
    // The hosted authentication service (sign-out): key "authUrl",
    // environment VANTLE_AUTH_URL. No trailing "/".
    static QString authUrl();
    // The authentication service's anonymous client key: key "authAnonKey",
    // environment VANTLE_AUTH_ANON_KEY.
    static QString authAnonKey();
    // Granola's OAuth server: key "granolaOAuthUrl", environment
    // VANTLE_GRANOLA_OAUTH_URL. No trailing "/".
    static QString granolaOAuthUrl();

    // The signed update feed (JSON): key "updateFeedUrl", environment
    // VANTLE_UPDATE_FEED_URL; its signature is the same address plus ".sig".
    static QString updateFeedUrl();
    // The Ed25519 public key that signs the feed, base64 of its 32 bytes:
    // key "updatePublicKey", environment VANTLE_UPDATE_PUBLIC_KEY.
    static QString updatePublicKey();

    // The INI file read for the settings above.
    static QString filePath();

    // "<what> is not set (<key> in <file>)": the text a feature shows when
    // the value it needs is unset.
    static QString notConfiguredMessage(const QString& what, const QString& key);
};

} // namespace vantle
