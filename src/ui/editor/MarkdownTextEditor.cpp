#include "MarkdownTextEditor.h"

#include "EditorTextFiller.h"
#include "MarkdownBlockLayout.h"
#include "MarkdownHighlighter.h"
#include "MarkdownTextAttributes.h"
#include "MarkdownTextEditorAccessible.h"

#include "ui/components/Theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QMimeData>
#include <QPointer>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vantle {

namespace {

QString fromDocument(QString text) {
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

MarkdownStyler::Range clamped(MarkdownStyler::Range range, qsizetype length) {
    const qsizetype location = std::clamp<qsizetype>(range.location, 0, length);
    return {location, std::clamp<qsizetype>(range.length, 0, length - location)};
}

} // namespace

MarkdownTextEditor::MarkdownTextEditor(QWidget* parent) : QPlainTextEdit(parent) {
    MarkdownTextEditorAccessible::install();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(false);
    setAutoFillBackground(true);
    // The text view hands its own font to the document at every font
    // change around it (the application's, a parent's): it must be the body
    // font, or plain text shrinks to the window's.
    setFont(MarkdownTextAttributes::baseFont());
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &MarkdownTextEditor::onCursorMoved);
    connect(this, &QPlainTextEdit::selectionChanged, this, &MarkdownTextEditor::onCursorMoved);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MarkdownTextEditor::selectionGeometryChanged);
    m_builder = new EditorDocumentBuilder(this);
    connect(m_builder, &EditorDocumentBuilder::built, this, &MarkdownTextEditor::takeBuiltDocument);
    m_filler = new EditorTextFiller(this);
    connect(m_filler, &EditorTextFiller::filled, this, &MarkdownTextEditor::takeFilledText);
    EditorDocumentBuilder::Setup setup;
    setup.font = MarkdownTextAttributes::baseFont();
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setup.option = option;
    adoptDocument(EditorDocumentBuilder::build(QString(), setup));
}

MarkdownBlockLayout* MarkdownTextEditor::blockLayout() const {
    return qobject_cast<MarkdownBlockLayout*>(document()->documentLayout());
}

EditorDocumentBuilder::Setup MarkdownTextEditor::documentSetup() const {
    EditorDocumentBuilder::Setup setup;
    const QTextDocument* doc = document();
    setup.font = doc->defaultFont();
    setup.option = doc->defaultTextOption();
    setup.scheme = m_highlighter->scheme();
    return setup;
}

void MarkdownTextEditor::adoptDocument(QTextDocument* doc) {
    // The text view deletes a document of its own making; this one deletes
    // those it made.
    const QPointer<QTextDocument> old = document();
    doc->setParent(this);
    m_highlighter = EditorDocumentBuilder::highlighterOf(doc);
    // After the highlighter's own connection, so a change is styled first.
    connect(doc, &QTextDocument::contentsChange, this, &MarkdownTextEditor::onContentsChange);
    {
        // Taking a document over reports its whole text as changed; it is
        // styled already, and restyling two megabytes would hold the window.
        const QSignalBlocker quiet(doc);
        setDocument(doc);
    }
    if (old && old != doc && old->parent() == this)
        delete old.data();
}

void MarkdownTextEditor::startFilling(const QString& text) {
    m_filler->cancel();
    // A new empty document takes the text; the old one goes at once.
    adoptDocument(EditorDocumentBuilder::build(QString(), documentSetup()));
    m_text.clear();
    m_partialText = true;
    // The bar a long text needs is there before the text: shown once it is
    // all in, it would narrow the view and have every line of it laid out
    // again at once.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_filler->start(document(), text);
}

void MarkdownTextEditor::dropPartialText() {
    m_filler->cancel();
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (!std::exchange(m_partialText, false))
        return;
    adoptDocument(EditorDocumentBuilder::build(QString(), documentSetup()));
    m_text.clear();
}

void MarkdownTextEditor::takeFilledText() {
    m_partialText = false;
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text = std::exchange(m_buildingText, QString());
    select(clamped(m_wantedSelection, m_text.size()));
    updateInteraction();
    emit selectionGeometryChanged();
    if (!m_heldInput.empty())
        QMetaObject::invokeMethod(this, &MarkdownTextEditor::replayHeldInput, Qt::QueuedConnection);
}

