/*
 * Turns the body of a scan answer into typed values, and those into board cards and ledger ids.
 * Decoding parses the JSON once, then tries the value as a bare card array and after that as an
 * envelope. The helpers report a misfit by throwing ShapeMismatch, which decode catches, so
 * callers see only the service error. The board cards and ledger ids are computed from the decoded
 * reply without changing it, while reading a failure message works on the raw body and needs no
 * decoded reply.
 */
#include "ScanReply.h"

#include "GranolaScanServiceError.h"
#include "JsonBody.h"

#include "model/DecodeError.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

namespace vantle {

namespace {
// A value of a shape that does not fit; caught and turned into
// invalidResponse.
struct ShapeMismatch {};

// Treats a missing member and an explicit null alike.
std::optional<QJsonValue> optionalMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

QString requiredString(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        throw ShapeMismatch{};
    return value.toString();
}

// A present value of another type throws instead of counting as absent, so one wrong optional
// field rejects the whole reply.
std::optional<QString> optionalString(const QJsonObject& object, const char* key) {
    const auto value = optionalMember(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        throw ShapeMismatch{};
    return value->toString();
}

// A missing member arrives here as an undefined value and throws too, which is what makes "cards"
// mandatory in an envelope.
QJsonArray requiredArray(const QJsonValue& value) {
    if (!value.isArray())
        throw ShapeMismatch{};
    return value.toArray();
}

QJsonObject requiredObject(const QJsonValue& value) {
    if (!value.isObject())
        throw ShapeMismatch{};
    return value.toObject();
}

// An internet date and time ("2025-03-04T23:30:00Z", a fraction of a
// second and a "+hh:mm" offset allowed); nothing for any other form.
std::optional<double> internetDateTime(const QString& text) {
    // Groups 1 to 6 are the date and time, 7 the fraction with its point, 9 to 11 the sign, hours
    // and minutes of an offset. After "Z" groups 9 to 11 stay unset.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    // The pattern checks only digits; this refuses values such as month 13 or second 60.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    double seconds = double(QDateTime(date, time, Qt::UTC).toSecsSinceEpoch());
    // The captured ".25" is read as "0.25".
    if (match.hasCaptured(7))
        seconds += match.captured(7).prepend(QLatin1Char('0')).toDouble();
    if (match.hasCaptured(9)) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const double offset = hours * 3600.0 + minutes * 60.0;
        // A clock at "+02:00" runs ahead of UTC, so its offset is subtracted:
        // 2025-03-05T01:30:00+02:00 is 2025-03-04T23:30:00Z.
        seconds += match.captured(9) == QLatin1String("+") ? -offset : offset;
    }
    return seconds;
}

// Only the title is required; every other member may be absent or null.
ScanReply::SuggestedCard suggestedCard(const QJsonValue& value) {
    const QJsonObject object = requiredObject(value);
    ScanReply::SuggestedCard card;
    card.id = optionalString(object, "id");
    card.title = requiredString(object, "title");
    card.description = optionalString(object, "description");
    card.contextSnippet = optionalString(object, "contextSnippet");
    card.topicKey = optionalString(object, "topicKey");
    card.sourceId = optionalString(object, "sourceId");
    card.sourceMeetingTitle = optionalString(object, "sourceMeetingTitle");
    if (const auto confidence = optionalMember(object, "confidence")) {
        // The confidence must be a JSON number; a string such as "80" is a misfit.
        if (!confidence->isDouble())
            throw ShapeMismatch{};
        card.confidence = confidence->toDouble();
    }
    card.cardType = optionalString(object, "cardType");
    return card;
}

GranolaMeetingArtifact meeting(const QJsonValue& value) {
    const QJsonObject object = requiredObject(value);
    GranolaMeetingArtifact meeting;
    meeting.meetingId = requiredString(object, "meeting_id");
    meeting.title = requiredString(object, "title");
    // A string that is no readable date falls back to the current time, but a missing captured_at
    // still rejects the reply.
    meeting.capturedAt = internetDateTime(requiredString(object, "captured_at")).value_or(Clock::now());
    meeting.transcript = requiredString(object, "transcript");
    meeting.summary = requiredString(object, "summary");
    return meeting;
}

QList<ScanReply::SuggestedCard> suggestedCards(const QJsonValue& value) {
    QList<ScanReply::SuggestedCard> cards;
    for (const QJsonValue& item : requiredArray(value))
        cards.append(suggestedCard(item));
    return cards;
}

// Absent or null "meetings" and "processedMeetingIds" leave their lists empty; a single misfit
// inside either fails the whole envelope.
ScanReply envelope(const QJsonValue& value) {
    const QJsonObject object = requiredObject(value);
    ScanReply reply;
    reply.cards = suggestedCards(object.value(QStringLiteral("cards")));
    if (const auto meetings = optionalMember(object, "meetings")) {
        for (const QJsonValue& item : requiredArray(*meetings))
            reply.meetings.append(meeting(item));
    }
    if (const auto processed = optionalMember(object, "processedMeetingIds")) {
        for (const QJsonValue& item : requiredArray(*processed)) {
            if (!item.isString())
                throw ShapeMismatch{};
            reply.processedMeetingIds.append(item.toString());
        }
    }
    return reply;
}

bool isWellFormedUuid(const QString& id) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return pattern.match(id).hasMatch();
}
} // namespace

