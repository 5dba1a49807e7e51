#include "EditorFile.h"

#include "platform/Error.h"
#include "platform/SafeFileWriter.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vantle {

EditorFile::Stamp EditorFile::stamp(const QString& path) {
    return FileStamp::of(path);
}

QString EditorFile::normalisedLineBreaks(const QString& text) {
    if (!text.contains(u'\r') && !text.contains(QChar(0x2029)))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u'\n';
        } else if (c.unicode() == 0x2029) {
            out += u'\n';
        } else {
            out += c;
        }
    }
    return out;
}

EditorFile::ReadResult EditorFile::read(const QString& path) {
    ReadResult result;
    result.stamp = stamp(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    std::optional<QString> text = text::strictUtf8(bytes, text::InitialBom::keep);
    if (!text) {
        result.error = QStringLiteral("The file is not UTF-8 text.");
        return result;
    }
    const qsizetype firstBreak = text->indexOf(u'\n');
    result.crlf = firstBreak > 0 && text->at(firstBreak - 1) == u'\r';
    result.text = normalisedLineBreaks(*text);
    result.ok = true;
    return result;
}

void EditorFile::write(const QString& path, const QString& text, bool crlf) {
    QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        target = path;
    QString out = text;
    if (crlf)
        out.replace(u'\n', QStringLiteral("\r\n"));
    mode_t mode = 0644;
    struct stat info {};
    const QByteArray nativeTarget = QFile::encodeName(target);
    if (::stat(nativeTarget.constData(), &info) == 0)
        mode = info.st_mode & 07777;
    SafeFileWriter writer(QFileInfo(target).absolutePath(), out.toUtf8(), mode);
    writer.publishReplacing(target);
    // The umask may have narrowed the new file; it keeps the old one's mode.
    struct stat written {};
    if (::stat(nativeTarget.constData(), &written) == 0 && (written.st_mode & 07777) != mode)
        ::chmod(nativeTarget.constData(), mode);
}

} // namespace vantle
