/*
 * Fetches a small signed JSON feed and offers its release when that is later than the running
 * version. The constructor settles whether checks are possible and decodes the key. Each check
 * then fetches the feed, next its signature, and gives both to verifiedRelease, which tests the
 * signature before it parses any JSON. Errors thrown on the way end up as a status text. A newer
 * release is kept in m_release, which openReleasePage and takeReleaseToAnnounce read, while the
 * user's setting and the dates of checks live in Defaults.
 */
#include "Updater.h"

#include "Clock.h"
#include "ServiceConfig.h"
#include "WebAuthSession.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QVersionNumber>

#include <openssl/evp.h>

#include <memory>

namespace vantle {

namespace {
constexpr qsizetype kKeySize = 32;
constexpr qsizetype kSignatureSize = 64;

std::optional<QByteArray> decodeBase64(const QByteArray& text, qsizetype expectedSize) {
    // Trimming admits the line break that often ends a signature file. Any other foreign
    // character, or a wrong decoded length, gives nothing.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedSize)
        return std::nullopt;
    return decoded.decoded;
}

bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey) {
    // The smart pointers free the OpenSSL objects on every return, including the early one below.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), publicKey.size()),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Ed25519 takes the whole message in one call and hashes it itself, which is why no digest was
    // named above. Only 1 means a match; 0 and negative results both count as a refusal.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            signature.size(), reinterpret_cast<const unsigned char*>(message.constData()),
                            message.size()) == 1;
}

// A whole dotted version such as "1.4" or "1.4.0"; nothing for other text.
std::optional<QVersionNumber> parseVersion(const QString& text) {
    // fromString reads as far as it can and reports where it stopped: for "1.4-beta" that is 3 of
    // 8 characters, so the text is refused.
    qsizetype suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &suffix);
    if (version.isNull() || suffix != text.size())
        return std::nullopt;
    // Trailing zeros are dropped, so that "1.4" and "1.4.0" compare as equal.
    return version.normalized();
}

// Gives the first reason that applies. An empty result means available, which is what
// isAvailable() tests.
QString unavailableReason(const Updater::Configuration& configuration) {
    if (configuration.feedUrl.isEmpty())
        return ServiceConfig::notConfiguredMessage(QStringLiteral("The update feed"), QStringLiteral("updateFeedUrl"));
    if (configuration.publicKey.isEmpty())
        return ServiceConfig::notConfiguredMessage(QStringLiteral("The update signing key"),
                                                   QStringLiteral("updatePublicKey"));
    if (!decodeBase64(configuration.publicKey.toLatin1(), kKeySize))
        return QStringLiteral("The update signing key is not valid (updatePublicKey in %1)")
            .arg(ServiceConfig::filePath());
    if (!parseVersion(configuration.currentVersion))
        return QStringLiteral("Updates are unavailable: this program's version is not known");
    return {};
}
} // namespace

