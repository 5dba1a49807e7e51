#pragma once

#include "FavoriteItem.h"

#include <QList>
#include <QObject>
#include <QString>

namespace vantle {

class Defaults;

// The ordered favourite files and folders of the files sidebar, kept in the
// user defaults as data holding a JSON array. Lives on the GUI thread.
class FavoritesManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* standardKey = "favoritedItems";

    explicit FavoritesManager(Defaults& defaults, QString defaultsKey = standardKey, QObject* parent = nullptr);
    // Over Defaults::standard().
    explicit FavoritesManager(QObject* parent = nullptr);

    const QList<FavoriteItem>& items() const { return m_items; }
    QString defaultsKey() const { return m_defaultsKey; }

    // Replaces the list with the stored one, stably sorted by position.
    // Entries that do not decode are skipped.
    void loadFavorites();
    void saveFavorites();

    bool isFavoriteFile(const QString& fileId) const { return isFavorite(FavoriteType::file, fileId); }
    bool isFavoriteFolder(const QString& folderPath) const { return isFavorite(FavoriteType::folder, folderPath); }
    bool isFavorite(FavoriteType type, const QString& targetId) const;

    // Removes the favourite of that target, or appends one; saves either way.
    void toggleFile(const QString& id) { toggle(FavoriteType::file, id); }
    void toggleFolder(const QString& path) { toggle(FavoriteType::folder, path); }

    // Sets each item's position to its index.
    void renumberPositions();

signals:
    void itemsChanged();

private:
    void toggle(FavoriteType type, const QString& targetId);
    void add(FavoriteType type, const QString& targetId);

    Defaults& m_defaults;
    QString m_defaultsKey;
    QList<FavoriteItem> m_items;
};

} // namespace vantle
