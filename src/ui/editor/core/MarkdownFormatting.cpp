/*
 * Works out Markdown edits on a string without changing it: each edit is a range plus the text to
 * put there. A usable selection is wrapped or has its lines prefixed; otherwise placeholder text
 * goes in at an insertion point. The caret position is then computed from the edit and the length
 * of the text after it.
 */
#include "MarkdownFormatting.h"

#include <QStringList>

#include <algorithm>

namespace vantle {

using Range = MarkdownStyler::Range;

namespace {
// An offset between the two halves of a surrogate pair.
bool splitsPair(const QString& text, qsizetype offset) {
    return offset > 0 && offset < text.size() && text[offset - 1].isHighSurrogate() && text[offset].isLowSurrogate();
}
} // namespace

std::optional<Range> MarkdownFormatting::selection(const QString& text, Range selected) {
    // Compared by subtraction, after location is known to be in range, so a huge length cannot
    // overflow the sum.
    if (selected.location < 0 || selected.length <= 0 || selected.location > text.size() ||
        selected.length > text.size() - selected.location)
        return std::nullopt;
    if (splitsPair(text, selected.location) || splitsPair(text, selected.end()))
        return std::nullopt;
    return selected;
}

qsizetype MarkdownFormatting::insertionPoint(const QString& text, Range selected) {
    const qsizetype point = std::clamp<qsizetype>(selected.location, 0, text.size());
    // Steps back before the pair, so inserted text never separates its halves.
    return splitsPair(text, point) ? point - 1 : point;
}

MarkdownFormatting::Edit MarkdownFormatting::wrap(Wrap kind, const QString& text, Range selected) {
    struct Form {
        const char16_t* open;
        const char16_t* close;
        const char16_t* placeholder;
    };
    static const Form forms[] = {
        {u"**", u"**", u"**bold text**"},
        {u"*", u"*", u"*italic text*"},
        {u"`", u"`", u"`code`"},
        {u"[", u"](url)", u"[link text](url)"},
        {u"```\n", u"\n```", u"```\ncode\n```"},
    };
    // The enum's value is the row index, so the rows must keep the order of Wrap.
    const Form& form = forms[int(kind)];
    if (const auto range = selection(text, selected)) {
        return {*range, QString::fromUtf16(form.open) + text.mid(range->location, range->length) +
                            QString::fromUtf16(form.close)};
    }
    return {Range{insertionPoint(text, selected), 0}, QString::fromUtf16(form.placeholder)};
}

// The first match wins, so "- [ ] " must precede "- ": otherwise "- [ ] task" would leave "[ ]
// task".
const QStringList& MarkdownFormatting::recognisedPrefixes() {
    static const QStringList prefixes{QStringLiteral("- [ ] "), QStringLiteral("- "),   QStringLiteral("1. "),
                                      QStringLiteral("> "),     QStringLiteral("### "), QStringLiteral("## "),
                                      QStringLiteral("# ")};
    return prefixes;
}

MarkdownFormatting::Edit MarkdownFormatting::linePrefix(const QString& prefix, const QString& placeholder,
                                                        const QString& text, Range selected) {
    const auto range = selection(text, selected);
    if (!range)
        return {Range{insertionPoint(text, selected), 0}, prefix + placeholder};
    QStringList lines = text.mid(range->location, range->length).split(u'\n');
    for (QString& line : lines) {
        if (line.isEmpty())
            continue;
        for (const QString& known : recognisedPrefixes()) {
            if (line.startsWith(known)) {
                line.remove(0, known.size());
                // One prefix is replaced, not all: "> - a" given "# " becomes "# - a".
                break;
            }
        }
        line.prepend(prefix);
    }
    return {*range, lines.join(u'\n')};
}

// An edit at 4 inserting 6 units puts the caret at 10, or at the text's end if that is shorter.
qsizetype MarkdownFormatting::caretAfter(const Edit& edit, qsizetype newLength) {
    return std::min(edit.range.location + edit.replacement.size(), newLength);
}

} // namespace vantle