ScanReply ScanReply::decode(const QByteArray& body) {
    QJsonValue value;
    try {
        value = parseJsonBody(body);
    } catch (const DecodeError&) {
        throw GranolaScanServiceError::invalidResponse();
    }
    try {
        // Built inside the try block, so cards read before a misfit are dropped with it. An array
        // holding a bad card also goes on to the envelope attempt, which refuses it for not being
        // an object.
        ScanReply reply;
        reply.cards = suggestedCards(value);
        return reply;
    } catch (const ShapeMismatch&) {
    }
    try {
        return envelope(value);
    } catch (const ShapeMismatch&) {
        throw GranolaScanServiceError::invalidResponse();
    }
}

std::optional<QString> ScanReply::errorMessage(const QByteArray& body) {
    try {
        const QJsonValue value = parseJsonBody(body);
        if (value.isObject()) {
            // An "error" that is not a string, such as a nested object, is passed over in favour
            // of "message".
            for (const char* key : {"error", "message"}) {
                const QJsonValue message = value.toObject().value(QLatin1String(key));
                if (message.isString())
                    return message.toString();
            }
            return std::nullopt;
        }
    } catch (const DecodeError&) {
    }
    // Reached by a body that is not JSON and by JSON that is not an object, such as an array.
    return text::strictUtf8(body);
}

QList<Card> ScanReply::boardCards(const QString& columnId) const {
    QList<Card> result;
    QSet<QString> usedIds;
    // Taken once, so all cards of a reply share one creation time.
    const double now = Clock::now();
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const SuggestedCard& suggested = cards[i];
        Card card;
        card.id = suggested.id && isWellFormedUuid(*suggested.id) ? *suggested.id : newUuidString();
        // When an id repeats, the first card keeps it and the later one gets a new one.
        if (usedIds.contains(card.id))
            card.id = newUuidString();
        usedIds.insert(card.id);
        card.columnId = columnId;
        card.title = suggested.title;
        card.description = suggested.description;
        card.contextSnippet = suggested.contextSnippet;
        // Counts from 0 within this reply; cards already in the column are not considered.
        card.position = i;
        card.source = CardSource::granola;
        card.sourceId = suggested.sourceId;
        card.sourceMeetingTitle = suggested.sourceMeetingTitle;
        card.topicKey = suggested.topicKey;
        // Only the exact text "decision" makes a decision; a missing or different type becomes a
        // task.
        card.cardType = suggested.cardType == QLatin1String("decision") ? CardType::decision : CardType::task;
        card.confidence = suggested.confidence;
        card.createdAt = now;
        card.isNew = true;
        result.append(card);
    }
    return result;
}

QStringList ScanReply::ledgerIds() const {
    if (!processedMeetingIds.isEmpty())
        return processedMeetingIds;
    // Cards without a source id add nothing, and two cards from one meeting list its id twice.
    QStringList ids;
    for (const SuggestedCard& card : cards) {
        if (card.sourceId)
            ids.append(*card.sourceId);
    }
    return ids;
}

} // namespace vantle
