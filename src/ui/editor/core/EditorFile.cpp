/*
 * Reads a markdown file into text plus the stamp of its version, and writes new content back
 * through StampedWrite. Passing the stamp from read() to write() as `expected` ties the two
 * together.
 */
#include "EditorFile.h"

#include "platform/Text.h"
#include "vault/StampedWrite.h"

#include <QFile>

namespace vantle {

EditorFile::Stamp EditorFile::stamp(const QString& path) {
    return FileStamp::of(path);
}

EditorFile::ReadResult EditorFile::read(const QString& path) {
    ReadResult result;
    // Taken before the file is opened: if another program changes it during the read, the stamp is
    // the older one, and a write expecting it is refused instead of covering that change.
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
        // Shown, never saved: what cannot be decoded stands as U+FFFD.
        result.text = NoteText::fromFile(QString::fromUtf8(bytes)).text();
        // `ok` stays false although `text` is filled, so callers must test `ok` before treating
        // the text as editable.
        return result;
    }
    result.writeProtected = !isWritable(path);
    result.note = NoteText::fromFile(*text);
    result.text = result.note.text();
    result.ok = true;
    return result;
}

bool EditorFile::isWritable(const QString& path) { return StampedWrite::isWritable(path); }

EditorFile::Stamp EditorFile::write(const QString& path, const QString& content, const std::optional<Stamp>& expected) {
    return StampedWrite::replace(path, content.toUtf8(), expected);
}

} // namespace vantle