void MarkdownTextEditor::takeBuiltDocument(QTextDocument* doc) {
    m_partialText = false;
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); // held on by a fill this replaces
    const int scroll = verticalScrollBar()->value();
    m_text = std::exchange(m_buildingText, QString());
    adoptDocument(doc);
    if (m_highlighter->scheme() != m_scheme)
        m_highlighter->setScheme(m_scheme);
    verticalScrollBar()->setValue(scroll);
    select(clamped(m_wantedSelection, m_text.size()));
    updateInteraction();
    emit selectionGeometryChanged();
    if (!m_heldInput.empty())
        QMetaObject::invokeMethod(this, &MarkdownTextEditor::replayHeldInput, Qt::QueuedConnection);
}

bool MarkdownTextEditor::isLoading() const {
    return m_ownerLoading || m_builder->isRunning() || m_filler->isRunning();
}

void MarkdownTextEditor::updateInteraction() {
    const bool loading = isLoading();
    const bool editable = m_ownerEditable && !loading;
    setReadOnly(!editable);
    // A read-only text view hides its caret; it still takes the selection.
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                     : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (loading != m_shownBlank) {
        m_shownBlank = loading;
        viewport()->update();
    }
}

void MarkdownTextEditor::paintEvent(QPaintEvent* event) {
    // While a text is on its way the view shows nothing, not the note
    // before: the file header says it is loading.
    if (m_shownBlank) {
        QPainter(viewport()).fillRect(event->rect(), palette().brush(QPalette::Base));
        return;
    }
    QPlainTextEdit::paintEvent(event);
}

MarkdownTextEditor::~MarkdownTextEditor() = default;

// ---- The owner's text ----

void MarkdownTextEditor::apply(const Input& given) {
    const Input input = given; // the owner may change its copy while the view reports back
    if (input.documentId != m_appliedDocumentId) {
        m_appliedDocumentId = input.documentId;
        m_undo.clear();
        m_heldInput.clear(); // made for a file no longer open, and never shown
    }
    if (!m_hasScheme || input.scheme != m_scheme) {
        m_hasScheme = true;
        m_scheme = input.scheme;
        QPalette p = palette();
        p.setColor(QPalette::Base, Theme::surface().resolved(input.scheme));
        p.setColor(QPalette::Window, Theme::surface().resolved(input.scheme));
        p.setColor(QPalette::Text, MarkdownTextAttributes::labelColor(input.scheme));
        p.setColor(QPalette::Highlight, Theme::accentLime().resolved(input.scheme));
        p.setColor(QPalette::HighlightedText, Theme::onAccent().resolved(input.scheme));
        setPalette(p);
        viewport()->setPalette(p);
        m_highlighter->setScheme(input.scheme);
    }
    m_ownerLoading = input.isLoading;
    m_ownerEditable = input.isEditable;
    m_wantedSelection = input.selection;
    const bool building = m_builder->isRunning() || m_filler->isRunning();
    const QString& shown = building ? m_buildingText : m_text;
    if (input.revision != m_appliedRevision && input.text != shown) {
        const Stretch stretch = differingStretch(m_text, input.text);
        if (!input.undoableRevision &&
            (building || std::max(stretch.removed, stretch.inserted) >= backgroundBuildLength)) {
            m_buildingText = input.text;
            if (input.text.size() > MarkdownTextAttributes::maximumStyledLength) {
                // Too long to be styled: nothing to do away from the window.
                m_builder->cancel();
                startFilling(input.text);
            } else {
                m_filler->cancel(); // what it put in stays until the built text replaces it
                m_builder->start(input.text, documentSetup());
            }
        } else {
            m_builder->cancel();
            dropPartialText();
            m_buildingText.clear();
            const Range old = selectedRange();
            replaceText(input.text, input.undoableRevision ? Change::undoable : Change::programmatic);
            select(clamped(old, m_text.size()));
            emit selectionGeometryChanged();
        }
    }
    m_appliedRevision = input.revision;
    updateInteraction();
    if (m_builder->isRunning() || m_filler->isRunning())
        return; // the selection is placed once the text is in
    const Range wanted = clamped(input.selection, m_text.size());
    if (wanted != selectedRange())
        select(wanted);
    if (!m_heldInput.empty() && !isLoading())
        QMetaObject::invokeMethod(this, &MarkdownTextEditor::replayHeldInput, Qt::QueuedConnection);
}

