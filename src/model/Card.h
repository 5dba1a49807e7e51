#pragma once

#include "BoardEnums.h"
#include "CardAttachment.h"
#include "Tag.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vantle {

// One card of the board. A card is identified by its id alone: two cards with
// the same id are equal whatever their other fields hold.
struct Card {
    // The keys of the coded form; the text value of each is the key.
    enum class CodingKeys {
        id, columnId, title, description, context, contextSnippet, position, source, sourceId,
        sourceMeetingTitle, topicKey, tags, priority, dueDate, cardType, confidence, attachments, isDone,
        createdAt,
    };

    QString id;
    QString columnId;
    QString title;
    std::optional<QString> description;
    std::optional<QString> context;
    std::optional<QString> contextSnippet; // excerpt of the meeting that produced the card
    qint64 position = 0;                   // 0-based within the column
    std::optional<CardSource> source;
    std::optional<QString> sourceId;
    std::optional<QString> sourceMeetingTitle;
    std::optional<QString> topicKey;
    QList<Tag> tags; // in the card's own order
    std::optional<Priority> priority;
    std::optional<QString> dueDate; // "yyyy-MM-dd"
    std::optional<CardType> cardType;
    std::optional<double> confidence;
    QList<CardAttachment> attachments;
    bool isDone = false;
    double createdAt = 0;

    // View state of the board screens: never stored, coded or compared.
    bool isNudge = false;
    bool isDismissing = false;
    bool isNew = false;

    QJsonObject toJson() const;
    // Throws DecodeError. The view-state fields come back false.
    static Card fromJson(const QJsonObject& object);

    friend bool operator==(const Card& a, const Card& b) { return a.id == b.id; }
};

inline size_t qHash(const Card& card, size_t seed = 0) noexcept { return qHash(card.id, seed); }

template <>
struct EnumText<Card::CodingKeys> {
    using K = Card::CodingKeys;
    static constexpr std::array<std::pair<K, const char*>, 19> entries{{
        {K::id, "id"},
        {K::columnId, "columnId"},
        {K::title, "title"},
        {K::description, "description"},
        {K::context, "context"},
        {K::contextSnippet, "contextSnippet"},
        {K::position, "position"},
        {K::source, "source"},
        {K::sourceId, "sourceId"},
        {K::sourceMeetingTitle, "sourceMeetingTitle"},
        {K::topicKey, "topicKey"},
        {K::tags, "tags"},
        {K::priority, "priority"},
        {K::dueDate, "dueDate"},
        {K::cardType, "cardType"},
        {K::confidence, "confidence"},
        {K::attachments, "attachments"},
        {K::isDone, "isDone"},
        {K::createdAt, "createdAt"},
    }};
};

} // namespace vantle

template <>
struct std::hash<vantle::Card> {
    size_t operator()(const vantle::Card& card) const noexcept { return vantle::qHash(card); }
};
