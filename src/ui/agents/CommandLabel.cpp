/*
 * Displays the text with its break marks and sends the copy key, the mouse selection and the
 * context menu's Copy through selectedCommand(), so what reaches the clipboard is the command
 * without those marks.
 */
#include "CommandLabel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace vantle {

CommandLabel::CommandLabel(const QString& command, const QFont& font, const ThemeColor& color, QWidget* parent)
    : ThemedLabel(QString(), font, color, parent), m_breaks(command) {
    setWordWrap(true);
    setSelectable(true);
    setFullText(m_breaks.shown());
    // Screen readers get the unmarked command.
    setAccessibleName(command);
}

QString CommandLabel::selectedCommand() const {
    if (!hasSelectedText())
        return {};
    // Both numbers count characters of the label's text, marks included, as commandPart() expects.
    return m_breaks.commandPart(selectionStart(), selectedText().size());
}

void CommandLabel::keyPressEvent(QKeyEvent* event) {
    // The label's own copy would carry the break marks.
    if (event == QKeySequence::Copy) {
        // With nothing selected the clipboard keeps its content; the key is still accepted and
        // does not reach the base class.
        if (hasSelectedText())
            QGuiApplication::clipboard()->setText(selectedCommand());
        event->accept();
        return;
    }
    ThemedLabel::keyPressEvent(event);
}

void CommandLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first, so the selection is settled before it is read.
    ThemedLabel::mouseReleaseEvent(event);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && hasSelectedText())
        clipboard->setText(selectedCommand(), QClipboard::Selection);
}

void CommandLabel::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Copy"), this, [this] {
        QGuiApplication::clipboard()->setText(selectedCommand());
    });
    copy->setEnabled(hasSelectedText());
    menu.addAction(QStringLiteral("Select All"), this, [this] { setSelection(0, text().size()); });
    menu.exec(event->globalPos());
}

} // namespace vantle
