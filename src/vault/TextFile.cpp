/*
 * Reads a text file whole and rewrites it through a loop that stamps, reads, edits and then
 * replaces it only while the stamp still holds. Open, read and decoding failures become Error.
 */
#include "TextFile.h"

#include "FileStamp.h"
#include "StampedWrite.h"

#include "platform/Error.h"
#include "platform/Text.h"

#include <QFile>

namespace vantle::textfile {

QString read(const QString& path, text::InitialBom bom) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    std::optional<QString> text = text::strictUtf8(bytes, bom);
    if (!text)
        throw Error(QStringLiteral("Couldn't read %1: the file is not UTF-8 text").arg(path));
    return std::move(*text);
}

QString rewrite(const QString& path, const std::function<QString(const QString& text)>& edit, int attempts) {
    for (int attempt = 1;; ++attempt) {
        // Taken before the read: a write landing between the two makes the replace refuse, where a
        // later stamp would let the edit of older text overwrite it.
        const FileStamp read = FileStamp::of(path);
        const QString text = textfile::read(path, text::InitialBom::keep);
        const QString updated = edit(text);
        if (updated == text)
            return text;
        try {
            StampedWrite::replace(path, updated.toUtf8(), read);
            return updated;
        } catch (const StampedWrite::ChangedMeanwhile&) {
            // `edit` can run once per attempt, so it must bear being called again on newer text.
            if (attempt >= attempts)
                throw;
        }
    }
}

} // namespace vantle::textfile
