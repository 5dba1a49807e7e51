/*
 * Hashes the key of a file share and builds a share's public address from a base address.
 */
#include "FileShare.h"

namespace vantle {

size_t qHash(const FileSharePath& path, size_t seed) noexcept {
    return qHashMulti(seed, path.folderPath, path.relativePath);
}

QUrl FileShare::shareURL(const QUrl& baseUrl) const {
    QString base = baseUrl.toString(QUrl::FullyEncoded);
    // Without this, a base ending in a slash would lead to "//n/" in the address.
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + QStringLiteral("/n/") + QString::fromLatin1(QUrl::toPercentEncoding(shareToken)),
                QUrl::StrictMode);
}

} // namespace vantle
