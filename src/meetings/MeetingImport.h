#pragma once

#include "GranolaMeetingArtifact.h"
#include "GranolaScanService.h"

#include "model/Card.h"
#include "model/FileEntry.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace vantle {

class MeetingTransportError;

// What the import needs of the board, handed over by its caller (the board
// store), so the import itself knows nothing of the store. All are called on
// the GUI thread.
struct GranolaImportDependencies {
    std::function<bool()> isConnected;
    std::function<std::optional<QString>()> inboxColumnId;
    // True only when the card was stored as a new card of the board.
    std::function<bool(const Card&)> addCard;
    std::function<QCoro::Task<GranolaScanResult>(int days, QString columnId)> scan;
    // Writes the meeting's transcript file; throws on failure.
    std::function<FileEntry(const GranolaMeetingArtifact&)> writeMeeting;
    // Links the file to the card as its source; throws on failure.
    std::function<void(const QString& fileId, const QString& cardId)> linkFile;
};

// The one result of an import.
struct GranolaImportOutcome {
    enum class Kind { imported, failed, nothingNew, notConnected };

    Kind kind = Kind::nothingNew;
    int count = 0;   // imported: the cards added, at least 1
    QString message; // failed: the text for the user

    static GranolaImportOutcome imported(int count) { return {Kind::imported, count, {}}; }
    static GranolaImportOutcome failed(const QString& message) { return {Kind::failed, 0, message}; }
    static GranolaImportOutcome nothingNew() { return {Kind::nothingNew, 0, {}}; }
    static GranolaImportOutcome notConnected() { return {Kind::notConnected, 0, {}}; }

    friend bool operator==(const GranolaImportOutcome&, const GranolaImportOutcome&) = default;
};

// Suggested cards below this confidence are not offered to the board.
inline constexpr double kGranolaConfidenceThreshold = 70.0;

// One scan of the recent meetings turned into board changes: the transcript
// files of every meeting returned, the confident enough cards added to the
// Inbox, each linked to its meeting's file. A failed file write or link is
// printed ("[granola-scan] …") and skipped. Never throws.
QCoro::Task<GranolaImportOutcome> importGranolaMeetings(int days, GranolaImportDependencies dependencies);

// The user's text for a scan that got no answer; names the hosted service's
// host whichever request failed.
QString scanNetworkErrorMessage(const MeetingTransportError& error);

} // namespace vantle
