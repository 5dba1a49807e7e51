#include "LazyTextLayout.h"

#include "ParagraphPieces.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextBoundaryFinder>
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

// How many pieces not laid out are laid out to place one piece: what a
// screen reader's question about one character costs.
constexpr int kSeamDepth = 1;

// Whether `line`, laid out `width` wide over the start of `text`, holds at
// least its first word: one that does not fit is broken inside (or runs
// past the width) and goes to a line of its own instead.
bool firstWordFits(const QString& text, const QTextLine& line, qreal width) {
    const int length = line.textLength();
    if (line.naturalTextWidth() > width)
        return false;
    if (length >= text.size())
        return true;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    breaks.setPosition(length);
    return breaks.isAtBoundary();
}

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

bool LazyTextLayout::ensureLaidOut(const QTextBlock& block, int depth) const {
    const int number = block.blockNumber();
    if (number < 0 || size_t(number) >= m_laidOut.size())
        return false;
    bool changed = false;
    if (!m_laidOut[size_t(number)]) {
        changed = place(block, depth);
        // The pieces after it laid out against its last line as it was, or
        // on lines of their own for want of it, are placed again, until one
        // ends as it did.
        for (QTextBlock next = block.next(); next.isValid() && isLaidOut(next) && ParagraphPieces::continues(next);
             next = next.next()) {
            const size_t at = size_t(next.blockNumber());
            if (m_laidOut[at] == 1 && m_placed[at].offered == seamAfter(next.previous()))
                break;
            place(next, kSeamDepth);
        }
    } else if (m_laidOut[size_t(number)] == 2 && depth < kSeamDepth) {
        // Placed on a line of its own for want of the piece before: laid
        // out, that one places it again.
        ensureLaidOut(block.previous(), depth + 1);
    }
    block.layout()->setPosition(QPointF(0, layoutTop(number)));
    return changed;
}

qreal LazyTextLayout::layoutTop(int blockNumber) const {
    const int lift = size_t(blockNumber) < m_placed.size() ? m_placed[size_t(blockNumber)].lift : 0;
    return qreal(m_heights.offset(blockNumber) - lift) / kUnit;
}

LazyTextLayout::Seam LazyTextLayout::seamAfter(const QTextBlock& block) const {
    const QTextLayout* layout = block.layout();
    if (!isLaidOut(block) || layout->lineCount() == 0 || block.textDirection() == Qt::RightToLeft)
        return {};
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    const int number = block.blockNumber();
    const qint64 end = m_heights.height(number) + m_placed[size_t(number)].lift;
    return {last.cursorToX(block.length() - 1), int(end - units(last.y()))};
}

bool LazyTextLayout::place(const QTextBlock& block, int depth) const {
    const int number = block.blockNumber();
    Seam offered;
    bool alone = false;
    if (ParagraphPieces::continues(block)) {
        const QTextBlock previous = block.previous();
        // Further back the line is taken as new: a long paragraph is never
        // laid out whole to place one piece.
        if (!isLaidOut(previous) && depth < kSeamDepth)
            ensureLaidOut(previous, depth + 1);
        alone = !isLaidOut(previous);
        offered = seamAfter(previous);
    }
    const auto [height, lift] = layOut(block, offered);
    m_laidOut[size_t(number)] = alone ? 2 : 1;
    m_placed[size_t(number)] = {offered, lift};
    const bool changed = height != m_heights.height(number);
    if (changed) {
        m_shifts.emplace_back(top(number), qreal(height - m_heights.height(number)) / kUnit);
        m_heights.set(number, height);
        heightChanged();
    }
    return changed;
}

