#include "TextFile.h"

#include "FileStamp.h"
#include "StampedWrite.h"

#include "platform/Error.h"
#include "platform/Text.h"

#include <QFile>
#include <QSaveFile>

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

void replace(const QString& path, const QString& text) {
    // QSaveFile rather than SafeFileWriter: the user's file keeps its
    // permissions, and a link stays a link to the file it names.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString()));
}

QString rewrite(const QString& path, const std::function<QString(const QString& text)>& edit, int attempts) {
    for (int attempt = 1;; ++attempt) {
        const FileStamp read = FileStamp::of(path);
        const QString text = textfile::read(path, text::InitialBom::keep);
        const QString updated = edit(text);
        if (updated == text)
            return text;
        try {
            StampedWrite::replace(path, updated.toUtf8(), read);
            return updated;
        } catch (const StampedWrite::ChangedMeanwhile&) {
            if (attempt >= attempts)
                throw;
        }
    }
}

} // namespace vantle::textfile
