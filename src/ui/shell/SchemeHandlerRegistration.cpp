/*
 * Writes a desktop file, a mimeapps.list entry and an icon into the user's XDG folders, so that
 * the scheme's URLs open the running binary. ensureForThisProgram gathers the bundled resources
 * and the folders, calls ensure, then hands the same Result to ensureIcon. Both compare what is on
 * disk with what is wanted before they write. The functions that build or read the file texts work
 * on strings alone, and exceptions thrown while writing end up in Result::error.
 */
#include "SchemeHandlerRegistration.h"

#include "platform/AppPaths.h"
#include "platform/SafeFileWriter.h"
#include "ui/components/BrandIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace vantle {

namespace {

const QString kDefaultGroup = QStringLiteral("[Default Applications]");

std::optional<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// One Exec argument, quoted when it holds a character the desktop file
// format reserves.
QString execArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    // An empty argument needs its quotes too, or it would vanish from the command line.
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return argument;
    // For example, /opt/my app/50% is quoted for its space and ends as "/opt/my app/50%%".
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // A literal percent sign is written twice in an Exec value.
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

bool isGroupHeader(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.endsWith(u']');
}

} // namespace

QString SchemeHandlerRegistration::desktopFileFor(const QString& desktopTemplate, const QString& binary) {
    QStringList lines = desktopTemplate.split(u'\n');
    // %u stands for the URL. It is added after execArgument, which would otherwise quote it and
    // double its percent sign.
    const QString exec = QStringLiteral("Exec=") + execArgument(binary) + QStringLiteral(" %u");
    bool replaced = false;
    for (QString& line : lines) {
        if (line.startsWith(QStringLiteral("Exec="))) {
            line = exec;
            replaced = true;
        }
    }
    if (!replaced) {
        // After the group header, so it stays in [Desktop Entry].
        const qsizetype header = lines.indexOf(QStringLiteral("[Desktop Entry]"));
        lines.insert(header < 0 ? 0 : header + 1, exec);
    }
    return lines.join(u'\n');
}

// The same key can stand in other groups, such as [Added Associations]; it counts only while
// inDefaults is set.
QString SchemeHandlerRegistration::defaultHandlerIn(const QString& mimeapps) {
    bool inDefaults = false;
    const QString key = QString::fromLatin1(kMimeType) + u'=';
    for (const QString& raw : mimeapps.split(u'\n')) {
        const QString line = raw.trimmed();
        if (isGroupHeader(line)) {
            inDefaults = line == kDefaultGroup;
            continue;
        }
        if (inDefaults && line.startsWith(key)) {
            const QString value = line.mid(key.size());
            // "a.desktop;b.desktop;" gives a.desktop; a value with no entries gives an empty
            // string, as a missing key does.
            return value.split(u';', Qt::SkipEmptyParts).value(0).trimmed();
        }
    }
    return {};
}

QString SchemeHandlerRegistration::withDefaultHandler(const QString& mimeapps) {
    const QString entry = QString::fromLatin1(kMimeType) + u'=' + QString::fromLatin1(kDesktopFileName) + u';';
    const QString key = QString::fromLatin1(kMimeType) + u'=';
    QStringList lines = mimeapps.split(u'\n');
    // Text that ends in a newline splits into a last empty item. Dropping it keeps the newline
    // added on return from growing the file by a blank line, and makes an empty file an empty
    // list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    qsizetype groupStart = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (isGroupHeader(line)) {
            // The next header of any kind ends the group, so a key further down is left alone and
            // groupStart still points at the group's own header.
            if (groupStart >= 0)
                break;
            if (line == kDefaultGroup)
                groupStart = i;
            continue;
        }
        if (groupStart >= 0 && line.startsWith(key)) {
            // The whole line is replaced, so other handlers listed in it go.
            lines[i] = entry;
            return lines.join(u'\n') + u'\n';
        }
    }
    if (groupStart < 0) {
        if (!lines.isEmpty())
            lines.append(QString());
        lines.append(kDefaultGroup);
        lines.append(entry);
    } else {
        lines.insert(groupStart + 1, entry);
    }
    return lines.join(u'\n') + u'\n';
}

SchemeHandlerRegistration::Result SchemeHandlerRegistration::ensure(const QString& desktopTemplate,
                                                                    const QString& binary, const QString& dataHome,
                                                                    const QString& configHome) {
    Result result;
    try {
        const QString applications = dataHome + QStringLiteral("/applications");
        const QString desktopPath = applications + u'/' + QString::fromLatin1(kDesktopFileName);
        const QString wanted = desktopFileFor(desktopTemplate, binary);
        // A missing file reads as nullopt, which equals no string, so it is written as well.
        if (readText(desktopPath) != wanted) {
            QDir().mkpath(applications);
            SafeFileWriter::replace(desktopPath, wanted.toUtf8(), 0644);
            result.desktopFileWritten = true;
        }
        // Comes after the desktop file on purpose: an exception from that write skips this step,
        // so the default is not pointed at a file that failed to be written.
        const QString mimeappsPath = configHome + QStringLiteral("/mimeapps.list");
        const QString mimeapps = readText(mimeappsPath).value_or(QString());
        if (defaultHandlerIn(mimeapps) != QString::fromLatin1(kDesktopFileName)) {
            QDir().mkpath(configHome);
            SafeFileWriter::replace(mimeappsPath, withDefaultHandler(mimeapps).toUtf8(), 0644);
            result.defaultHandlerWritten = true;
        }
    } catch (const std::exception& error) {
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}

void SchemeHandlerRegistration::ensureIcon(const QByteArray& svg, const QString& dataHome, Result& result) {
    // Empty means there is no icon to install; one already on disk stays.
    if (svg.isEmpty())
        return;
    try {
        const QString path = dataHome + u'/' + QString::fromLatin1(kIconPath);
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == svg)
            return;
        existing.close();
        QDir().mkpath(QFileInfo(path).absolutePath());
        SafeFileWriter::replace(path, svg, 0644);
        result.iconWritten = true;
    } catch (const std::exception& error) {
        // An error already set by ensure is kept, as the earlier failure.
        if (result.error.isEmpty())
            result.error = QString::fromUtf8(error.what());
    }
}

SchemeHandlerRegistration::Result SchemeHandlerRegistration::ensureForThisProgram() {
    QString desktopTemplate;
    if (auto text = readText(QStringLiteral(":/vantle.desktop")))
        desktopTemplate = *text;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    Result result = ensure(desktopTemplate, QCoreApplication::applicationFilePath(), dataHome, configHome);
    QFile icon(QString::fromLatin1(BrandIcon::kSvgResource));
    // An unreadable icon resource becomes an empty array, which ensureIcon skips without an error.
    ensureIcon(icon.open(QIODevice::ReadOnly) ? icon.readAll() : QByteArray(), dataHome, result);
    return result;
}

} // namespace vantle
