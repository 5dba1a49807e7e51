/*
 * Publishes a file's content as a public page and keeps the page's tokens in one database row per
 * file. share() joins or starts a flight in m_inFlight, runPublication() drives publish() and
 * completes that flight, and publish() chooses createShare() or updateShare() by whether a row
 * exists. Service failures pass through mapShareError(), which may also delete the row. unshare()
 * uses the same mapping but does not touch the flights. The helpers take their own shared pointers
 * to the API and the database, so a running request does not depend on the service object staying
 * alive.
 */
#include "AnonymousShareService.h"

#include "APIError.h"
#include "HttpClientError.h"

#include "model/DatabaseManager.h"
#include "platform/Clock.h"

#include <QPointer>

#include <optional>

namespace vantle {

namespace {

// The service's answers as share errors. A 404 means the stored manage token
// no longer names a share: the row goes (when there was one), so that the
// next publication creates a new page. Everything else passes unchanged.
std::exception_ptr mapShareError(std::exception_ptr error, DatabaseManager& db, const FileSharePath& path,
                                 bool hadShare) {
    try {
        // Rethrown only so that the catch clauses below can sort the error by its type; nothing
        // escapes from here as an exception.
        std::rethrow_exception(error);
    } catch (const APIError& apiError) {
        switch (apiError.kind()) {
        case APIError::Kind::unauthorized:
            return std::make_exception_ptr(ShareError::serverError(401, QStringLiteral("unauthorized")));
        case APIError::Kind::decodingError:
            return std::make_exception_ptr(ShareError::serverError(0, QStringLiteral("decoding")));
        case APIError::Kind::serverError:
            // Only this kind goes on to the second switch, where the HTTP status decides.
            break;
        }
        switch (apiError.status()) {
        case 429:
            return std::make_exception_ptr(ShareError::rateLimited());
        case 413:
            return std::make_exception_ptr(ShareError::tooLarge());
        case 404:
            if (hadShare) {
                try {
                    db.deleteFileShare(path.folderPath, path.relativePath);
                } catch (...) {
                    // The stale row only costs one more 404 next time.
                }
            }
            return std::make_exception_ptr(ShareError::staleManageToken());
        default:
            return std::make_exception_ptr(ShareError::serverError(apiError.status(), apiError.message()));
        }
    } catch (const HttpClientError& networkError) {
        if (networkError.isNotConnected())
            return std::make_exception_ptr(ShareError::offline());
        return error;
    } catch (...) {
        return error;
    }
}

QCoro::Task<ShareResult> createShare(std::shared_ptr<AnonShareAPI> api, std::shared_ptr<DatabaseManager> db,
                                     FileSharePath key, QString content) {
    const AnonShareResponse reply = co_await api->createAnonShare(std::move(content));
    // One clock reading fills both times of the new row, so they start out equal.
    const double now = Clock::now();
    const FileShare share{key.folderPath, key.relativePath, reply.shareToken, reply.manageToken, now, now};
    // co_await is not allowed inside a catch handler, so the write failure is kept here and the
    // request that removes the page runs after the handler has ended.
    std::exception_ptr writeFailure;
    try {
        db->upsertFileShare(share);
        co_return ShareResult{share, true};
    } catch (...) {
        writeFailure = std::current_exception();
    }
    // Without its row the page could never be withdrawn from here: take it
    // down again before reporting the failure. Best effort.
    try {
        co_await api->deleteAnonShare(reply.manageToken);
    } catch (...) {
    }
    std::rethrow_exception(writeFailure);
}

QCoro::Task<ShareResult> updateShare(std::shared_ptr<AnonShareAPI> api, std::shared_ptr<DatabaseManager> db,
                                     FileShare existing, QString content) {
    const AnonShareResponse reply = co_await api->updateAnonShare(std::move(content), existing.manageToken);
    // The tokens come from the reply, while the path and sharedAt carry over from the old row, so
    // an update keeps the time of the first publication.
    const FileShare share{existing.folderPath, existing.relativePath, reply.shareToken,
                          reply.manageToken,   existing.sharedAt,     Clock::now()};
    db->upsertFileShare(share);
    co_return ShareResult{share, false};
}

// One publication: create or update by the stored row; failures mapped.
QCoro::Task<ShareResult> publish(std::shared_ptr<AnonShareAPI> api, std::shared_ptr<DatabaseManager> db,
                                 FileSharePath key, QString content) {
    // Read outside the try, so a failed read goes to the caller as it is. The row found here
    // decides both the kind of request and whether a 404 may delete a row.
    const std::optional<FileShare> existing = db->fetchFileShare(key.folderPath, key.relativePath);
    std::exception_ptr failure;
    try {
        if (existing)
            co_return co_await updateShare(api, db, *existing, std::move(content));
        co_return co_await createShare(api, db, key, std::move(content));
    } catch (...) {
        failure = std::current_exception();
    }
    std::rethrow_exception(mapShareError(failure, *db, key, existing.has_value()));
}

} // namespace

AnonymousShareService::AnonymousShareService(std::shared_ptr<AnonShareAPI> api,
                                             std::shared_ptr<DatabaseManager> db, QString publicBaseURL,
                                             QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_db(std::move(db)), m_publicBaseURL(std::move(publicBaseURL)) {
}

QCoro::Task<ShareResult> AnonymousShareService::share(QString content, QString folderPath,
                                                      QString relativePath) {
    const FileSharePath key{std::move(folderPath), std::move(relativePath)};
    // value() gives a null pointer for a path that has no flight.
    std::shared_ptr<Flight> flight = m_inFlight.value(key);
    if (!flight) {
        // Registered before the publication first suspends, so a second call
        // made meanwhile finds it.
        flight = std::make_shared<Flight>();
        m_inFlight.insert(key, flight);
        // The task is not awaited: a QCoro task starts at once and runs on after its Task object
        // is gone. Its outcome reaches this caller and any joined ones only through the flight.
        runPublication(key, std::move(content), flight);
    }
    auto finished = flight->wait();
    // After this wait only the local flight is read, no member, and the local pointer keeps the
    // result alive although the map entry is already removed.
    co_await finished;
    co_return flight->result();
}

// Catches every failure of the publication and hands it to the flight, since nobody awaits this
// task and an exception left in it would reach no caller.
QCoro::Task<void> AnonymousShareService::runPublication(FileSharePath key, QString content,
                                                        std::shared_ptr<Flight> flight) {
    // Becomes null when the service is destroyed during the request; m_inFlight must not be
    // touched then, but the flight is still completed.
    const QPointer<AnonymousShareService> self(this);
    std::optional<ShareResult> result;
    std::exception_ptr failure;
    try {
        result = co_await publish(m_api, m_db, key, std::move(content));
    } catch (...) {
        failure = std::current_exception();
    }
    // The entry goes before the flight completes, so a caller woken by the result finds
    // isPublishing() false and can start a new publication of the same file.
    if (self && self->m_inFlight.value(key) == flight)
        self->m_inFlight.remove(key);
    if (failure)
        flight->fail(failure);
    else
        flight->succeed(std::move(*result));
}

QCoro::Task<void> AnonymousShareService::unshare(QString folderPath, QString relativePath) {
    // Copied because the service may be destroyed during the request; nothing after the co_await
    // uses a member.
    const std::shared_ptr<AnonShareAPI> api = m_api;
    const std::shared_ptr<DatabaseManager> db = m_db;
    const FileSharePath key{std::move(folderPath), std::move(relativePath)};
    const std::optional<FileShare> existing = db->fetchFileShare(key.folderPath, key.relativePath);
    if (!existing)
        throw ShareError::notShared();
    std::exception_ptr failure;
    try {
        co_await api->deleteAnonShare(existing->manageToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(mapShareError(failure, *db, key, true));
    // Reached only when the service has deleted the page. After a failure other than 404 the row
    // stays, so its manage token is there for another try.
    db->deleteFileShare(key.folderPath, key.relativePath);
}

QUrl AnonymousShareService::shareURL(const FileShare& share) const {
    if (m_publicBaseURL.isEmpty())
        return {};
    return share.shareURL(QUrl(m_publicBaseURL));
}

} // namespace vantle
