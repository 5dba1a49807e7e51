#include "ComposerField.h"

#include "RunPanelModel.h"
#include "ui/components/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace vantle {

ComposerField::ComposerField(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(Fonts::system(14));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    document()->setDocumentMargin(0);
    connect(this, &QPlainTextEdit::textChanged, this, &ComposerField::fitHeight);
    fitHeight();
}

int ComposerField::visibleLines() const {
    // The plain-text layout measures its document in lines.
    const int lines = int(std::ceil(document()->documentLayout()->documentSize().height()));
    return std::clamp(lines, kMinLines, kMaxLines);
}

int ComposerField::heightFor(int lines) const {
    const QMargins margins = contentsMargins();
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ComposerField::sizeHint() const { return {QPlainTextEdit::sizeHint().width(), heightFor(visibleLines())}; }

QSize ComposerField::minimumSizeHint() const { return {0, heightFor(kMinLines)}; }

void ComposerField::keyPressEvent(QKeyEvent* event) {
    switch (RunPanelModel::composerKey(event->key(), event->modifiers())) {
    case RunPanelModel::ComposerKey::send:
        event->accept();
        emit submitted();
        return;
    case RunPanelModel::ComposerKey::newline:
        // A plain line feed, not the line separator Shift+Return would give.
        event->accept();
        insertPlainText(QStringLiteral("\n"));
        return;
    case RunPanelModel::ComposerKey::other:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void ComposerField::fitHeight() {
    const int height = heightFor(visibleLines());
    if (height != this->height())
        setFixedHeight(height);
    // Past five lines the field scrolls within itself.
    const bool fits = document()->documentLayout()->documentSize().height() <= kMaxLines;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Up to five lines it shows them all, from the first line's first letter:
    // a scroll made while it was narrower or lower (a kept draft put in
    // before the panel was laid out) would hide a line or each line's start.
    if (fits) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
}

} // namespace vantle
