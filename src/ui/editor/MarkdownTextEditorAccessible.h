#pragma once

#include <QAccessibleWidget>

#include <utility>

namespace vantle {

class MarkdownTextEditor;

// What screen readers read of the editor. The text view's stock interface
// takes each paragraph's layout for a place in the document and the
// scroll bar for pixels, but a plain text view lays every paragraph out
// from its own top and scrolls by lines: boxes came out stacked on the
// first lines and no point held a character. This one asks the view
// where it draws each character.
class MarkdownTextEditorAccessible : public QAccessibleWidget,
                                     public QAccessibleTextInterface,
                                     public QAccessibleEditableTextInterface {
public:
    explicit MarkdownTextEditorAccessible(MarkdownTextEditor* editor);

    // Makes editors use this interface; safe to call many times.
    static void install();

    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    MarkdownTextEditor* editor() const;
    // The text between two offsets, clamped to the text, in a cursor of
    // the editor's document.
    QTextCursor cursorFor(int startOffset, int endOffset) const;
    // The line drawn around `offset`, from its start to the next one's.
    std::pair<int, int> lineAt(int offset) const;
    // The stretch around `offset` that `boundaryType` makes.
    QString boundaryAt(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const;
};

} // namespace vantle
