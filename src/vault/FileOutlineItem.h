#pragma once

#include "RegisteredFolder.h"
#include "model/FileEntry.h"

#include <QList>
#include <QString>

#include <memory>
#include <variant>

namespace vantle {

// One row of the files sidebar outline. Rows are shared objects: a rebuild
// hands back the same object for an id it produces again, with its kind and
// children refreshed, so a view keeps its expanded rows.
class FileOutlineItem {
public:
    struct FavoriteFile { FileEntry entry; };          // id "fav:" + entry id
    struct FavoriteFolder { RegisteredFolder folder; }; // id "favdir:" + folder path
    struct RootFolder { RegisteredFolder folder; };     // id "root:" + folder path
    struct Directory { QString name; QString absolutePath; }; // id "dir:" + absolutePath
    struct File { FileEntry entry; };                  // id "file:" + entry id
    struct FavoritesRoot {};                           // id "favroot"
    using Kind = std::variant<FavoriteFile, FavoriteFolder, RootFolder, Directory, File, FavoritesRoot>;

    FileOutlineItem(QString id, Kind kind) : m_id(std::move(id)), kind(std::move(kind)) {}

    const QString& id() const { return m_id; }

    template <typename K>
    const K* as() const { return std::get_if<K>(&kind); }

private:
    QString m_id;

public:
    Kind kind;
    QList<std::shared_ptr<FileOutlineItem>> children;
};

using FileOutlineItemPtr = std::shared_ptr<FileOutlineItem>;

} // namespace vantle
