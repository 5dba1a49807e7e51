#pragma once

#include "Defaults.h"
#include "Error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vantle {

// Tells the user that a newer version exists and opens its page; never
// installs anything. The feed is a JSON object
//   {"version": "1.4.0", "url": "https://…/1.4.0", "notes": "…"}
// ("notes" optional) and its signature, fetched from the feed's address plus
// ".sig", is the base64 of the Ed25519 signature of the feed's exact bytes.
// A feed whose signature does not verify with the configured public key is
// refused. Without a feed address or a valid key the updater is unavailable
// and says why.
class Updater : public QObject {
    Q_OBJECT
public:
    // The body of a 2xx answer for the address; throws Error otherwise.
    using Fetch = std::function<QCoro::Task<QByteArray>(QUrl)>;
    using PageOpener = std::function<bool(const QUrl&)>;

    struct Configuration {
        QString feedUrl;        // empty: not configured
        QString publicKey;      // base64 of the 32-byte key; empty: not configured
        QString currentVersion; // this program's version, "1.2.3"
    };

    struct Release {
        QString version;
        QUrl pageUrl;
        QString notes;
        friend bool operator==(const Release&, const Release&) = default;
    };

    enum class Status { idle, checking, upToDate, updateAvailable, failed, unavailable };

    // A feed that cannot be trusted or read.
    class FeedError : public Error {
    public:
        using Error::Error;
    };

    static inline const QString kAutomaticChecksKey = QStringLiteral("updater.automaticChecks");
    static inline const QString kLastCheckDateKey = QStringLiteral("updater.lastCheckDate");
    // The newest version a background check has already told of.
    static inline const QString kAnnouncedVersionKey = QStringLiteral("updater.announcedVersion");
    // Background checks come at most this often (seconds).
    static constexpr double kCheckInterval = 24 * 60 * 60;

    // `opener` empty: xdg-open.
    Updater(Configuration configuration, Fetch fetch, Defaults& defaults, PageOpener opener = {},
            QObject* parent = nullptr);

    // The program's configuration: the feed and key settings of
    // ServiceConfig and the application's version.
    static Configuration standardConfiguration();

    // Checks in the background when automatic checks are on and the last
    // check is a day old or more (or never ran).
    void start();
    // Whether start() would check now.
    bool isBackgroundCheckDue() const;
    // One check; its outcome is in status(). Never throws. Does nothing
    // while a check runs.
    QCoro::Task<void> checkForUpdates();

    // On unless the user turned it off.
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    // Seconds since 1970 of the last check that read a valid feed.
    std::optional<double> lastUpdateCheckDate() const;

    bool isAvailable() const { return m_unavailableReason.isEmpty(); }
    bool canCheckForUpdates() const { return isAvailable() && m_status != Status::checking; }
    Status status() const { return m_status; }
    // A sentence for the status, empty while idle.
    QString statusMessage() const { return m_statusMessage; }
    const std::optional<Release>& availableRelease() const { return m_release; }
    // Opens the page of the available release; false when there is none or
    // it could not be opened.
    bool openReleasePage() const;
    // Whether a background check should tell the user of the available
    // release: only the first time that version is found. Marks it told.
    bool takeReleaseToAnnounce();

    // The release a signed feed announces. Throws FeedError when the
    // signature does not verify or the feed is malformed.
    static Release verifiedRelease(const QByteArray& feed, const QByteArray& signatureBase64,
                                   const QByteArray& publicKey);
    // Whether dotted version `candidate` is later than `current`.
    static bool isNewer(const QString& candidate, const QString& current);

signals:
    void statusChanged();
    // The automatic-check setting or the last-check date changed.
    void settingsChanged();

private:
    void setStatus(Status status, QString message);

    Configuration m_configuration;
    QByteArray m_publicKey;
    Fetch m_fetch;
    Defaults& m_defaults;
    PageOpener m_opener;
    QString m_unavailableReason;
    Status m_status = Status::idle;
    QString m_statusMessage;
    std::optional<Release> m_release;
};

} // namespace vantle
