#include "EditorFindBar.h"

#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QPlainTextEdit>

namespace vantle {

EditorFindBar::EditorFindBar(QPlainTextEdit* editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Find"));
    m_field->setAccessibleName(QStringLiteral("Find in file"));
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    m_status = new QLabel(this);
    m_status->setFont(Fonts::system(11));
    const ButtonStyle style = ButtonStyle::secondary(ThemedButtonSize::compact);
    auto* previous = new StyledButton(style, QStringLiteral("Previous"), this);
    auto* next = new StyledButton(style, QStringLiteral("Next"), this);
    auto* done = new StyledButton(style, QStringLiteral("Done"), this);
    // Tab reaches the buttons; a click leaves the keys in the field.
    for (StyledButton* button : {previous, next, done})
        button->setFocusPolicy(Qt::TabFocus);
    row->addWidget(m_field, 1);
    row->addWidget(m_status);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(done);
    connect(previous, &QAbstractButton::clicked, this, &EditorFindBar::findPrevious);
    connect(next, &QAbstractButton::clicked, this, &EditorFindBar::findNext);
    connect(done, &QAbstractButton::clicked, this, &EditorFindBar::close);
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_status->clear(); });
    connect(m_editor, &QPlainTextEdit::selectionChanged, this, [this] {
        if (!isShowingMatch())
            m_match = {-1, -1};
    });
    hide();
}

void EditorFindBar::open() {
    const QString selected = m_editor->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_field->setText(selected);
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void EditorFindBar::close() {
    // The editor first: hiding the bar with the keys in it would pass them
    // on down the window on their way back.
    m_editor->setFocus(Qt::OtherFocusReason);
    hide();
    m_status->clear();
}

bool EditorFindBar::findNext() {
    return find(false);
}

bool EditorFindBar::findPrevious() {
    return find(true);
}

bool EditorFindBar::find(bool backward) {
    const QString text = m_field->text();
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextDocument* document = m_editor->document();
    // From the far side of the current match, so that it is not found again.
    const QTextCursor current = m_editor->textCursor();
    QTextCursor found =
        document->find(text, backward ? current.selectionStart() : current.selectionEnd(), flags);
    if (found.isNull()) {
        // Round the end of the text to its other side.
        QTextCursor from(document);
        from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        found = document->find(text, from, flags);
    }
    if (found.isNull()) {
        m_status->setText(QStringLiteral("Not found"));
        return false;
    }
    m_status->clear();
    m_match = {found.selectionStart(), found.selectionEnd()};
    m_editor->setTextCursor(found);
    reveal();
    return true;
}

void EditorFindBar::reveal() {
    // The text view scrolls a match from below just inside the bottom edge
    // (from above, to the top edge), where its line's room is cut off: a
    // match without a line to spare from either edge comes to the middle.
    m_editor->ensureCursorVisible();
    QTextCursor start = m_editor->textCursor();
    start.setPosition(start.selectionStart());
    const QRect first = m_editor->cursorRect(start);
    const QRect last = m_editor->cursorRect();
    const int room = last.height();
    const QRect view = m_editor->viewport()->rect();
    if (first.top() < view.top() + room || last.bottom() > view.bottom() - room)
        m_editor->centerCursor();
}

bool EditorFindBar::isShowingMatch() const {
    const QTextCursor cursor = m_editor->textCursor();
    return cursor.hasSelection() && m_match == std::pair(cursor.selectionStart(), cursor.selectionEnd());
}

void EditorFindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool EditorFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::FindNext) || key->matches(QKeySequence::FindPrevious)) {
            key->accept(); // the field's, before any window shortcut
            return true;
        }
    }
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::FindNext)) {
            findNext();
            return true;
        }
        if (key->matches(QKeySequence::FindPrevious)) {
            findPrevious();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            (key->modifiers() & Qt::ShiftModifier) ? findPrevious() : findNext();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vantle
