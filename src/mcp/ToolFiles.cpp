#include "ToolFiles.h"

#include "meetings/AtomicFileWrite.h"
#include "platform/Error.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace vantle::toolfiles {

namespace {

// Enough for any real folder; a loop that never ends is worse than an error.
constexpr int maxNumberedNames = 100000;

} // namespace

bool isSingleComponent(const QString& name) {
    return !name.isEmpty() && name != u"." && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QChar(u'\0')) && !name.contains(QStringLiteral(".."));
}

QString numberedName(const QString& name, int number) {
    // The last extension, as a file manager sees it: a leading dot starts no
    // extension, and neither does a trailing one.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = QStringLiteral("-") + QString::number(number);
    if (dot <= 0 || dot == name.size() - 1)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

QString createNewFile(const QString& directory, const QString& name, const QByteArray& bytes) {
    for (int number = 1; number <= maxNumberedNames; ++number) {
        const QString candidate = number == 1 ? name : numberedName(name, number);
        if (createFileAtomically(directory + u'/' + candidate, bytes))
            return candidate;
    }
    throw Error(QStringLiteral("Couldn't create %1 in %2: every numbered name is taken").arg(name, directory));
}

QString readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    // Stateless, so a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw Error(QStringLiteral("Couldn't read %1: the file is not UTF-8 text").arg(path));
    return text;
}

void replaceUtf8(const QString& path, const QString& text) {
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Couldn't write %1: %2").arg(path, file.errorString()));
}

bool isInside(const QString& path, const QString& root) {
    if (path.isEmpty() || root.isEmpty())
        return false;
    if (path == root)
        return true;
    return path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

} // namespace vantle::toolfiles
