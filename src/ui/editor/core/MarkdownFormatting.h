#pragma once

#include "MarkdownStyler.h"

#include <QString>

namespace vantle {

// The text of each formatting command, as one replacement of the editor's
// text; pure, so the commands can be checked without an editor.
class MarkdownFormatting {
public:
    MarkdownFormatting() = delete;

    enum class Wrap : quint8 { bold, italic, inlineCode, link, codeBlock };

    struct Edit {
        MarkdownStyler::Range range; // of the current text, in UTF-16 units
        QString replacement;
        friend bool operator==(const Edit&, const Edit&) = default;
    };

    // The selection as the commands see it: a range that lies within the
    // text and is not empty, else none.
    static std::optional<MarkdownStyler::Range> selection(const QString& text, MarkdownStyler::Range selected);
    // Where a command without a selection inserts: the selection's location
    // clamped into the text.
    static qsizetype insertionPoint(const QString& text, MarkdownStyler::Range selected);

    static Edit wrap(Wrap kind, const QString& text, MarkdownStyler::Range selected);
    // Puts `prefix` on every selected line (after removing one recognised
    // prefix), or inserts prefix and placeholder at the insertion point.
    static Edit linePrefix(const QString& prefix, const QString& placeholder, const QString& text,
                           MarkdownStyler::Range selected);

    // The caret after an edit: right after the inserted text.
    static qsizetype caretAfter(const Edit& edit, qsizetype newLength);

    // The prefixes linePrefix removes, in the order tried.
    static const QStringList& recognisedPrefixes();
};

} // namespace vantle
