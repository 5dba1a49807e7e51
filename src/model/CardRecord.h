#pragma once

#include "Card.h"

#include "db/Connection.h"
#include "db/Row.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantle {

// A row of table `cards`, field for column. Enumerations stay texts here so
// an unknown stored value never fails a read; toCard() drops what it does not
// know. The card's tags live in card_tags, not in the row.
struct CardRecord {
    QString id;
    QString columnId;
    QString title;
    std::optional<QString> description;
    std::optional<QString> context;
    std::optional<QString> contextSnippet;
    qint64 position = 0;
    std::optional<QString> source;
    std::optional<QString> sourceId;
    std::optional<QString> sourceMeetingTitle;
    std::optional<QString> topicKey;
    QString legacyTagsJson = QStringLiteral("[]"); // column tagsJson; read only by the tag import
    std::optional<QString> priority;
    std::optional<QString> dueDate;
    std::optional<QString> cardType;
    std::optional<double> confidence;
    QString attachmentsJson = QStringLiteral("[]");
    bool isDone = false;
    double createdAt = 0;
    double updatedAt = 0; // set by the writer to the time of the write

    CardRecord() = default;
    // updatedAt is 0 and tagsJson "[]"; the view-state flags are dropped.
    explicit CardRecord(const Card& card);

    // Throws DecodeError for a required column that is NULL, missing or not
    // convertible. A NULL tagsJson or attachmentsJson reads as "[]".
    static CardRecord fromRow(const db::Row& row);
    // Never fails: unknown enumeration texts and unreadable attachments read
    // as nothing.
    Card toCard(const QList<Tag>& tags) const&;
    Card toCard(const QList<Tag>& tags) &&;

    // Throws db::SqlError (a taken id fails with the constraint error).
    void insert(db::Connection& conn) const;
    // Writes every field into the row with this id; throws db::RecordNotFound
    // when there is none.
    void update(db::Connection& conn) const;
};

} // namespace vantle
