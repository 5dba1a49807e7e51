/*
 * Keeps the ledger as one JSON array under a single defaults key. Nothing is cached: each call
 * loads the whole list, and recording writes it back whole. Times are seconds since 1970 in memory
 * and are converted only while loading and saving, so a stored 0 loads as 978307200.
 */
#include "ScannedMeetingLedger.h"

#include "platform/Clock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace vantle {

namespace {
// The stored form counts seconds from 2001-01-01 00:00:00 UTC.
constexpr double kSecondsFrom1970To2001 = 978307200.0;
constexpr int kKeptDays = 30;

// The moment `days` calendar days before `now`, in the local time zone.
double calendarDaysBefore(double now, int days) {
    const qint64 nowMs = qint64(std::floor(now * 1000.0));
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime);
    // Calendar days can differ from 24 hours when the clocks change, so the distance is measured
    // in local time. Applying only the difference keeps the part of `now` below a millisecond.
    return now + double(local.addDays(-days).toMSecsSinceEpoch() - nowMs) / 1000.0;
}
} // namespace

QList<ScannedMeetingLedger::ScannedEntry> ScannedMeetingLedger::loadScannedEntries() const {
    const std::optional<QByteArray> data = m_defaults.data(defaultsKey());
    if (!data)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<ScannedEntry> entries;
    for (const QJsonValue& value : document.array()) {
        const QJsonValue id = value.toObject().value(QStringLiteral("meetingId"));
        const QJsonValue at = value.toObject().value(QStringLiteral("scannedAt"));
        // One misfit entry makes the whole list count as unreadable.
        if (!id.isString() || !at.isDouble())
            return {};
        entries.append({id.toString(), at.toDouble() + kSecondsFrom1970To2001});
    }
    return entries;
}

QStringList ScannedMeetingLedger::scannedMeetingIds() const {
    QStringList ids;
    for (const ScannedEntry& entry : loadScannedEntries())
        ids.append(entry.meetingId);
    return ids;
}

void ScannedMeetingLedger::recordScannedMeetings(const QStringList& meetingIds) {
    if (meetingIds.isEmpty())
        return;
    QList<ScannedEntry> entries = loadScannedEntries();
    // Old entries of these ids go first, so appending them with the current time keeps the list
    // oldest first.
    entries.removeIf([&](const ScannedEntry& entry) { return meetingIds.contains(entry.meetingId); });
    const double now = Clock::now();
    for (const QString& id : meetingIds)
        entries.append({id, now});
    saveScannedEntries(entries);
}

void ScannedMeetingLedger::saveScannedEntries(const QList<ScannedEntry>& entries) {
    const double cutoff = calendarDaysBefore(Clock::now(), kKeptDays);
    QJsonArray kept;
    for (const ScannedEntry& entry : entries) {
        // An entry exactly at the cutoff is dropped.
        if (entry.scannedAt > cutoff)
            kept.append(QJsonObject{{QStringLiteral("meetingId"), entry.meetingId},
                                    {QStringLiteral("scannedAt"), entry.scannedAt - kSecondsFrom1970To2001}});
    }
    m_defaults.setData(defaultsKey(), QJsonDocument(kept).toJson(QJsonDocument::Compact));
}

} // namespace vantle