MarkdownTextEditor::Stretch MarkdownTextEditor::differingStretch(const QString& from, const QString& to) {
    qsizetype prefix = 0;
    const qsizetype limit = std::min(to.size(), from.size());
    while (prefix < limit && to[prefix] == from[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < limit - prefix && to[to.size() - 1 - suffix] == from[from.size() - 1 - suffix])
        ++suffix;
    // Never split a surrogate pair.
    if (prefix > 0 && prefix < to.size() && to[prefix].isLowSurrogate())
        --prefix;
    return {prefix, from.size() - prefix - suffix, to.size() - prefix - suffix};
}

void MarkdownTextEditor::replaceText(const QString& text, Change change) {
    // Only the stretch that differs is replaced, so the rest keeps its
    // layout and styling.
    const Stretch stretch = differingStretch(m_text, text);
    replaceRange(stretch.position, stretch.removed, text.mid(stretch.position, stretch.inserted), change);
}

void MarkdownTextEditor::replaceRange(qsizetype position, qsizetype length, const QString& text, Change change) {
    const Change before = m_change;
    m_change = change;
    QTextCursor cursor(document());
    cursor.setPosition(int(position));
    cursor.setPosition(int(position + length), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    m_change = before;
}

void MarkdownTextEditor::onContentsChange(int position, int removed, int added) {
    if (m_highlighter->isStyling())
        return;
    const qsizetype length = m_text.size();
    const qsizetype docLength = document()->characterCount() - 1;
    if (position < 0 || position > length) {
        resync();
        return;
    }
    // The document counts its closing paragraph mark in some reports.
    const qsizetype removedCount = std::min<qsizetype>(removed, length - position);
    const qsizetype addedCount = std::min<qsizetype>(added, docLength - position);
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(int(position + addedCount), QTextCursor::KeepAnchor);
    const QString inserted = fromDocument(cursor.selectedText());
    const QString removedText = m_text.mid(position, removedCount);
    if (inserted == removedText)
        return; // a change of formats only
    m_text.replace(position, removedCount, inserted);
    if (m_text.size() != docLength) {
        resync();
        return;
    }
    switch (m_change) {
    case Change::user:
        m_undo.record(position, removedText, inserted, m_editSelection.value_or(m_lastSelection), true);
        emit textEdited(m_text);
        break;
    case Change::undoable:
        m_undo.record(position, removedText, inserted, m_lastSelection, false);
        m_undo.seal();
        break;
    case Change::history:
        emit textEdited(m_text);
        break;
    case Change::programmatic:
        break;
    }
}

void MarkdownTextEditor::resync() {
    m_text = fromDocument(document()->toRawText());
    if (m_change == Change::user || m_change == Change::history)
        emit textEdited(m_text);
}

// ---- Selection ----

MarkdownTextEditor::Range MarkdownTextEditor::selectedRange() const {
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void MarkdownTextEditor::select(Range range) {
    QTextCursor cursor(document());
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.location + range.length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void MarkdownTextEditor::onCursorMoved() {
    const Range range = selectedRange();
    if (range == m_lastSelection)
        return;
    m_lastSelection = range;
    emit selectionEdited(range);
    emit selectionGeometryChanged();
}

QRectF MarkdownTextEditor::selectionRect() const {
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return {};
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // Only the paragraphs on screen are measured, so that a selection over a
    // long note lays out no more than is shown; a selection wholly above or
    // below the view is measured at its nearest paragraph.
    const QTextBlock first = document()->findBlock(start);
    const QTextBlock last = document()->findBlock(end);
    QTextBlock shown = firstVisibleBlock();
    const qreal height = viewport()->height();
    if (last.blockNumber() < shown.blockNumber())
        shown = last;
    else if (first.blockNumber() > shown.blockNumber())
        shown = first;
    QRectF bounds;
    for (QTextBlock block = shown; block.isValid() && block.position() <= end; block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (box.top() > height && !bounds.isNull())
            break;
        const QTextLayout* textLayout = block.layout();
        if (!textLayout)
            continue;
        const QPointF origin = box.topLeft();
        const int from = std::max(start, block.position()) - block.position();
        const int to = std::min(end, block.position() + block.length() - 1) - block.position();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const int lineStart = line.textStart();
            const int lineEnd = lineStart + line.textLength();
            if (lineEnd < from || lineStart > to || (lineStart == to && to > from))
                continue;
            const qreal x1 = line.cursorToX(std::max(from, lineStart));
            const qreal x2 = line.cursorToX(std::min(to, lineEnd));
            const QRectF piece(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1), line.height());
            bounds = bounds.isNull() ? piece : bounds.united(piece);
        }
    }
    return bounds; // in viewport coordinates
}

// The plain text view scrolls by lines and places each paragraph's lines
// from the paragraph's own top, so positions are read through the view's
// paragraph geometry, never from the text layouts alone.

namespace {

qreal paragraphEndWidth(const QTextLine& line) { return std::ceil(line.height() / 4); }

} // namespace

QRectF MarkdownTextEditor::characterRect(int position) const {
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || !block.isVisible() || position >= document()->characterCount())
        return {};
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    const QTextLayout* textLayout = block.layout();
    const int at = position - block.position();
    const QTextLine line = textLayout ? textLayout->lineForTextPosition(at) : QTextLine();
    if (!line.isValid())
        return {};
    const int lineEnd = line.textStart() + line.textLength();
    const qreal x1 = line.cursorToX(at);
    // A paragraph's end takes no width of its own: it is given a narrow
    // box after the text, so that the box has a centre.
    if (at >= lineEnd)
        return {box.left() + x1, box.top() + line.y(), paragraphEndWidth(line), line.height()};
    const qreal x2 = line.cursorToX(at + 1);
    return {box.left() + std::min(x1, x2), box.top() + line.y(), std::max<qreal>(std::abs(x2 - x1), 1), line.height()};
}

int MarkdownTextEditor::characterAt(const QPointF& point) const {
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (box.top() > point.y())
            break;
        if (point.y() >= box.bottom())
            continue;
        const QTextLayout* textLayout = block.layout();
        for (int i = 0; textLayout && i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const qreal top = box.top() + line.y();
            if (point.y() < top || point.y() >= top + line.height())
                continue;
            const int lineEnd = line.textStart() + line.textLength();
            const qreal x = point.x() - box.left();
            const qreal left = std::min(line.cursorToX(line.textStart()), line.cursorToX(lineEnd));
            const qreal right = std::max(line.cursorToX(line.textStart()), line.cursorToX(lineEnd));
            if (x < left)
                return -1;
            if (x >= right) {
                // The paragraph's end, in its box after the last line's text.
                const bool lastLine = i == textLayout->lineCount() - 1;
                return lastLine && x < right + paragraphEndWidth(line) ? block.position() + lineEnd : -1;
            }
            return block.position() + line.xToCursor(x, QTextLine::CursorOnCharacter);
        }
        return -1; // between lines: in a paragraph's margin
    }
    return -1;
}

// ---- Undo ----

void MarkdownTextEditor::undo() {
    const std::optional<EditorUndoStack::Step> step = m_undo.takeUndo();
    if (!step)
        return;
    if (m_text.mid(step->position, step->inserted.size()) != step->inserted) {
        m_undo.clear(); // the text moved on without the history
        return;
    }
    replaceRange(step->position, step->inserted.size(), step->removed, Change::history);
    select(clamped(step->selectionBefore, m_text.size()));
}

void MarkdownTextEditor::redo() {
    const std::optional<EditorUndoStack::Step> step = m_undo.takeRedo();
    if (!step)
        return;
    if (m_text.mid(step->position, step->removed.size()) != step->removed) {
        m_undo.clear();
        return;
    }
    replaceRange(step->position, step->removed.size(), step->inserted, Change::history);
    select(Range{step->position + step->inserted.size(), 0});
}

// ---- Layout ----

void MarkdownTextEditor::resizeEvent(QResizeEvent* event) {
    // The layout centres the text column for the new width.
    QPlainTextEdit::resizeEvent(event);
    emit selectionGeometryChanged();
}

} // namespace vantle