Updater::Updater(Configuration configuration, Fetch fetch, Defaults& defaults, PageOpener opener, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_fetch(std::move(fetch)), m_defaults(defaults),
      m_opener(std::move(opener)), m_unavailableReason(unavailableReason(m_configuration)) {
    // The reason is computed in the initializer list from m_configuration, which is declared, and
    // so initialized, before it. An empty reason proves that the key decodes, so the result can be
    // dereferenced without a test.
    if (isAvailable())
        m_publicKey = *decodeBase64(m_configuration.publicKey.toLatin1(), kKeySize);
    else
        setStatus(Status::unavailable, m_unavailableReason);
    connect(&m_defaults, &Defaults::changed, this, [this](const QString& key) {
        if (key == kAutomaticChecksKey || key == kLastCheckDateKey)
            emit settingsChanged();
    });
}

Updater::Configuration Updater::standardConfiguration() {
    return {ServiceConfig::updateFeedUrl(), ServiceConfig::updatePublicKey(), QCoreApplication::applicationVersion()};
}

void Updater::start() {
    if (isBackgroundCheckDue())
        checkForUpdates(); // runs on by itself; its outcome lands in status()
}

bool Updater::isBackgroundCheckDue() const {
    if (!isAvailable() || !automaticallyChecksForUpdates())
        return false;
    // Empty until a check has read a valid feed, in which case a check is due. Otherwise it is due
    // from 86400 seconds after the last one.
    const std::optional<double> last = lastUpdateCheckDate();
    const double now = Clock::now();
    // A last check "in the future" (the clock was set back) does not stop
    // checks for good.
    return !last || now - *last >= kCheckInterval || *last > now;
}

bool Updater::takeReleaseToAnnounce() {
    if (m_status != Status::updateAvailable || !m_release)
        return false;
    const std::optional<QString> told = m_defaults.string(kAnnouncedVersionKey);
    // Versions are compared, not texts: after "1.4.0" was told, a feed that says "1.4" is not
    // announced again, and neither is an older version.
    if (told && !isNewer(m_release->version, *told))
        return false;
    m_defaults.setString(kAnnouncedVersionKey, m_release->version);
    return true;
}

// An unset value counts as on.
bool Updater::automaticallyChecksForUpdates() const { return m_defaults.boolValue(kAutomaticChecksKey).value_or(true); }

void Updater::setAutomaticallyChecksForUpdates(bool on) { m_defaults.setBool(kAutomaticChecksKey, on); }

std::optional<double> Updater::lastUpdateCheckDate() const { return m_defaults.number(kLastCheckDateKey); }

void Updater::setStatus(Status status, QString message) {
    m_status = status;
    m_statusMessage = std::move(message);
    emit statusChanged();
}

QCoro::Task<void> Updater::checkForUpdates() {
    if (!isAvailable()) {
        setStatus(Status::unavailable, m_unavailableReason);
        co_return;
    }
    // The status turns to checking before the first co_await, so a second call made while a fetch
    // is suspended ends here.
    if (m_status == Status::checking)
        co_return;
    setStatus(Status::checking, QStringLiteral("Checking for updates…"));

    // The updater may be destroyed while a fetch is suspended. The pointer is tested after each
    // wait, and what the fetches and the verification need is copied into locals, so no member is
    // touched after that.
    const QPointer<Updater> self(this);
    const Fetch fetch = m_fetch;
    const QUrl feedUrl(m_configuration.feedUrl);
    const QUrl signatureUrl(m_configuration.feedUrl + QStringLiteral(".sig"));
    const QByteArray publicKey = m_publicKey;
    std::optional<Release> release;
    QString failure;
    try {
        const QByteArray feed = co_await fetch(feedUrl);
        if (!self)
            co_return;
        const QByteArray signature = co_await fetch(signatureUrl);
        if (!self)
            co_return;
        // A refused feed throws FeedError, so it takes the same path as a failed fetch.
        release = verifiedRelease(feed, signature, publicKey);
    } catch (const Error& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // A fetch that throws skips the tests inside the try block, so the updater's life is checked
    // here again before members are used.
    if (!self)
        co_return;
    // No release means that something was thrown. An m_release from an earlier check is kept, but
    // takeReleaseToAnnounce passes over it while the status is failed.
    if (!release) {
        setStatus(Status::failed, QStringLiteral("Couldn't check for updates: ") + failure);
        co_return;
    }
    // Only a verified feed moves the date, so a failed check does not put off the next background
    // one.
    m_defaults.setNumber(kLastCheckDateKey, Clock::now());
    if (isNewer(release->version, m_configuration.currentVersion)) {
        m_release = release;
        setStatus(Status::updateAvailable, QStringLiteral("Version %1 is available.").arg(release->version));
    } else {
        // Drops a release found earlier, so that its page is no longer offered.
        m_release.reset();
        setStatus(Status::upToDate, QStringLiteral("You're up to date."));
    }
}

bool Updater::openReleasePage() const {
    if (!m_release)
        return false;
    // The result of the opener, given or default, is passed on to the caller.
    return m_opener ? m_opener(m_release->pageUrl) : WebAuthSession::openWithXdgOpen(m_release->pageUrl);
}

Updater::Release Updater::verifiedRelease(const QByteArray& feed, const QByteArray& signatureBase64,
                                          const QByteArray& publicKey) {
    const std::optional<QByteArray> signature = decodeBase64(signatureBase64, kSignatureSize);
    // The order matters: the sizes of signature and key are settled before verifyEd25519 sees
    // their bytes. The signature covers the feed exactly as fetched, so the bytes must not be
    // altered or reformatted first.
    if (!signature || publicKey.size() != kKeySize || !verifyEd25519(feed, *signature, publicKey))
        throw FeedError(QStringLiteral("The update feed's signature is not valid"));

    const QJsonDocument document = QJsonDocument::fromJson(feed);
    if (!document.isObject())
        throw FeedError(QStringLiteral("The update feed is not a JSON object"));
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1StringView("version"));
    // Parsing only tests the version here; the release keeps the text as the feed wrote it.
    if (!version.isString() || !parseVersion(version.toString()))
        throw FeedError(QStringLiteral("The update feed has no valid version"));
    const QJsonValue url = object.value(QLatin1StringView("url"));
    // A value that is not a string reads as empty here and is refused by the isString test below.
    const QUrl pageUrl(url.toString(), QUrl::StrictMode);
    const QString scheme = pageUrl.scheme().toLower();
    // Only a web page is opened, never a local file or another program.
    if (!url.isString() || !pageUrl.isValid() || pageUrl.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw FeedError(QStringLiteral("The update feed has no valid page address"));
    const QJsonValue notes = object.value(QLatin1StringView("notes"));
    // Missing or null notes are accepted and become an empty string in the release.
    if (!notes.isUndefined() && !notes.isNull() && !notes.isString())
        throw FeedError(QStringLiteral("The update feed's notes are not text"));
    return {version.toString(), pageUrl, notes.toString()};
}

// Compares segment by segment as numbers, so "1.10" is later than "1.9". If either text is not a
// whole dotted version the answer is false.
bool Updater::isNewer(const QString& candidate, const QString& current) {
    const auto a = parseVersion(candidate);
    const auto b = parseVersion(current);
    return a && b && QVersionNumber::compare(*a, *b) > 0;
}

} // namespace vantle
