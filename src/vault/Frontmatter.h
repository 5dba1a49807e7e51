#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

// The frontmatter block at the top of a markdown file: a first line that is
// exactly "---" and a later line that is exactly "---". Its "tags:" entry
// holds the file's tags. Everything here is pure text work.

struct FrontmatterSplit {
    QStringList tags;       // as read, not normalised
    QStringList otherLines; // the block's lines outside the tags entry, unchanged
    qsizetype bodyStart = 0; // where the body begins (one blank line after the block skipped)
    qsizetype blockEnd = 0;  // just after the line feed that ends the closing "---" line
};

struct FrontmatterTags {
    QStringList otherLines;
    QStringList tags;
};

struct TitleAndTags {
    QString title;
    QStringList tags;
};

// Nothing when the text has no block.
std::optional<FrontmatterSplit> splitFrontmatter(const QString& text);

// Reads the tags entry (scalar, inline list or item list) out of the block's lines.
FrontmatterTags parseFrontmatterTags(const QStringList& lines);

// Builds a block with the tags (as an item list, first) and the other lines,
// followed by the body.
QString setFrontmatterTags(const QStringList& tags, const QStringList& otherLines, const QString& body);

// The text with its frontmatter tags replaced by `tags` (lower-cased and
// trimmed, empty ones dropped); the rest of the block and the body stay,
// with their line ends and a byte-order mark.
QString updatingFrontmatterTags(const QStringList& tags, const QString& text);

// The first "# " heading of the body (else `fallbackTitle`) and the block's
// tags, of a text read as the editor shows it (NoteText): a byte-order mark
// and any line ends give what the same text with line feeds gives.
TitleAndTags titleAndTags(const QString& fileText, const QString& fallbackTitle);

} // namespace vantle
