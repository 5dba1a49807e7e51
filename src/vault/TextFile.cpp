#include "TextFile.h"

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

} // namespace vantle::textfile
