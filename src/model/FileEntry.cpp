/*
 * Converts an indexed file's record to and from JSON, hashes it, and hands out two constant name
 * sets. The written object leaves out a content hash that is not set, and the reader takes a
 * missing or null one as not set, so both sides agree on that field.
 */
#include "FileEntry.h"

#include "HashHelpers.h"
#include "JsonCoding.h"

using namespace Qt::StringLiterals;

namespace vantle {

QJsonObject FileEntry::toJson() const {
    QJsonObject object{{"id", id},
                       {"folderPath", folderPath},
                       {"relativePath", relativePath},
                       {"title", title},
                       {"lastModified", lastModified},
                       {"createdAt", createdAt}};
    insertOptional(object, "contentHash"_L1, contentHash);
    return object;
}

FileEntry FileEntry::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "FileEntry");
    // These values are positional, so they must follow the field order of the struct, where
    // contentHash stands before the two times. A braced list is evaluated left to right, so the
    // first bad key in this order is the one reported.
    return FileEntry{in.string("id"_L1),
                     in.string("folderPath"_L1),
                     in.string("relativePath"_L1),
                     in.string("title"_L1),
                     in.optionalString("contentHash"_L1),
                     in.number("lastModified"_L1),
                     in.number("createdAt"_L1)};
}

// Built once, thread-safe on first use, and never destroyed: the watcher's
// and the index's threads may still ask while the process exits.
const QSet<QString>& FileEntry::ignoredDirectoryNames() {
    static const QSet<QString>* const names =
        new QSet<QString>{u"node_modules"_s, u"dist"_s,   u"build"_s,       u"DerivedData"_s,
                          u"target"_s,       u"vendor"_s, u"__pycache__"_s, u".venv"_s};
    return *names;
}

const QSet<QString>& FileEntry::markdownExtensions() {
    static const QSet<QString>* const extensions = new QSet<QString>{u"md"_s, u"markdown"_s, u"mdx"_s};
    return *extensions;
}

size_t qHash(const FileEntry& entry, size_t seed) noexcept {
    // Covers the same fields that operator== compares, so equal entries hash alike.
    return qHashMulti(seed, entry.id, entry.folderPath, entry.relativePath, entry.title,
                      OptionalHash{entry.contentHash}, entry.lastModified, entry.createdAt);
}

} // namespace vantle
