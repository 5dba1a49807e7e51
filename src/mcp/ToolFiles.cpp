#include "ToolFiles.h"

#include "platform/Error.h"
#include "platform/SafeFileWriter.h"

#include <cerrno>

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
    const auto candidate = [&](qint64 number) { return number == 1 ? name : numberedName(name, int(number)); };
    const auto pathFor = [&](qint64 number) { return directory + u'/' + candidate(number); };
    try {
        SafeFileWriter file(directory, bytes);
        return candidate(file.publishUnderFreeName(1, maxNumberedNames, pathFor));
    } catch (const SafeFileWriter::Failure& failure) {
        if (failure.step() != SafeFileWriter::Failure::Step::publish)
            throw Error(QStringLiteral("Couldn't write %1: %2").arg(pathFor(1), failure.reason()));
        if (failure.systemError() == EEXIST)
            throw Error(QStringLiteral("Couldn't create %1 in %2: every numbered name is taken").arg(name, directory));
        throw Error(QStringLiteral("Couldn't write %1: %2").arg(failure.path(), failure.reason()));
    }
}

} // namespace vantle::toolfiles
