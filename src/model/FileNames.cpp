#include "FileNames.h"

#include "FileEntry.h"
#include "platform/Text.h"

namespace vantle {

namespace {
// The text after the last dot; empty when there is none.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}
} // namespace

QString fileNameForRename(const QString& typed, const QString& oldName) {
    const QString name = text::trimmed(typed);
    if (name.isEmpty())
        return {};
    if (FileEntry::markdownExtensions().contains(extensionOf(name).toLower()))
        return name;
    QString extension = extensionOf(oldName);
    if (extension.isEmpty())
        extension = QStringLiteral("md");
    return name + u'.' + extension;
}

} // namespace vantle
