/*
 * Takes paths apart as plain strings, without asking the disk, and sorts extensions into kinds.
 * The path functions drop trailing slashes first, so "notes/" and "notes" give the same name.
 */
#include "ui/editor/FileKind.h"

namespace vantle {

namespace {

// A path without the slashes that end it; a lone "/" stays.
QString withoutTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString lastComponent(const QString& path) {
    const QString trimmed = withoutTrailingSlashes(path);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

} // namespace

FileKind fileKind(const QString& extension) {
    const QString ext = extension.toLower();
    if (ext.isEmpty())
        return FileKind::none;
    if (ext == u"md" || ext == u"txt")
        return FileKind::text;
    if (ext == u"pdf")
        return FileKind::pdf;
    if (ext == u"png" || ext == u"jpg" || ext == u"jpeg" || ext == u"heic" || ext == u"gif")
        return FileKind::image;
    return FileKind::other;
}

QString pathExtension(const QString& path) {
    const QString name = lastComponent(path);
    // The last dot decides: "a.tar.gz" gives "gz", while ".env" and "a." have no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

QString parentFolderName(const QString& path) {
    const QString trimmed = withoutTrailingSlashes(path);
    // For "/a/b.md" the last slash is at 2, which leaves "/a" and so "a". A file directly under
    // the root has its slash at 0 and gives "".
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return {};
    return lastComponent(trimmed.left(slash));
}

} // namespace vantle
