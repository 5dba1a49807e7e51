#pragma once

#include "vault/VaultPath.h"

#include <QFileInfo>
#include <QString>

namespace vantle::fileops {

// Path and name steps the file and folder operations share.

inline QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

inline QString join(const QString& directory, const QString& name) {
    return vaultpath::appendingPathComponent(directory, name);
}

inline bool existsAt(const QString& path) {
    // A dangling symbolic link takes the name too.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

inline QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A name the folder scan would hide.
inline bool isHiddenName(const QString& name) {
    return name.startsWith(QLatin1Char('.'));
}

inline QString hiddenNameMessage() {
    return QStringLiteral("Names can't start with '.'. The file list hides such items.");
}

} // namespace vantle::fileops
