#pragma once

#include <QString>
#include <QStringList>

namespace vantle {

// The folders agent runs worked in: per card, the last one chosen and the
// five most recent, kept in the user defaults ("acp.workspaceByCard",
// "acp.lastWorkspace", "acp.recentWorkspaces"). Paths are kept as given.
namespace WorkspaceMemory {

inline constexpr int maxRecent = 5;

// The first existing, non-empty path among the card's folder, the last
// folder and `candidates`; else the home folder.
QString initialWorkspace(const QString& cardId, const QStringList& candidates);
// Records `path` as the card's folder, the last folder and the most recent one.
void rememberWorkspace(const QString& path, const QString& cardId);
// The recent folders, most recent first.
QStringList recentWorkspaces();
// `first`, then the entries of `second` that `first` lacks, in order.
QStringList mergedWorkspaceList(const QStringList& first, const QStringList& second);
// "~" for the home folder itself, else the last component of the path.
QString workspaceDisplayName(const QString& path);

} // namespace WorkspaceMemory
} // namespace vantle
