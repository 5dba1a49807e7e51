#pragma once

#include "WireTimestamp.h"
#include "model/Card.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantle {

// A card in the sync wire format: 27 snake-case keys, several of them with
// fixed values the board has no field for.
struct CardWire {
    QString id;
    std::optional<QString> userId;
    QString columnId;
    QString title;
    QString description;
    std::optional<QString> context;
    std::optional<QString> dueDate;
    std::optional<QString> linkedUrl;
    QString cardType;
    QString source;
    QString checkInMode;
    std::optional<qint64> confidence;
    qint64 position = 0;
    QString tagsJson;
    QString activityJson;
    bool isNew = false;
    bool isNudge = false;
    bool isComplete = false;
    std::optional<WireTimestamp> createdAt;
    std::optional<WireTimestamp> updatedAt;
    std::optional<QString> slackThreadId;
    qint64 slackUnreadCount = 0;
    std::optional<QString> priority;
    std::optional<QString> topicKey;
    std::optional<QString> contextSnippet;
    std::optional<QString> sourceId;
    std::optional<QString> sourceMeetingTitle;

    // The wire form of `card`, stamped with `updatedAt`. Reads the view
    // flags isNew and isNudge as they stand; leaves out the attachments.
    static CardWire fromCard(const Card& card, double updatedAt);

    // Throws WireJsonWriter::InvalidValue for a time that is not finite.
    QByteArray toJson() const;
    // Reads the snake-case keys; throws DecodeError when a required key is
    // missing or of the wrong kind. Unknown keys are ignored.
    static CardWire fromJson(const QJsonObject& object);

    friend bool operator==(const CardWire&, const CardWire&) = default;
};

} // namespace vantle
