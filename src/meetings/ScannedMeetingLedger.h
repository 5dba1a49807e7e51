#pragma once

#include "platform/Defaults.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vantle {

// The meetings the scan service has dealt with, and when, so the next scan
// can tell it to pass over them. Kept in the defaults; entries older than 30
// calendar days are dropped whenever the ledger is saved.
class ScannedMeetingLedger {
public:
    struct ScannedEntry {
        QString meetingId;
        double scannedAt = 0; // seconds since 1970

        friend bool operator==(const ScannedEntry&, const ScannedEntry&) = default;
    };

    explicit ScannedMeetingLedger(Defaults& defaults = Defaults::standard()) : m_defaults(defaults) {}

    static QString defaultsKey() { return QStringLiteral("granolaScannedMeetingIds"); }

    // Stored order, oldest first; an absent or unreadable value is empty.
    QList<ScannedEntry> loadScannedEntries() const;
    // Every loaded id, in stored order, without pruning.
    QStringList scannedMeetingIds() const;
    // Moves the given ids to the end with the current time (an id named
    // twice gets two entries). An empty list touches nothing.
    void recordScannedMeetings(const QStringList& meetingIds);
    // Drops entries of 30 days or more and stores the rest.
    void saveScannedEntries(const QList<ScannedEntry>& entries);

private:
    Defaults& m_defaults;
};

} // namespace vantle
