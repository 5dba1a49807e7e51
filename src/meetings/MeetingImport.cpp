/*
 * Imports the meetings of one scan: checks the connection and the inbox, scans, writes a file for
 * each meeting, then adds the suggested cards and links them to those files. Files are written
 * before cards are added because linking looks them up in two maps filled on the way, by meeting
 * id and by lower-case title. A failed scan ends the import with an outcome, while a failed write
 * or link is logged and the rest goes on. The outside work goes through the passed-in
 * dependencies.
 */
#include "MeetingImport.h"

#include "GranolaAuthError.h"
#include "GranolaScanServiceError.h"
#include "MeetingTransportError.h"

#include "platform/Log.h"
#include "platform/ServiceConfig.h"

#include <QHash>
#include <QStringList>
#include <QUrl>

#include <exception>

namespace vantle {

namespace {
const QString kArrow = QStringLiteral(" \u2192 ");

void log(const QString& line) { Log::info(QStringLiteral("[granola-scan] ") + line); }

QString describe(const std::exception& error) { return QString::fromUtf8(error.what()); }

// ["a", "b"], keys in ascending order.
QString keyList(const QHash<QString, FileEntry>& files) {
    // QHash has no fixed order, so sorting keeps the log lines comparable between runs.
    QStringList keys = files.keys();
    keys.sort();
    for (QString& key : keys)
        key = QLatin1Char('"') + key + QLatin1Char('"');
    return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Rethrows the stored exception to recover its type, so `failure` must not be null. The handlers
// run from specific to general: std::exception placed first would also take every listed type
// derived from it, and the tailored texts would be lost.
GranolaImportOutcome outcomeOfScanFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const GranolaAuthError& error) {
        if (error.kind() == GranolaAuthError::Kind::notConnected)
            return GranolaImportOutcome::notConnected();
        return GranolaImportOutcome::failed(error.description());
    } catch (const MeetingTransportError& error) {
        return GranolaImportOutcome::failed(scanNetworkErrorMessage(error));
    } catch (const GranolaScanServiceError& error) {
        return GranolaImportOutcome::failed(error.description());
    } catch (const std::exception& error) {
        return GranolaImportOutcome::failed(QStringLiteral("Scan failed: ") + describe(error));
    } catch (...) {
        return GranolaImportOutcome::failed(QStringLiteral("Scan failed: unknown error"));
    }
}

bool confidentEnough(const Card& card) {
    // A confidence that is not a number fails the comparison and is dropped.
    return !card.confidence || *card.confidence >= kGranolaConfidenceThreshold;
}
} // namespace

// The switch has no default, so a compiler can warn when a new kind is not handled; `other` breaks
// out to the general text at the end.
QString scanNetworkErrorMessage(const MeetingTransportError& error) {
    switch (error.kind()) {
    case MeetingTransportError::Kind::notConnectedToInternet:
        return QStringLiteral("You're offline. Check your connection and try again.");
    case MeetingTransportError::Kind::cannotConnectToHost:
    case MeetingTransportError::Kind::cannotFindHost:
        // Shows only the host of the configured address, without scheme, port or path.
        return QStringLiteral("Can't reach ") + QUrl(ServiceConfig::serviceUrl()).host() +
               QStringLiteral(". The scan service may be down.");
    case MeetingTransportError::Kind::timedOut:
        return QStringLiteral("Scan timed out. Try again in a moment.");
    case MeetingTransportError::Kind::connectionLost:
        return QStringLiteral("Network connection dropped during scan. Try again.");
    case MeetingTransportError::Kind::other:
        break;
    }
    return QStringLiteral("Network error: ") + error.description();
}

