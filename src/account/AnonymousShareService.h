#pragma once

#include "AnonShareAPI.h"
#include "ShareError.h"
#include "ShareResult.h"

#include "model/FileShare.h"
#include "platform/SharedFlight.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace vantle {

class DatabaseManager;

// Publishes one markdown file as a public page of the hosted service, with
// no sign-in, and withdraws it again. A file's share is remembered as its
// `file_shares` row: the first publication creates the page and stores its
// tokens, later ones update the same page with the stored manage token, and
// unsharing deletes page and row. Failures of the service come out as
// ShareError; database and other network errors pass through unchanged.
// Lives on the GUI thread; the board store learns of changed rows from its
// database observation.
class AnonymousShareService : public QObject {
    Q_OBJECT
public:
    // `publicBaseURL` is the hosted service's address that the public links
    // start with (no trailing "/").
    AnonymousShareService(std::shared_ptr<AnonShareAPI> api, std::shared_ptr<DatabaseManager> db,
                          QString publicBaseURL, QObject* parent = nullptr);

    AnonShareAPI& api() const { return *m_api; }
    DatabaseManager& db() const { return *m_db; }

    // Publishes `content` as the file's page: creates it when the file has no
    // share row, else updates it. While a publication of the same file runs,
    // a second call makes no request of its own (its content is not sent):
    // it gets the running one's result or error.
    QCoro::Task<ShareResult> share(QString content, QString folderPath, QString relativePath);

    // Deletes the file's page and its row. Throws ShareError::notShared,
    // without a request, when the file has no row.
    QCoro::Task<void> unshare(QString folderPath, QString relativePath);

    // Whether a publication of the file is running now.
    bool isPublishing(const FileSharePath& path) const { return m_inFlight.contains(path); }

    // The share's public link: the public base address, "/n/" and the share
    // token. Empty when the address is not configured.
    QUrl shareURL(const FileShare& share) const;

private:
    using Flight = SharedFlight<ShareResult>;

    QCoro::Task<void> runPublication(FileSharePath key, QString content, std::shared_ptr<Flight> flight);

    std::shared_ptr<AnonShareAPI> m_api;
    std::shared_ptr<DatabaseManager> m_db;
    QString m_publicBaseURL;
    QHash<FileSharePath, std::shared_ptr<Flight>> m_inFlight;
};

} // namespace vantle
