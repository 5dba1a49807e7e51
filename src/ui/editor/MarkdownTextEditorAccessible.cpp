/*
 * Answers a screen reader's questions about the markdown editor's text and carries out its edits.
 * Offsets count characters from the start of the document, and the answers are worked out from the
 * editor's current document and caret at the time of the call. Range reads, caret moves and edits
 * go through cursorFor, which forces offsets into the text. Queries by word, line and the like
 * meet in boundaryAt, which sends lines to lineAt and the other units to Qt's helper. Geometry is
 * converted between the viewport and the screen on the way in and out.
 */
#include "MarkdownTextEditorAccessible.h"

#include "MarkdownTextEditor.h"
#include "ui/components/AccessibleFactory.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <map>

namespace vantle {

MarkdownTextEditorAccessible::MarkdownTextEditorAccessible(MarkdownTextEditor* editor)
    : QAccessibleWidget(editor, QAccessible::EditableText) {}

void MarkdownTextEditorAccessible::install() {
    installAccessibleFactory<MarkdownTextEditor, MarkdownTextEditorAccessible>();
}

// The cast holds because the constructor takes nothing but a MarkdownTextEditor.
MarkdownTextEditor* MarkdownTextEditorAccessible::editor() const {
    return static_cast<MarkdownTextEditor*>(widget());
}

QAccessible::State MarkdownTextEditorAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    state.multiLine = true;
    // The same flag makes replaceText refuse edits, so what is announced matches what is accepted.
    if (editor()->isReadOnly())
        state.readOnly = true;
    else
        state.editable = true;
    return state;
}

QString MarkdownTextEditorAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value)
        return text(0, characterCount());
    return QAccessibleWidget::text(kind);
}

// The casts matter: the caller gets a bare void*, and with several base classes the interface's
// part may lie at another address than the object itself.
void* MarkdownTextEditorAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// The first offset becomes the anchor and the second the caret, so a start beyond the end gives a
// backward selection of the same text. With 10 characters, (8, 50) selects 8 to 10. The editor's
// visible caret stays put until the result is passed to setTextCursor.
QTextCursor MarkdownTextEditorAccessible::cursorFor(int startOffset, int endOffset) const {
    const int count = characterCount();
    QTextCursor cursor(editor()->document());
    cursor.setPosition(std::clamp(startOffset, 0, count));
    cursor.setPosition(std::clamp(endOffset, 0, count), QTextCursor::KeepAnchor);
    return cursor;
}

// ---- Selection and caret ----

void MarkdownTextEditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = editor()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection())
        return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int MarkdownTextEditorAccessible::selectionCount() const { return editor()->textCursor().hasSelection() ? 1 : 0; }

// The view holds one selection, so adding one replaces what was selected.
void MarkdownTextEditorAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void MarkdownTextEditorAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0)
        return;
    // textCursor() hands out a copy, so the change shows once it is set back. The caret stays
    // where it was; the anchor moves to it.
    QTextCursor cursor = editor()->textCursor();
    cursor.clearSelection();
    editor()->setTextCursor(cursor);
}

void MarkdownTextEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        editor()->setTextCursor(cursorFor(startOffset, endOffset));
}

int MarkdownTextEditorAccessible::cursorPosition() const { return editor()->textCursor().position(); }

void MarkdownTextEditorAccessible::setCursorPosition(int position) {
    editor()->setTextCursor(cursorFor(position, position));
}

// ---- Text ----

QString MarkdownTextEditorAccessible::text(int startOffset, int endOffset) const {
    // selectedText() marks paragraph ends with U+2029. Swapping one character for one keeps the
    // string's indexes in step with document offsets.
    return cursorFor(startOffset, endOffset).selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

QString MarkdownTextEditorAccessible::boundaryAt(int offset, QAccessible::TextBoundaryType boundaryType,
                                                 int* startOffset, int* endOffset) const {
    const auto [start, end] = boundaryType == QAccessible::LineBoundary
                                  ? lineAt(offset)
                                  : QAccessible::qAccessibleTextBoundaryHelper(cursorFor(offset, offset), boundaryType);
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

std::pair<int, int> MarkdownTextEditorAccessible::lineAt(int offset) const {
    // Lines are the lines drawn, as Up and Down move the caret by, each
    // with the spaces it wraps at and its paragraph's end: the next line
    // starts where one ends.
    const int count = characterCount();
    const QTextDocument* document = editor()->document();
    const QTextBlock block = document->findBlock(std::clamp(offset, 0, count));
    // A block's length includes its paragraph end, which the last paragraph's share of the count
    // lacks. For "ab\ncd", count 5, the blocks end at 3 and at min(6, 5) = 5.
    const int paragraphEnd = std::min(block.position() + block.length(), count);
    document->documentLayout()->blockBoundingRect(block); // lays it out when it has not been
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout ? layout->lineForTextPosition(offset - block.position()) : QTextLine();
    // Where the layout has no line for the offset, the whole paragraph stands in for it.
    if (!line.isValid())
        return {block.position(), paragraphEnd};
    const int start = block.position() + line.textStart();
    // The layout's text lacks the paragraph end, so the last line takes it from paragraphEnd. A
    // paragraph at 10 with 12 characters, wrapped after 7, gives 10–17 and 17–23. Ending at 22
    // instead would make textAfterOffset find the same line again.
    if (line.lineNumber() == layout->lineCount() - 1)
        return {start, paragraphEnd};
    return {start, start + line.textLength()};
}

QString MarkdownTextEditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                       int* startOffset, int* endOffset) const {
    boundaryAt(offset, boundaryType, startOffset, endOffset);
    if (*startOffset <= 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    return boundaryAt(*startOffset - 1, boundaryType, startOffset, endOffset);
}

QString MarkdownTextEditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                      int* startOffset, int* endOffset) const {
    boundaryAt(offset, boundaryType, startOffset, endOffset);
    const int count = characterCount();
    if (*endOffset >= count) {
        *startOffset = *endOffset = count;
        return {};
    }
    // Ends are exclusive, so the end offset is already the next unit's first character.
    return boundaryAt(*endOffset, boundaryType, startOffset, endOffset);
}

QString MarkdownTextEditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                   int* startOffset, int* endOffset) const {
    return boundaryAt(offset, boundaryType, startOffset, endOffset);
}