QCoro::Task<GranolaImportOutcome> importGranolaMeetings(int days, GranolaImportDependencies dependencies) {
    // The dependencies are taken by value, so the coroutine owns its callbacks across the wait for
    // the scan; `deps` is only a read-only name for them.
    const GranolaImportDependencies& deps = dependencies;
    if (!deps.isConnected())
        co_return GranolaImportOutcome::notConnected();
    // Checked before scanning because the scan needs the column id for the cards it builds.
    const std::optional<QString> inboxId = deps.inboxColumnId();
    if (!inboxId)
        co_return GranolaImportOutcome::failed(QStringLiteral("No inbox column. Create one in the board first."));

    GranolaScanResult scanned;
    std::exception_ptr failure;
    try {
        // Named, not a temporary of the co_await expression: GCC 12 destroys
        // such temporaries twice.
        QCoro::Task<GranolaScanResult> scanning = deps.scan(days, *inboxId);
        scanned = co_await std::move(scanning);
    } catch (...) {
        failure = std::current_exception();
    }
    // From here on the scan has succeeded, and `scanned` holds its result.
    if (failure)
        co_return outcomeOfScanFailure(failure);

    // These are the counts before filtering, so the number of cards here can be higher than the
    // number imported.
    log(QStringLiteral("received meetings=%1 cards=%2").arg(scanned.meetings.size()).arg(scanned.cards.size()));

    QHash<QString, FileEntry> fileByMeetingId;
    QHash<QString, FileEntry> fileByTitleLower;
    for (const GranolaMeetingArtifact& meeting : std::as_const(scanned.meetings)) {
        const QString described = QStringLiteral(" id=") + meeting.meetingId + QStringLiteral(" title=") + meeting.title;
        // The try block sits inside the loop, so one meeting that cannot be written costs only its
        // own file. It gets no map entry, and its cards are still added below.
        try {
            const FileEntry entry = deps.writeMeeting(meeting);
            // insert() replaces an earlier entry with the same key: of two meetings titled
            // "Standup", the title map keeps the file written last, while the id map keeps both if
            // their ids differ.
            fileByMeetingId.insert(meeting.meetingId, entry);
            fileByTitleLower.insert(meeting.title.toLower(), entry);
            log(QStringLiteral("wrote meeting") + described + kArrow + QStringLiteral("fileEntry=") + entry.id);
        } catch (const std::exception& error) {
            log(QStringLiteral("writeMeeting FAILED") + described + QStringLiteral(": ") + describe(error));
        }
    }
    log(QStringLiteral("fileByMeetingId keys=") + keyList(fileByMeetingId));
    log(QStringLiteral("fileByTitleLower keys=") + keyList(fileByTitleLower));

    int count = 0;
    for (const Card& card : std::as_const(scanned.cards)) {
        // The confidence test comes first, so a card below the threshold never reaches addCard. A
        // card without a confidence passes, and one that addCard turns down is neither counted nor
        // linked.
        if (!confidentEnough(card) || !deps.addCard(card))
            continue;
        // Counted before linking, so a card without a file, or with a failed link, still counts as
        // imported.
        ++count;

        const QString sourceId = card.sourceId.value_or(QString());
        const QString meetingTitle = card.sourceMeetingTitle.value_or(QString());
        std::optional<FileEntry> file;
        QString branch = QStringLiteral("none");
        // The meeting id is tried first and the title is the fallback: a card with an unknown id
        // but the title "Weekly Sync" finds the file of "weekly sync". Empty values are skipped,
        // since a meeting with an empty title would otherwise match every card that has none.
        if (!sourceId.isEmpty() && fileByMeetingId.contains(sourceId)) {
            file = fileByMeetingId.value(sourceId);
            branch = QStringLiteral("sourceId");
        } else if (!meetingTitle.isEmpty() && fileByTitleLower.contains(meetingTitle.toLower())) {
            file = fileByTitleLower.value(meetingTitle.toLower());
            branch = QStringLiteral("title");
        }
        log(QStringLiteral("card '") + card.title + QStringLiteral("' sid='") + sourceId + QStringLiteral("' title='") +
            meetingTitle + QLatin1Char('\'') + kArrow + QStringLiteral("branch=") + branch);
        // Without a matching file the card stays on the board unlinked.
        if (!file)
            continue;

        try {
            deps.linkFile(file->id, card.id);
            log(QStringLiteral("linked file=") + file->id + kArrow + QStringLiteral("card=") + card.id);
        } catch (const std::exception& error) {
            log(QStringLiteral("linkFileToCard FAILED file=") + file->id + QStringLiteral(" card=") + card.id +
                QStringLiteral(": ") + describe(error));
        }
    }
    // Zero covers an empty scan as well as one whose cards were all filtered out or turned down;
    // meeting files may have been written even so.
    co_return count > 0 ? GranolaImportOutcome::imported(count) : GranolaImportOutcome::nothingNew();
}

} // namespace vantle
