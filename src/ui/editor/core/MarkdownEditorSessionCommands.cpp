/*
 * Turns formatting requests into edits of the open text: a command stops if the session isn't
 * editable, otherwise a range and its replacement go to runEdit, the one place here that changes
 * the buffer.
 */
#include "MarkdownEditorSession.h"

#include <algorithm>

namespace vantle {

// ---- Formatting commands ----

bool MarkdownEditorSession::canRunCommand() const {
    return isEditable();
}

void MarkdownEditorSession::applyEdit(Range range, const QString& replacement) {
    if (!canRunCommand())
        return;
    runEdit({range, replacement});
}

// Doesn't check editability itself; callers must do so first.
void MarkdownEditorSession::runEdit(const MarkdownFormatting::Edit& edit) {
    QString& text = m_buffer.content;
    // Start is clamped before length, whose limit depends on it: in a 10-character text, location
    // 8 with length 5 replaces the last 2, and a location past the end appends.
    const qsizetype start = std::clamp<qsizetype>(edit.range.location, 0, text.size());
    const qsizetype length = std::clamp<qsizetype>(edit.range.length, 0, text.size() - start);
    text.replace(start, length, edit.replacement);
    ++m_revision;
    m_lastEditRevision = m_revision;
    m_selection = Range{std::min(start + edit.replacement.size(), text.size()), 0};
    takeEdit();
    // Emitted last, so listeners find the new text, revision and caret in place.
    emit editorChanged();
}

void MarkdownEditorSession::wrap(MarkdownFormatting::Wrap kind) {
    if (!canRunCommand())
        return;
    runEdit(MarkdownFormatting::wrap(kind, m_buffer.content, m_selection));
}

void MarkdownEditorSession::applyLinePrefix(const QString& prefix, const QString& placeholder) {
    if (!canRunCommand())
        return;
    runEdit(MarkdownFormatting::linePrefix(prefix, placeholder, m_buffer.content, m_selection));
}

void MarkdownEditorSession::applyHeading(int level) {
    // Out-of-range levels are clamped, not refused: 0 gives one #, 9 gives six.
    applyLinePrefix(QString(std::clamp(level, 1, 6), u'#') + u' ', QStringLiteral("Heading"));
}

void MarkdownEditorSession::applyBulletList() {
    applyLinePrefix(QStringLiteral("- "), QStringLiteral("List item"));
}
void MarkdownEditorSession::applyNumberedList() {
    applyLinePrefix(QStringLiteral("1. "), QStringLiteral("List item"));
}
void MarkdownEditorSession::applyTask() {
    applyLinePrefix(QStringLiteral("- [ ] "), QStringLiteral("Task"));
}
void MarkdownEditorSession::applyQuote() {
    applyLinePrefix(QStringLiteral("> "), QStringLiteral("Quote"));
}

} // namespace vantle
