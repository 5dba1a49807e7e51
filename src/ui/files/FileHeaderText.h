#pragma once

#include "model/Tag.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantle {

// The texts of the open file's header and of the tag dots.
struct FileHeaderText {
    // "Loading…" while this file's slow read runs, else "Saving…" while
    // edits wait for their write, else nothing.
    static std::optional<QString> status(bool showLoadingIndicator, const std::optional<QString>& loadingFileId,
                                         bool isEditorDirty, const QString& fileId);
    // "1 linked", "3 linked".
    static QString linkedLabel(qsizetype count);
    // "3 linked cards".
    static QString linkedAccessibleName(qsizetype count);
    // A card title in the linked-cards menu: past 40 characters, the first
    // 39 and "…".
    static QString cardMenuTitle(const QString& title);
    static QString shareTooltip(bool isShared);

    // Tag dots: the names joined by ", " (the tooltip), its accessible form,
    // and the overflow count ("+2") past `maxDots`, if any.
    static QString tagNames(const QList<Tag>& tags);
    static QString tagDotsAccessibleName(const QList<Tag>& tags);
    static std::optional<QString> tagOverflow(const QList<Tag>& tags, int maxDots);
};

} // namespace vantle
