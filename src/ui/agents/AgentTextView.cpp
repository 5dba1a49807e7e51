#include "AgentTextView.h"

#include "InlineMarkdown.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QScopedValueRollback>
#include <QTextCharFormat>
#include <QTextCursor>

#include <cmath>

namespace vantle {

AgentTextView::AgentTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QString());
    setAttribute(Qt::WA_TranslucentBackground);
    document()->setDocumentMargin(0);
    setFont(Fonts::system(14));
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &AgentTextView::render);
    // Long texts are laid out a piece at a time: the height follows each piece.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
}

void AgentTextView::setMarkdown(const QString& text) {
    if (text == m_markdown)
        return;
    m_markdown = text;
    render();
}

void AgentTextView::render() {
    const ColorScheme scheme = Appearance::shared().scheme();
    QTextCharFormat base;
    base.setFont(Fonts::system(14));
    base.setForeground(Theme::textPrimary().resolved(scheme));

    document()->clear();
    QTextCursor cursor(document());
    cursor.setCharFormat(base);
    for (const InlineMarkdown::Run& run : InlineMarkdown::parse(m_markdown)) {
        QTextCharFormat format = base;
        QFont font = run.code ? Fonts::monospaced(13) : Fonts::system(14);
        if (run.strong)
            font.setWeight(QFont::Bold);
        font.setItalic(run.emphasis);
        font.setStrikeOut(run.strikethrough);
        if (!run.link.isEmpty()) {
            font.setUnderline(true);
            format.setForeground(Theme::accentText().resolved(scheme));
            format.setToolTip(plainToolTip(run.link));
        }
        if (run.code)
            format.setBackground(Theme::washStrong().resolved(scheme));
        format.setFont(font);
        // insertText takes the characters as they are: no markup is read.
        cursor.insertText(run.text, format);
    }
    fitHeight();
}

QSize AgentTextView::sizeHint() const {
    return {QTextEdit::sizeHint().width(), int(std::ceil(document()->size().height()))};
}

QSize AgentTextView::minimumSizeHint() const { return {0, int(std::ceil(document()->size().height()))}; }

void AgentTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void AgentTextView::fitHeight() {
    if (m_fitting)
        return;
    QScopedValueRollback<bool> fitting(m_fitting, true);
    document()->setTextWidth(viewport()->width() > 0 ? viewport()->width() : -1);
    const int height = std::max(1, int(std::ceil(document()->size().height())));
    if (height != this->height()) {
        setFixedHeight(height);
        updateGeometry();
    }
}

} // namespace vantle