std::pair<int, int> LazyTextLayout::layOut(const QTextBlock& block, Seam seam) const {
    QTextLayout* layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    QTextOption option = document()->defaultTextOption();
    const Qt::LayoutDirection direction = block.textDirection();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    alignment = QStyle::visualAlignment(direction, alignment);
    option.setAlignment(alignment);
    if (format.nonBreakableLines() || width() < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    const qreal available = width() < 0 ? kUnboundedWidth : width();
    // Left to right only: where a line of the other way ends is its left.
    const bool goesOn = seam.x >= 0 && seam.x < available && direction == Qt::LeftToRight &&
                        (alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) == Qt::AlignLeft;

    qint64 y = 0;
    qint64 bottom = 0;
    int lift = 0;
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (goesOn && line.isValid()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(available - seam.x);
        if (firstWordFits(block.text(), line, available - seam.x)) {
            line.setPosition(QPointF(seam.x, 0));
            lift = seam.lift;
            bottom = units(line.height());
            // The next line goes below the taller of the two that share.
            y = std::max<qint64>(units(std::ceil(line.ascent() + line.descent() + line.leading())), lift);
            ++m_linesLaidOut;
            line = layout->createLine();
        }
    }
    for (; line.isValid(); line = layout->createLine()) {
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
    return {int(std::max(y, bottom) - lift), lift};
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
    if (width() > 0) {
        const qreal wrapped = qreal(block.length() - 1) * average / width();
        // A piece that goes on after another starts on its last line, as
        // far along it as the one before ends: by and large its first line
        // is shared as much as the last one is cut short.
        lines = ParagraphPieces::continues(block) ? std::llround(wrapped)
                                                  : std::max<qint64>(1, qint64(std::ceil(wrapped)));
    }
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
    m_placed.resize(size_t(from));
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        m_heights.append(estimate(block));
        m_laidOut.push_back(0);
        m_placed.emplace_back();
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
        m_placed.clear();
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
    // A piece that goes on after another may start on its last line.
    const QTextBlock shown =
        first.isValid() && ParagraphPieces::continues(first) && first.previous().isValid() ? first.previous() : first;
    const qreal changedTop = shown.isValid() ? top(shown.blockNumber()) : 0;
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
    // Asked where a character stands (a screen reader, the caret), a piece
    // is laid out alone: where it goes on is found once it is drawn or hit.
    ensureLaidOut(block, kSeamDepth);
    const int number = block.blockNumber();
    if (number >= m_heights.size())
        return {};
    // From its first line, shared or not: where the caret and a screen
    // reader take the block's lines to stand.
    const qreal from = layoutTop(number);
    return {0, from, std::max<qreal>(0, width()), top(number) + qreal(m_heights.height(number)) / kUnit - from};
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
        // A piece below may still start on the last line drawn.
        if (top(number) > clipBottom &&
            !(ParagraphPieces::continues(block) && top(number) - qreal(seamAfter(block.previous()).lift) / kUnit <= clipBottom))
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
        // The rest of a last line a piece after it goes on on is that
        // piece's: a selection there is its selection, not this line's.
        const QTextBlock next = block.next();
        const bool shares = next.isValid() && ParagraphPieces::continues(next) && layout->lineCount() > 0 &&
                            (ensureLaidOut(next), m_placed[size_t(number) + 1].lift > 0);
        if (shares) {
            painter->save();
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            const QRectF line = last.rect().translated(layout->position());
            const qreal seam = next.layout()->lineAt(0).x();
            const QRectF area = layout->boundingRect().translated(layout->position()).adjusted(-64, -64, 64, 64);
            QPainterPath outside;
            outside.addRect(area);
            QPainterPath rest;
            rest.addRect(QRectF(seam, line.top(), area.right() - seam, line.height()));
            painter->setClipPath(outside.subtracted(rest), Qt::IntersectClip);
        }
        layout->draw(painter, QPointF(), selections, clipped ? context.clip : QRectF());
        if (shares)
            painter->restore();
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
    // On a last line, right of its text, the piece that goes on there.
    for (QTextBlock next = block.next(); next.isValid() && ParagraphPieces::continues(next); next = next.next()) {
        const QTextLayout* layout = block.layout();
        if (layout->lineCount() == 0 ||
            point.y() < layout->position().y() + layout->lineAt(layout->lineCount() - 1).y())
            break;
        ensureLaidOut(next);
        if (m_placed[size_t(number) + 1].lift == 0 || next.layout()->lineCount() == 0 ||
            point.x() < next.layout()->lineAt(0).x())
            break;
        block = next;
        ++number;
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
