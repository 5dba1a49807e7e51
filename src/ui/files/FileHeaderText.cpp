/*
 * Builds the wording of the header and the tag dots from the values passed in. It keeps no state,
 * so callers ask again whenever one of those values changes.
 */
#include "FileHeaderText.h"

#include "platform/Text.h"

#include <QStringList>

namespace vantle {

std::optional<QString> FileHeaderText::status(bool showLoadingIndicator, const std::optional<QString>& loadingFileId,
                                              bool isEditorDirty, const QString& fileId) {
    // Loading takes precedence over saving. An empty loadingFileId equals no id, so when nothing
    // or another file is loading the editor check decides.
    if (showLoadingIndicator && loadingFileId == fileId)
        return QStringLiteral("Loading\u2026");
    if (isEditorDirty)
        return QStringLiteral("Saving\u2026");
    return std::nullopt;
}

QString FileHeaderText::linkedLabel(qsizetype count) {
    return count == 1 ? QStringLiteral("1 linked") : QString::number(count) + QStringLiteral(" linked");
}

QString FileHeaderText::linkedAccessibleName(qsizetype count) {
    return QString::number(count) + QStringLiteral(" linked cards");
}

QString FileHeaderText::cardMenuTitle(const QString& title) {
    // Counting graphemes keeps an accented letter or a joined emoji from being cut in half. A
    // title of 41 becomes 39 plus the ellipsis, 40 in all.
    if (text::graphemeCount(title) <= 40)
        return title;
    return text::graphemePrefix(title, 39) + QStringLiteral("\u2026");
}

QString FileHeaderText::shareTooltip(bool isShared) {
    return isShared ? QStringLiteral("Update or stop sharing this file") : QStringLiteral("Share this file as a public URL");
}

QString FileHeaderText::tagNames(const QList<Tag>& tags) {
    QStringList names;
    for (const Tag& tag : tags)
        names.append(tag.name);
    return names.join(QStringLiteral(", "));
}

QString FileHeaderText::tagDotsAccessibleName(const QList<Tag>& tags) {
    return QStringLiteral("Tags: ") + tagNames(tags);
}

std::optional<QString> FileHeaderText::tagOverflow(const QList<Tag>& tags, int maxDots) {
    // With maxDots at 3, five tags give "+2" and three give nothing.
    if (tags.size() <= maxDots)
        return std::nullopt;
    return QStringLiteral("+") + QString::number(tags.size() - maxDots);
}

} // namespace vantle
