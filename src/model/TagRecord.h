#pragma once

#include "Tag.h"

#include <QJsonObject>
#include <QString>

#include <utility>

namespace vantle {

// The row of table `tags`, used to insert a new tag. Same fields and coded
// form as Tag.
struct TagRecord {
    QString id;
    QString name;
    QString color;
    double createdAt = 0;

    QJsonObject toJson() const { return Tag{id, name, color, createdAt}.toJson(); }

    // Throws DecodeError.
    static TagRecord fromJson(const QJsonObject& object) {
        Tag tag = Tag::fromJson(object);
        return TagRecord{std::move(tag.id), std::move(tag.name), std::move(tag.color), tag.createdAt};
    }
};

} // namespace vantle
