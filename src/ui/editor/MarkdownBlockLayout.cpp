#include "MarkdownBlockLayout.h"

#include "MarkdownTextAttributes.h"

#include "ui/editor/core/EditorGeometry.h"

#include <QPaintDevice>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vantle {

MarkdownBlockLayout::MarkdownBlockLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document), m_blockCount(document->blockCount()) {}

qreal MarkdownBlockLayout::viewWidth() const {
    // The plain layout keeps the view's width to itself; its frame is as
    // wide, since no wrapped line is wider.
    return frameBoundingRect(nullptr).width();
}

qreal MarkdownBlockLayout::horizontalInset() const { return EditorGeometry::horizontalInset(viewWidth()); }

qreal MarkdownBlockLayout::scale() const {
    // Margins and line spacing are in points, as the rich text layout takes them.
    const QPaintDevice* device = paintDevice();
    return device ? device->logicalDpiY() / 96.0 : 1.0;
}

QPointF MarkdownBlockLayout::firstLineOrigin(const QTextBlock& block) const {
    const QTextBlockFormat format = block.blockFormat();
    qreal y = EditorGeometry::kVerticalInset;
    const QTextBlock previous = block.previous();
    if (previous.isValid()) {
        // Margins between paragraphs collapse into the larger one.
        y = std::max<qreal>(std::max(format.topMargin(), previous.blockFormat().bottomMargin()) * scale(), 0);
    }
    const qreal x = horizontalInset() + format.leftMargin() + format.indent() * document()->indentWidth() +
                    format.textIndent();
    return {x, y};
}

bool MarkdownBlockLayout::isPlaced(const QTextBlock& block) const {
    // The plain layout lays a paragraph changed on its own out itself, at
    // the left edge, then asks for its rectangle here; a paragraph whose
    // neighbour changed its margin below moves too.
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return false;
    const QPointF at = layout->lineAt(0).position();
    const QPointF wanted = firstLineOrigin(block);
    return std::abs(at.x() - wanted.x()) < 0.01 && std::abs(at.y() - wanted.y()) < 0.01;
}

void MarkdownBlockLayout::place(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const QPointF origin = firstLineOrigin(block);
    const qreal width = viewWidth();
    const qreal left = origin.x() - format.textIndent();
    const qreal right = width > 0 ? width - horizontalInset() - format.rightMargin() : qreal(INT_MAX);
    const qreal s = scale();
    QTextOption option = document()->defaultTextOption();
    option.setTabs(format.tabPositions());
    layout->setTextOption(option);
    // A long paragraph is laid out more than once after an edit (by the
    // plain layout, then here): its shaped text is kept between the two.
    layout->setCacheEnabled(block.length() > MarkdownTextAttributes::longParagraphLength);
    if (!layout->position().isNull())
        layout->setPosition(QPointF());
    qreal y = origin.y();
    bool first = true;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        const qreal x = first ? origin.x() : left;
        line.setLineWidth(std::max<qreal>(right - x, 1));
        line.setPosition(QPointF(x, y));
        y += format.lineHeight(std::ceil(line.ascent() + line.descent() + line.leading()), s);
        first = false;
    }
    layout->endLayout();
    const int before = document()->lineCount();
    const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    if (document()->lineCount() != before)
        reportLineCount();
}

qreal MarkdownBlockLayout::linesBottom(const QTextBlock& block) const {
    const QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0)
        return 0;
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    const QTextBlockFormat format = block.blockFormat();
    const qreal s = scale();
    const qreal advance = format.lineHeight(std::ceil(last.ascent() + last.descent() + last.leading()), s);
    return last.y() + std::max(advance, format.lineHeight(last.height(), s));
}

QRectF MarkdownBlockLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid())
        return {};
    if (!isPlaced(block))
        place(block);
    if (!block.isVisible())
        return {};
    qreal height = linesBottom(block);
    if (!block.next().isValid())
        height += std::max<qreal>(block.blockFormat().bottomMargin() * scale(), 0) + EditorGeometry::kVerticalInset;
    const qreal right = block.layout()->boundingRect().right() + horizontalInset();
    return QRectF(0, 0, std::max(viewWidth(), right), height);
}

void MarkdownBlockLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    // A change inside one paragraph: the plain layout takes the removed and
    // the added characters for one stretch, so a restyled paragraph (which
    // reports all its characters as both) reaches into the next one, whose
    // layout it then drops; and it lays the paragraph out three times (for
    // its old rectangle, at the left edge, for its new one). In a paragraph
    // of tens of thousands of characters each pass holds the window, so it
    // is laid out once, here, and the view redrawn.
    QTextDocument* doc = document();
    const QTextBlock block = doc->findBlock(from);
    const bool oneBlock = block.isValid() && block.isVisible() && doc->blockCount() == m_blockCount &&
                          block.contains(from + std::max(charsAdded, 1) - 1);
    m_blockCount = doc->blockCount();
    if (!oneBlock) {
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        return;
    }
    place(block);
    emit update(QRectF(0., -doc->documentMargin(), 1e9, 1e9));
}

void MarkdownBlockLayout::reportLineCount() const {
    // The view answers by reading paragraph sizes, which may lay out more
    // paragraphs; those are reported once it is done.
    if (m_reporting) {
        m_reportAgain = true;
        return;
    }
    m_reporting = true;
    auto* self = const_cast<MarkdownBlockLayout*>(this);
    do {
        m_reportAgain = false;
        emit self->documentSizeChanged(documentSize());
    } while (m_reportAgain);
    m_reporting = false;
}

} // namespace vantle
