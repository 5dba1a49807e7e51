/*
 * Keeps track of chosen folders in the standard user defaults, under three keys. rememberWorkspace
 * writes all three, initialWorkspace reads the card map and the last folder, and recentWorkspaces
 * reads the list. Nothing is cached here, so each call works on what the defaults hold at that
 * moment. Stored values of the wrong type read as empty and are replaced at the next write.
 */
#include "WorkspaceMemory.h"

#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace vantle::WorkspaceMemory {

namespace {

const QString kByCard = QStringLiteral("acp.workspaceByCard");
const QString kLast = QStringLiteral("acp.lastWorkspace");
const QString kRecent = QStringLiteral("acp.recentWorkspaces");

// The card map, only when every value is a string; else empty.
QJsonObject workspaceByCard() {
    const std::optional<QJsonObject> map = Defaults::standard().dictionary(kByCard);
    if (!map)
        return {};
    // One value that is no string discards the whole map; the next rememberWorkspace then writes a
    // map with its own card alone.
    for (const QJsonValue& value : *map) {
        if (!value.isString())
            return {};
    }
    return *map;
}

} // namespace

QString initialWorkspace(const QString& cardId, const QStringList& candidates) {
    QStringList choices;
    const QJsonValue forCard = workspaceByCard().value(cardId);
    if (forCard.isString())
        choices.append(forCard.toString());
    if (const auto last = Defaults::standard().string(kLast))
        choices.append(*last);
    choices.append(candidates);
    // Order is priority: the card's folder, the last folder, then the candidates. A remembered
    // folder deleted since is passed over, not forgotten.
    for (const QString& choice : choices) {
        if (!choice.isEmpty() && QFileInfo::exists(choice))
            return choice;
    }
    return AppPaths::homeDir();
}

void rememberWorkspace(const QString& path, const QString& cardId) {
    Defaults& defaults = Defaults::standard();
    QJsonObject map = workspaceByCard();
    map.insert(cardId, path);
    defaults.setDictionary(kByCard, map);
    defaults.setString(kLast, path);

    // The path goes in front and its older entry is left out, so choosing the third of five again
    // moves it up and keeps five. A new path makes six, and the cut below drops the oldest.
    QStringList recent{path};
    for (const QString& entry : recentWorkspaces()) {
        if (!text::canonicallyEqual(entry, path))
            recent.append(entry);
    }
    defaults.setArray(kRecent, QJsonArray::fromStringList(recent.mid(0, maxRecent)));
}

QStringList recentWorkspaces() {
    const std::optional<QJsonArray> list = Defaults::standard().array(kRecent);
    if (!list)
        return {};
    QStringList paths;
    for (const QJsonValue& value : *list) {
        if (!value.isString())
            return {};
        paths.append(value.toString());
    }
    return paths;
}

QStringList mergedWorkspaceList(const QStringList& first, const QStringList& second) {
    QStringList merged = first;
    for (const QString& entry : second) {
        // Compares with `first` only, so an entry that `second` holds twice is added twice.
        const bool listed = std::any_of(first.begin(), first.end(), [&](const QString& path) {
            return text::canonicallyEqual(path, entry);
        });
        if (!listed)
            merged.append(entry);
    }
    return merged;
}

QString workspaceDisplayName(const QString& path) {
    if (text::canonicallyEqual(path, AppPaths::homeDir()))
        return QStringLiteral("~");
    QString trimmed = path;
    // "/a/b//" becomes "/a/b" and shows as "b"; the size check keeps "/" from becoming empty.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole name.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace vantle::WorkspaceMemory
