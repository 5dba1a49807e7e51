/*
 * Keeps an ordered list of favourites in memory and stores it under one defaults key. Loading
 * replaces the list; a toggle looks the target up, appends or removes it, emits itemsChanged and
 * then writes the whole list back. Directly connected listeners therefore run before the new list
 * is stored.
 */
#include "FavoritesManager.h"

#include "StoredJsonList.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Text.h"
#include "platform/Uuid.h"


#include <algorithm>

namespace vantle {

namespace {
// Compared with canonicallyEqual, not ==, so two spellings it takes as equal share one favourite.
bool targets(const FavoriteItem& item, FavoriteType type, const QString& targetId) {
    return item.type == type && text::canonicallyEqual(item.targetId, targetId);
}
} // namespace

FavoritesManager::FavoritesManager(Defaults& defaults, QString defaultsKey, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_defaultsKey(std::move(defaultsKey)) {}

FavoritesManager::FavoritesManager(QObject* parent) : FavoritesManager(Defaults::standard(), standardKey, parent) {}

void FavoritesManager::loadFavorites() {
    // If no list can be read, the favourites become empty; the old ones are not kept.
    QList<FavoriteItem> items = readStoredJsonList<FavoriteItem>(m_defaults, m_defaultsKey).value_or(QList<FavoriteItem>());
    std::stable_sort(items.begin(), items.end(),
                     [](const FavoriteItem& a, const FavoriteItem& b) { return a.position < b.position; });
    m_items = items;
    emit itemsChanged();
}

void FavoritesManager::saveFavorites() { writeStoredJsonList(m_defaults, m_defaultsKey, m_items); }

bool FavoritesManager::isFavorite(FavoriteType type, const QString& targetId) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const FavoriteItem& item) { return targets(item, type, targetId); });
}

void FavoritesManager::toggle(FavoriteType type, const QString& targetId) {
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const FavoriteItem& item) { return targets(item, type, targetId); });
    if (found == m_items.end()) {
        add(type, targetId);
        return;
    }
    // Copied because removeIf shifts the elements that `found` points into.
    const QString id = found->id;
    m_items.removeIf([&](const FavoriteItem& item) { return item.id == id; });
    // Closes the gap: removing the middle of 0, 1, 2 leaves 0, 2, which becomes 0, 1. add() relies
    // on this when it takes the list's size as the next position.
    renumberPositions();
    emit itemsChanged();
    saveFavorites();
}

void FavoritesManager::add(FavoriteType type, const QString& targetId) {
    if (isFavorite(type, targetId))
        return;
    m_items << FavoriteItem{newUuidString(), type, targetId, m_items.size(), Clock::now()};
    emit itemsChanged();
    saveFavorites();
}

void FavoritesManager::renumberPositions() {
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i].position = i;
}

} // namespace vantle
