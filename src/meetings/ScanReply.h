#pragma once

#include "GranolaMeetingArtifact.h"

#include "model/Card.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

// The scan service's answer: suggested cards and, in the envelope form, the
// meetings themselves and the ids of the meetings it dealt with.
struct ScanReply {
    // One suggested card as the service sends it.
    struct SuggestedCard {
        std::optional<QString> id;
        QString title;
        std::optional<QString> description;
        std::optional<QString> contextSnippet;
        std::optional<QString> topicKey;
        std::optional<QString> sourceId;
        std::optional<QString> sourceMeetingTitle;
        std::optional<double> confidence;
        std::optional<QString> cardType;
    };

    QList<SuggestedCard> cards;
    QList<GranolaMeetingArtifact> meetings;
    QStringList processedMeetingIds;

    // A bare array of cards, else the envelope {"cards", "meetings",
    // "processedMeetingIds"}. Throws GranolaScanServiceError (invalidResponse)
    // when the body fits neither.
    static ScanReply decode(const QByteArray& body);

    // The message of a failure body: the string "error", else the string
    // "message" of an object; the whole text of anything else; nothing for
    // an object without either, or a body that is not UTF-8.
    static std::optional<QString> errorMessage(const QByteArray& body);

    // Board cards for `columnId` in reply order, ids unique within the
    // reply. A card keeps the service's id only when it is a well-formed
    // UUID; any other id is replaced by a new one.
    QList<Card> boardCards(const QString& columnId) const;

    // What goes into the scanned-meeting ledger: the processed ids, else the
    // cards' source meeting ids in card order.
    QStringList ledgerIds() const;
};

} // namespace vantle
