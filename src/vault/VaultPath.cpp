/*
 * Joins, splits and compares paths as text; only comparisonForm consults the disk. The helpers
 * rest on withoutTrailingSlashes, which leaves a slash at the end of the root alone.
 */
#include "VaultPath.h"

#include <QDir>
#include <QFileInfo>

namespace vantle::vaultpath {

namespace {
QString withoutTrailingSlashes(QString path) {
    // The size check keeps "/" from becoming an empty path.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}
} // namespace

QString appendingPathComponent(const QString& base, const QString& component) {
    qsizetype skip = 0;
    while (skip < component.size() && component.at(skip) == u'/')
        ++skip;
    const QString tail = withoutTrailingSlashes(component.mid(skip));
    const QString head = withoutTrailingSlashes(base);
    if (tail.isEmpty() || tail == u"/")
        return head;
    // After trimming, only the root still ends in "/", and it must not get a second one.
    return head.endsWith(u'/') ? head + tail : head + u'/' + tail;
}

QString lastPathComponent(const QString& path) {
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed == u"/")
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

bool isAtOrBelow(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

QString comparisonForm(const QString& path) {
    const QString cleaned = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // Resolve links on the longest part of the path that exists; the rest is
    // kept as written.
    QString existing = cleaned;
    QStringList missing;
    // If /a/link points to /b and nothing more exists, /a/link/x/y leaves "x" and "y" in
    // `missing`, and the result is /b/x/y.
    while (!QFileInfo::exists(existing) && existing != u"/") {
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, which can still happen if it
    // vanished after the loop.
    if (resolved.isEmpty())
        resolved = existing;
    for (const QString& part : missing)
        resolved = appendingPathComponent(resolved, part);
    return resolved.normalized(QString::NormalizationForm_C).toLower();
}

} // namespace vantle::vaultpath
