#include "LazyTextLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace vantle {

namespace {

qint64 units(qreal pixels) { return std::llround(pixels * 64); }

// The widest line Qt's layout gives a document without a width.
constexpr qreal kUnboundedWidth = qreal(INT_MAX / 256);

} // namespace

LazyTextLayout::LazyTextLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {}

const LazyTextLayout::FontLine& LazyTextLayout::fontLine(const QFont& font) const {
    const QString key = font.key();
    auto found = m_fontLines.constFind(key);
    if (found != m_fontLines.constEnd())
        return *found;
    // One line of the font, laid out as a paragraph's lines are.
    QTextLayout sample(QStringLiteral("x"), font);
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(kUnboundedWidth);
    sample.endLayout();
    const QFontMetricsF metrics(font);
    return *m_fontLines.insert(
        key, {line.ascent(), line.descent(), line.leading(), metrics.averageCharWidth(), metrics.maxWidth()});
}

LazyTextLayout::FontLine LazyTextLayout::formatLine(int formatIndex) const {
    auto found = m_formatLines.constFind(formatIndex);
    if (found != m_formatLines.constEnd())
        return *found;
    const QTextCharFormat format = document()->allFormats().value(formatIndex).toCharFormat();
    return *m_formatLines.insert(formatIndex, fontLine(format.font().resolve(document()->defaultFont())));
}

qreal LazyTextLayout::width() const { return m_width; }

qreal LazyTextLayout::top(int blockNumber) const { return qreal(m_heights.offset(blockNumber)) / kUnit; }

bool LazyTextLayout::isLaidOut(const QTextBlock& block) const {
    const int number = block.blockNumber();
    return number >= 0 && size_t(number) < m_laidOut.size() && m_laidOut[size_t(number)];
}

bool LazyTextLayout::ensureLaidOut(const QTextBlock& block) const {
    const int number = block.blockNumber();
    if (number < 0 || size_t(number) >= m_laidOut.size())
        return false;
    bool changed = false;
    if (!m_laidOut[size_t(number)]) {
        const int height = layOut(block);
        m_laidOut[size_t(number)] = 1;
        changed = height != m_heights.height(number);
        if (changed) {
            m_shifts.emplace_back(top(number), qreal(height - m_heights.height(number)) / kUnit);
            m_heights.set(number, height);
            heightChanged();
        }
    }
    block.layout()->setPosition(QPointF(0, top(number)));
    return changed;
}

int LazyTextLayout::layOut(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    QTextOption option = document()->defaultTextOption();
    const Qt::LayoutDirection direction = block.textDirection();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    if (format.nonBreakableLines() || width() < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    const qreal available = width() < 0 ? kUnboundedWidth : width();

    qint64 y = 0;
    qint64 bottom = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        // The view wraps at words, and anywhere in a word wider than the
        // line: no line is wider than the width.
        line.setLineWidth(available);
        line.setPosition(QPointF(0, qreal(y) / kUnit));
        bottom = y + units(line.height());
        y += units(std::ceil(line.ascent() + line.descent() + line.leading()));
        ++m_linesLaidOut;
    }
    layout->endLayout();
    return int(std::max(y, bottom));
}

int LazyTextLayout::estimate(const QTextBlock& block) const {
    qreal ascent = 0;
    qreal descent = 0;
    qreal leading = 0;
    qreal average = 0;
    auto take = [&](int formatIndex) {
        const FontLine line = formatLine(formatIndex);
        ascent = std::max(ascent, line.ascent);
        descent = std::max(descent, line.descent);
        leading = std::max(leading, line.leading);
        average = std::max(average, line.averageWidth);
    };
    bool any = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        take(it.fragment().charFormatIndex());
        any = true;
    }
    if (!any)
        take(block.charFormatIndex());
    const qint64 lineHeight = units(std::ceil(ascent + descent + leading));
    // Wrapped at the width by the average character: exact for a line that
    // fits, which is most of a code block.
    qint64 lines = 1;
    if (width() > 0)
        lines = std::max<qint64>(1, qint64(std::ceil(qreal(block.length() - 1) * average / width())));
    return int(std::min<qint64>(INT_MAX, lines * lineHeight));
}

qreal LazyTextLayout::takeShiftAbove(qreal y) {
    qreal shift = 0;
    for (const auto& [top, delta] : std::exchange(m_shifts, {})) {
        if (top < y + shift)
            shift += delta;
    }
    return shift;
}

void LazyTextLayout::restartFrom(const QTextBlock& first) {
    const int from = first.isValid() ? first.blockNumber() : int(m_heights.size());
    m_heights.truncate(from);
    m_laidOut.resize(size_t(from));
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        m_heights.append(estimate(block));
        m_laidOut.push_back(0);
    }
}

void LazyTextLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    QTextDocument* document = this->document();
    const qreal width = document->pageSize().width();
    // What moved is told against the text as it was: new text starts anew.
    m_shifts.clear();
    const QSizeF before = documentSize();
    QTextBlock first;
    // The whole document announced as new: a new width, font or layout.
    if (from == 0 && charsRemoved == 0 && charsAdded == document->characterCount()) {
        m_width = width;
        size_t number = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next(), ++number) {
            if (number < m_laidOut.size() && m_laidOut[number])
                block.clearLayout();
        }
        m_heights.clear();
        m_laidOut.clear();
        m_formatLines.clear();
        first = document->begin();
    } else {
        m_width = width;
        // Emptied, the document may number its formats anew.
        if (document->characterCount() <= 1)
            m_formatLines.clear();
        first = document->findBlock(from);
        const QTextBlock last = document->findBlock(std::max(0, from + charsAdded - 1));
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            block.clearLayout();
            if (block == last)
                break;
        }
    }
    restartFrom(first);
    const qreal changedTop = first.isValid() ? top(first.blockNumber()) : 0;
    emit update(QRectF(0, changedTop, kUnboundedWidth, kUnboundedWidth));
    const QSizeF after = documentSize();
    if (after != before)
        emit documentSizeChanged(after);
}

void LazyTextLayout::heightChanged() const {
    if (m_announcing)
        return;
    m_announcing = true;
    // Found while painting or answering a query: the view is resized and
    // painted again once that is over.
    QTimer::singleShot(0, const_cast<LazyTextLayout*>(this), [this] {
        m_announcing = false;
        auto* self = const_cast<LazyTextLayout*>(this);
        emit self->documentSizeChanged(documentSize());
        emit self->update(QRectF(0, 0, kUnboundedWidth, kUnboundedWidth));
    });
}

QSizeF LazyTextLayout::documentSize() const {
    return {std::max<qreal>(0, width()), qreal(m_heights.total()) / kUnit};
}

QRectF LazyTextLayout::frameBoundingRect(QTextFrame* frame) const {
    if (frame != document()->rootFrame())
        return {};
    return {QPointF(0, 0), documentSize()};
}

QRectF LazyTextLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid() || block.document() != document())
        return {};
    ensureLaidOut(block);
    const int number = block.blockNumber();
    if (number >= m_heights.size())
        return {};
    return {0, top(number), std::max<qreal>(0, width()), qreal(m_heights.height(number)) / kUnit};
}

void LazyTextLayout::draw(QPainter* painter, const PaintContext& context) {
    if (m_heights.size() == 0)
        return;
    const bool clipped = context.clip.isValid();
    const qreal clipBottom = clipped ? context.clip.bottom() : qreal(m_heights.total()) / kUnit;
    int number = clipped ? int(m_heights.rowAt(units(context.clip.top()))) : 0;
    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    for (QTextBlock block = document()->findBlockByNumber(number); block.isValid(); block = block.next(), ++number) {
        if (top(number) > clipBottom)
            break;
        ensureLaidOut(block);
        const int position = block.position();
        const int length = block.length();
        QList<QTextLayout::FormatRange> selections;
        for (const Selection& range : context.selections) {
            const int start = range.cursor.selectionStart() - position;
            const int end = range.cursor.selectionEnd() - position;
            if (start < length && end > 0 && end > start)
                selections.append({start, end - start, range.format});
        }
        QTextLayout* layout = block.layout();
        layout->draw(painter, QPointF(), selections, clipped ? context.clip : QRectF());
        if (context.cursorPosition >= position && context.cursorPosition < position + length)
            layout->drawCursor(painter, QPointF(), context.cursorPosition - position, m_cursorWidth);
    }
    painter->setPen(pen);
}

int LazyTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    if (m_heights.size() == 0)
        return -1;
    int number = int(m_heights.rowAt(units(std::max<qreal>(0, point.y()))));
    QTextBlock block = document()->findBlockByNumber(number);
    ensureLaidOut(block);
    // Laid out now, the block may end above the point: the next one holds it.
    while (point.y() >= top(number) + qreal(m_heights.height(number)) / kUnit && block.next().isValid()) {
        block = block.next();
        ++number;
        ensureLaidOut(block);
    }
    const QTextLayout* layout = block.layout();
    const QPointF local = point - layout->position();
    if (layout->lineCount() == 0)
        return accuracy == Qt::ExactHit ? -1 : block.position();
    QTextLine line = layout->lineAt(layout->lineCount() - 1);
    for (int i = 0; i < layout->lineCount(); ++i) {
        if (local.y() < layout->lineAt(i).rect().bottom()) {
            line = layout->lineAt(i);
            break;
        }
    }
    if (accuracy == Qt::ExactHit) {
        const QRectF text = line.naturalTextRect();
        if (local.y() < text.top() || local.y() > text.bottom() || local.x() < text.left() || local.x() > text.right())
            return -1;
    }
    return block.position() + line.xToCursor(local.x());
}

QTextCharFormat LazyTextLayout::charFormatAt(const QPointF& point) const {
    const int position = hitTest(point, Qt::ExactHit);
    if (position < 0)
        return {};
    const QTextBlock block = document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position))
            return fragment.charFormat();
    }
    return {};
}

} // namespace vantle
