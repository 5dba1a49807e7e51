/*
 * Holds one queued change as a plain aggregate and converts it to and from JSON. Both directions
 * use the same key names, with the three optional fields handled through separate helpers. Since
 * fromJson fills the aggregate by position, the order of the fields is part of the contract.
 */
#pragma once

#include "JsonCoding.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantle {

// One row of the outgoing sync queue, table `sync_queue`.
struct SyncEventRecord {
    QString id;
    QString tableName; // table of the changed row, e.g. "cards"
    // Identifies the changed row within tableName, whereas id identifies the queue entry itself.
    QString rowId;
    QString operation; // kind of change, e.g. "insert"
    // Carried as text; neither conversion here parses it or looks at `encrypted` to interpret it.
    std::optional<QString> payload;
    bool encrypted = false;
    double timestamp = 0;
    double createdAt = 0;
    std::optional<double> syncedAt; // set once the row has been sent
    qint64 attemptCount = 0;
    std::optional<QString> lastError;

    QJsonObject toJson() const {
        using namespace Qt::StringLiterals;
        QJsonObject object{{"id", id},
                           {"tableName", tableName},
                           {"rowId", rowId},
                           {"operation", operation},
                           {"encrypted", encrypted},
                           {"timestamp", timestamp},
                           {"createdAt", createdAt},
                           {"attemptCount", attemptCount}};
        // Optionals are added after the initializer list because a std::optional does not convert
        // to a QJsonValue directly.
        insertOptional(object, "payload"_L1, payload);
        insertOptional(object, "syncedAt"_L1, syncedAt);
        insertOptional(object, "lastError"_L1, lastError);
        return object;
    }

    // Throws DecodeError.
    static SyncEventRecord fromJson(const QJsonObject& object) {
        using namespace Qt::StringLiterals;
        const JsonReader in(object, "SyncEventRecord");
        // Values must follow the declaration order of the fields. Swapping two strings, such as
        // tableName and rowId, would still compile and silently exchange their contents.
        return SyncEventRecord{in.string("id"_L1),
                               in.string("tableName"_L1),
                               in.string("rowId"_L1),
                               in.string("operation"_L1),
                               in.optionalString("payload"_L1),
                               in.boolean("encrypted"_L1),
                               in.number("timestamp"_L1),
                               in.number("createdAt"_L1),
                               in.optionalNumber("syncedAt"_L1),
                               in.integer("attemptCount"_L1),
                               in.optionalString("lastError"_L1)};
    }
};

} // namespace vantle
