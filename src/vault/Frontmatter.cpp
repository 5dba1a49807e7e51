#include "Frontmatter.h"

#include "NoteText.h"

#include "platform/Text.h"

namespace vantle {

namespace {

const QString kDelimiter = QStringLiteral("---");
const QString kTagsKey = QStringLiteral("tags:");

// A value wrapped in a pair of double or single quotes loses them, once.
QString unquoted(const QString& value) {
    for (QChar quote : {QChar(u'"'), QChar(u'\'')}) {
        if (value.startsWith(quote) && value.endsWith(quote))
            return value.size() <= 1 ? QString() : value.mid(1, value.size() - 2);
    }
    return value;
}

// The tag of an item line ("  - name"), or nothing when the line is no item.
std::optional<QString> itemOf(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && (line.at(i) == u' ' || line.at(i) == u'\t'))
        ++i;
    const QStringView rest = QStringView(line).mid(i);
    QStringView after;
    if (rest.startsWith(u"- "))
        after = rest.mid(2);
    else if (rest == u"-")
        after = {};
    else
        return std::nullopt;
    const QString item = text::trimmedWhitespace(after.toString());
    if (item.isEmpty())
        return std::nullopt;
    return unquoted(item);
}

QStringList inlineList(const QString& value) {
    QStringList tags;
    const QString inner = value.mid(1, value.size() - 2);
    for (const QString& piece : inner.split(u',', Qt::SkipEmptyParts)) {
        const QString tag = unquoted(text::trimmedWhitespace(piece));
        if (!tag.isEmpty())
            tags << tag;
    }
    return tags;
}

} // namespace

std::optional<FrontmatterSplit> splitFrontmatter(const QString& text) {
    const qsizetype firstEnd = text.indexOf(u'\n');
    if (firstEnd < 0 || QStringView(text).left(firstEnd) != kDelimiter)
        return std::nullopt;

    QStringList blockLines;
    qsizetype lineStart = firstEnd + 1;
    while (true) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        const bool last = lineEnd < 0;
        if (last)
            lineEnd = text.size();
        const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
        if (line == kDelimiter) {
            FrontmatterSplit split;
            const FrontmatterTags parsed = parseFrontmatterTags(blockLines);
            split.tags = parsed.tags;
            split.otherLines = parsed.otherLines;
            split.blockEnd = last ? text.size() : lineEnd + 1;
            split.bodyStart = split.blockEnd;
            // One blank line after the block belongs to the block.
            if (split.bodyStart < text.size() && text.at(split.bodyStart) == u'\n')
                ++split.bodyStart;
            return split;
        }
        if (last)
            return std::nullopt;
        blockLines << line.toString();
        lineStart = lineEnd + 1;
    }
}

FrontmatterTags parseFrontmatterTags(const QStringList& lines) {
    FrontmatterTags result;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& line = lines.at(i);
        const QString trimmedLine = text::trimmedWhitespace(line);
        if (!trimmedLine.startsWith(kTagsKey)) {
            result.otherLines << line;
            ++i;
            continue;
        }
        ++i;
        const QString value = text::trimmedWhitespace(trimmedLine.mid(kTagsKey.size()));
        if (value.isEmpty()) {
            // Item lines follow; the first line that is no item is read afresh.
            while (i < lines.size()) {
                const std::optional<QString> item = itemOf(lines.at(i));
                if (!item)
                    break;
                result.tags << *item;
                ++i;
            }
        } else if (value.startsWith(u'[') && value.endsWith(u']')) {
            result.tags = inlineList(value);
        } else {
            const QString tag = unquoted(value);
            result.tags = tag.isEmpty() ? QStringList() : QStringList{tag};
        }
    }
    return result;
}

QString setFrontmatterTags(const QStringList& tags, const QStringList& otherLines, const QString& body) {
    if (tags.isEmpty() && otherLines.isEmpty())
        return body;
    QString out = kDelimiter + u'\n';
    if (!tags.isEmpty()) {
        out += kTagsKey + u'\n';
        for (const QString& tag : tags)
            out += QStringLiteral("  - ") + tag + u'\n';
    }
    for (const QString& line : otherLines)
        out += line + u'\n';
    out += kDelimiter + u'\n';
    if (body.isEmpty())
        return out;
    if (!body.startsWith(u'\n'))
        out += u'\n';
    return out + body;
}

namespace {

QString updatingTagsOfPlainText(const QStringList& tags, const QString& text) {
    QStringList normalised;
    for (const QString& tag : tags) {
        const QString t = text::trimmed(tag.toLower());
        if (!t.isEmpty())
            normalised << t;
    }
    const std::optional<FrontmatterSplit> split = splitFrontmatter(text);
    if (!split)
        return normalised.isEmpty() ? text : setFrontmatterTags(normalised, {}, text);
    // A block left empty goes together with the blank line after it.
    if (normalised.isEmpty() && split->otherLines.isEmpty())
        return text.mid(split->bodyStart);
    // The body is taken from right after the closing line, so blank lines
    // below the block survive every rewrite (setFrontmatterTags keeps a
    // leading line feed and adds one only when there is none).
    return setFrontmatterTags(normalised, split->otherLines, text.mid(split->blockEnd));
}

} // namespace

QString updatingFrontmatterTags(const QStringList& tags, const QString& text) {
    // The block is read as the index reads it; the rest of the file keeps
    // its line ends and byte-order mark.
    const NoteText note = NoteText::fromFile(text);
    if (note.text() == text)
        return updatingTagsOfPlainText(tags, text);
    return note.edited(updatingTagsOfPlainText(tags, note.text())).toFile();
}

TitleAndTags titleAndTags(const QString& fileText, const QString& fallbackTitle) {
    // A byte-order mark and CR LF, CR or U+2029 line ends read as the
    // editor shows the text.
    const NoteText note = NoteText::fromFile(fileText);
    const QString& markdown = note.text();
    TitleAndTags result;
    const std::optional<FrontmatterSplit> split = splitFrontmatter(markdown);
    qsizetype pos = 0;
    if (split) {
        result.tags = split->tags;
        pos = split->bodyStart;
    }
    result.title = fallbackTitle;
    const qsizetype size = markdown.size();
    while (pos <= size) {
        qsizetype end = pos;
        while (end < size && !text::isNewline(markdown.at(end).unicode()))
            ++end;
        const QString line = text::trimmedWhitespace(markdown.mid(pos, end - pos));
        if (line.startsWith(u"# ")) {
            const QString title = text::trimmedWhitespace(line.mid(2));
            if (!title.isEmpty())
                result.title = title;
            break;
        }
        if (end >= size)
            break;
        // CR LF is one line break.
        pos = end + ((markdown.at(end) == u'\r' && end + 1 < size && markdown.at(end + 1) == u'\n') ? 2 : 1);
    }
    return result;
}

} // namespace vantle