int MarkdownTextEditorAccessible::characterCount() const {
    // The document's count holds the last paragraph's end, which the text does not.
    return std::max(editor()->document()->characterCount() - 1, 0);
}

// ---- Geometry ----

QRect MarkdownTextEditorAccessible::characterRect(int offset) const {
    if (offset < 0 || offset >= characterCount())
        return {};
    // Rounds outward, so the whole-pixel box still covers the character.
    const QRect box = editor()->characterRect(offset).toAlignedRect();
    if (box.isEmpty())
        return {};
    return box.translated(editor()->viewport()->mapToGlobal(QPoint(0, 0)));
}

int MarkdownTextEditorAccessible::offsetAtPoint(const QPoint& point) const {
    const QWidget* viewport = editor()->viewport();
    const QPoint local = viewport->mapFromGlobal(point);
    if (!viewport->rect().contains(local))
        return -1;
    const int offset = editor()->characterAt(local);
    // A -1 from characterAt passes through unchanged; a hit at or past the count is turned into
    // -1.
    return offset < characterCount() ? offset : -1;
}

void MarkdownTextEditorAccessible::scrollToSubstring(int, int) {
    // Readers move the caret, which the view keeps in sight.
}

QString MarkdownTextEditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    const int count = characterCount();
    // -2 stands for the caret. It is resolved first because a caret at the end of the text must
    // then step back to the last character: with count 10, -2 becomes 10, then 9. In an empty text
    // this ends at -1 and is rejected below.
    if (offset == -2)
        offset = cursorPosition();
    if (offset == -1 || offset == count)
        offset = count - 1;
    const QTextDocument* document = editor()->document();
    const QTextBlock block = document->findBlock(offset);
    if (offset < 0 || offset > count || !block.isValid()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // The styling is the highlighter's, kept on the paragraph's layout: the
    // run is the stretch that no styled range starts or ends in.
    const int at = offset - block.position();
    // The run starts as the whole paragraph and shrinks around the character. With styled ranges
    // 3–8 and 12–15, position 10 gives 8–12 and position 5 gives 3–8.
    int from = 0;
    int to = block.length();
    QTextCharFormat format = block.charFormat();
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        const int rangeEnd = range.start + range.length;
        if (range.start <= at && at < rangeEnd) {
            // Ranges may overlap; where two set the same property, the later one wins.
            format.merge(range.format);
            from = std::max(from, range.start);
            to = std::min(to, rangeEnd);
        } else if (rangeEnd <= at) {
            from = std::max(from, rangeEnd);
        } else {
            to = std::min(to, range.start);
        }
    }
    *startOffset = block.position() + from;
    *endOffset = std::min(block.position() + to, count);
    // What the merged format leaves unset comes from the document's default font.
    const QFont font = format.font().resolve(document->defaultFont());
    // The map sorts by name, so the output order is fixed: font-size, though added last, comes out
    // second.
    std::map<QString, QString> values{
        {QStringLiteral("font-family"), QStringLiteral("\"%1\"").arg(font.family())},
        {QStringLiteral("font-weight"), font.weight() > QFont::Normal ? QStringLiteral("bold") : QStringLiteral("normal")},
        {QStringLiteral("font-style"), font.italic() ? QStringLiteral("italic") : QStringLiteral("normal")}};
    // A font sized in pixels reports -1 here, and the size is then left out.
    if (font.pointSize() > 0)
        values.emplace(QStringLiteral("font-size"), QStringLiteral("%1pt").arg(font.pointSize()));
    QString result;
    for (const auto& [name, value] : values)
        result += name + u':' + value + u';';
    return result;
}

// ---- Editing ----

void MarkdownTextEditorAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void MarkdownTextEditorAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void MarkdownTextEditorAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    // A text still loading, or one the owner keeps from edits, takes none.
    if (editor()->isReadOnly())
        return;
    // Inserting over a selection replaces it, so this one call serves deletion (empty text) and
    // insertion (equal offsets) too. It edits the document through a separate cursor, not the
    // editor's own selection.
    cursorFor(startOffset, endOffset).insertText(text);
}

} // namespace vantle
