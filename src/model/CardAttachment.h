#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

namespace vantle {

// One file attached to a card, inside the card's attachments folder.
struct CardAttachment {
    QString filename;
    double createdAt = 0;

    QJsonObject toJson() const;
    // Throws DecodeError.
    static CardAttachment fromJson(const QJsonObject& object);

    friend bool operator==(const CardAttachment&, const CardAttachment&) = default;
};

size_t qHash(const CardAttachment& attachment, size_t seed = 0) noexcept;

} // namespace vantle
