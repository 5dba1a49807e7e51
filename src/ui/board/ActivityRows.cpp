/*
 * Paints the feed's rows in one widget, each with a symbol, a sentence that may wrap and a
 * relative time. Distinct sentences and times are stored once and rows refer to them by number; a
 * pair of the two is a "look", and rows of one look share one measured height. setEvents() fills
 * these tables, layOut() turns look heights into row positions for a width, and painting or
 * refreshTimesInView() rewords the times of the rows concerned. Whatever changes a height must end
 * in invalidate(), or the positions stay as they were.
 */
#include "ActivityRows.h"

#include "ActivityRowsAccessible.h"

#include "platform/Clock.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vantle {

namespace {

constexpr int kSymbolPointSize = 10;
// Wrapped heights of sentences at widths, kept up to this many in all.
constexpr int kWrappedHeightsKept = 4096;

} // namespace

ActivityRows::ActivityRows(QWidget* parent) : QWidget(parent) {
    ActivityRowsAccessible::install();
    measureFonts();
    // A repaint is enough here: paintEvent() resolves the colour each time, and no size depends on
    // it.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

// Measures the stored sentences and times again as well, and drops the heights and static texts
// made with the old fonts. The row positions are left alone, so a caller with rows already laid
// out must call invalidate() afterwards.
void ActivityRows::measureFonts() {
    m_sentenceFont = Fonts::system(13);
    m_timeFont = Fonts::system(11);
    const QFontMetrics sentence(m_sentenceFont);
    const QFontMetrics time(m_timeFont);
    m_lineHeight = sentence.height();
    m_timeHeight = time.height();
    // Puts the smaller time on the sentence's baseline: with ascents of 13 and 11 it is drawn 2
    // lower.
    m_timeTop = std::max(0, sentence.ascent() - time.ascent());
    m_symbolSide = int(std::ceil(Symbols::boxSize(kSymbolPointSize)));
    for (size_t i = 0; i < m_sentences.size(); ++i)
        m_sentenceWidths[i] = sentence.horizontalAdvance(m_sentences[i]);
    for (size_t i = 0; i < m_times.size(); ++i)
        m_timeWidths[i] = time.horizontalAdvance(m_times[i]);
    m_wrappedHeights.clear();
    m_sentenceTexts.clear();
    m_timeTexts.clear();
}

void ActivityRows::setEvents(const QList<CardEvent>& events) {
    if (events == m_events)
        return;
    m_events = events;
    m_sentenceOf.resize(size_t(events.size()));
    const QFontMetrics metrics(m_sentenceFont);
    for (qsizetype row = 0; row < events.size(); ++row) {
        const CardEvent& event = events.at(row);
        // Holds the fields ActivityFeedText::sentence() reads. If that came to use another one, it
        // would have to join the key, or events with different sentences would share a number.
        SentenceKey key{event.kind, event.actor, event.detail};
        auto found = m_sentenceNumbers.constFind(key);
        if (found == m_sentenceNumbers.constEnd()) {
            m_sentences.push_back(ActivityFeedText::sentence(event));
            m_sentenceWidths.push_back(metrics.horizontalAdvance(m_sentences.back()));
            found = m_sentenceNumbers.insert(std::move(key), int(m_sentences.size()) - 1);
        }
        m_sentenceOf[size_t(row)] = *found;
    }
    wordTimes(Clock::now());
    invalidate();
    if (QAccessible::isActive()) {
        // Readers ask for the rows again.
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

// Numbers index m_times and m_timeWidths alike, so the two grow together. Entries are not removed,
// which keeps the numbers held by rows and looks valid.
int ActivityRows::timeNumber(const QString& time) {
    const auto found = m_timeNumbers.constFind(time);
    if (found != m_timeNumbers.constEnd())
        return *found;
    m_times.push_back(time);
    m_timeWidths.push_back(QFontMetrics(m_timeFont).horizontalAdvance(time));
    m_timeNumbers.insert(time, int(m_times.size()) - 1);
    return int(m_times.size()) - 1;
}

// A new look starts with no rows; the caller counts its row in. Its height stays -1 until layOut()
// measures it, unless a layout is already in force.
int ActivityRows::lookNumber(int sentence, int time) {
    const Look look(sentence, time);
    const auto found = m_lookNumbers.constFind(look);
    if (found != m_lookNumbers.constEnd())
        return *found;
    m_looks.push_back(look);
    m_lookCounts.push_back(0);
    // Measured now when the rows are laid out already.
    m_lookHeights.push_back(m_laidOutWidth >= 0 ? lookHeight(look, m_laidOutWidth) : -1);
    m_lookNumbers.insert(look, int(m_looks.size()) - 1);
    return int(m_looks.size()) - 1;
}

void ActivityRows::wordTimes(double now) {
    // Reset before any lookNumber() call, so that new looks are not measured for a layout about to
    // be thrown away.
    m_laidOutWidth = -1;
    m_lookNumbers.clear();
    m_looks.clear();
    m_lookCounts.clear();
    m_lookHeights.clear();
    const size_t count = m_sentenceOf.size();
    m_timeOf.resize(count);
    m_lookOf.resize(count);
    // Rows next to each other mostly read alike: their numbers are reused.
    QString lastTime;
    int lastTimeNumber = -1;
    for (size_t row = 0; row < count; ++row) {
        const QString time = m_relative.text(m_events.at(qsizetype(row)).createdAt, now);
        // The test for a negative number makes the first row look its time up even if the text
        // equals the empty lastTime.
        if (lastTimeNumber < 0 || time != lastTime) {
            lastTime = time;
            lastTimeNumber = timeNumber(time);
        }
        m_timeOf[row] = lastTimeNumber;
        const int look = lookNumber(m_sentenceOf[row], lastTimeNumber);
        m_lookOf[row] = look;
        ++m_lookCounts[size_t(look)];
    }
}

// Moves the row to the look of its new time and returns whether the row's height changed, not
// whether its text did. Without a layout there is no height to compare, so a changed time returns
// true. The rows' tops are not touched: on true the caller has to see to invalidate().
bool ActivityRows::rewordTime(int row, double now) {
    const int time = timeNumber(m_relative.text(m_events.at(row).createdAt, now));
    if (time == m_timeOf[size_t(row)])
        return false;
    m_timeOf[size_t(row)] = time;
    const int was = m_lookOf[size_t(row)];
    const int look = lookNumber(m_sentenceOf[size_t(row)], time);
    --m_lookCounts[size_t(was)];
    ++m_lookCounts[size_t(look)];
    m_lookOf[size_t(row)] = look;
    return m_laidOutWidth < 0 || lookHeight(m_looks[size_t(look)], m_laidOutWidth) !=
                                     lookHeight(m_looks[size_t(was)], m_laidOutWidth);
}

QString ActivityRows::sentence(int row) const {
    return row >= 0 && row < rowCount() ? m_sentences[size_t(m_sentenceOf[size_t(row)])] : QString();
}

QString ActivityRows::time(int row) const {
    return row >= 0 && row < rowCount() ? m_times[size_t(m_timeOf[size_t(row)])] : QString();
}

QRect ActivityRows::rowRect(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    layOut(width());
    return QRect(0, m_tops[size_t(row)], width(), m_lookHeights[size_t(m_lookOf[size_t(row)])]);
}

// A wider time leaves the sentence less room, so a new time alone can make it wrap differently.
// The result is at least 1, however narrow the row.
int ActivityRows::sentenceWidth(int rowWidth, int time) const {
    // Symbol, sentence, a spacer of at least 8, time: 8 apart.
    const int taken =
        kSymbolWidth + kSpacing + kSpacing + kSpacerMinimum + kSpacing + m_timeWidths[size_t(time)];
    return std::max(1, rowWidth - taken);
}

// A sentence that fits takes one line and needs no text layout; only a wrapping one is laid out,
// once per sentence and width. The row is as high as the tallest of the text, the lowered time and
// the symbol: 34, 15 and 12 give 34.
int ActivityRows::lookHeight(const Look& look, int rowWidth) const {
    const auto [sentence, time] = look;
    const int width = sentenceWidth(rowWidth, time);
    int text = m_lineHeight;
    if (m_sentenceWidths[size_t(sentence)] > width) {
        const std::pair<int, int> key(sentence, width);
        const auto found = m_wrappedHeights.constFind(key);
        if (found != m_wrappedHeights.constEnd()) {
            text = *found;
        } else {
            if (m_wrappedHeights.size() >= kWrappedHeightsKept)
                m_wrappedHeights.clear();
            // As it is drawn.
            text = std::max(m_lineHeight, int(std::ceil(sentenceText(sentence, width).size().height())));
            m_wrappedHeights.insert(key, text);
        }
    }
    return std::max({text, m_timeTop + m_timeHeight, m_symbolSide});
}

// The same object is measured by lookHeight() and drawn by paintEvent(), so the lines break alike
// in both. Use the returned reference at once: the next call may clear the cache it points into.
const QStaticText& ActivityRows::sentenceText(int sentence, int width) const {
    const std::pair<int, int> key(sentence, width);
    auto found = m_sentenceTexts.find(key);
    if (found == m_sentenceTexts.end()) {
        if (m_sentenceTexts.size() >= kWrappedHeightsKept)
            m_sentenceTexts.clear();
        QStaticText text(m_sentences[size_t(sentence)]);
        text.setTextFormat(Qt::PlainText);
        if (m_sentenceWidths[size_t(sentence)] > width)
            text.setTextWidth(width);
        // Lays the text out in the sentence font now; size() would otherwise be worked out in the
        // default font.
        text.prepare(QTransform(), m_sentenceFont);
        found = m_sentenceTexts.insert(key, text);
    }
    return *found;
}

const QStaticText& ActivityRows::timeText(int time) const {
    auto found = m_timeTexts.find(time);
    if (found == m_timeTexts.end()) {
        QStaticText text(m_times[size_t(time)]);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), m_timeFont);
        found = m_timeTexts.insert(time, text);
    }
    return *found;
}

// Gives each row the sum of the heights and gaps above it. Heights of 20 and 36 with a gap of 8
// put the tops at 0 and 28, and the total is 64, as the last row has no gap after it. Nothing is
// done when the width is the one already laid out.
void ActivityRows::layOut(int width) const {
    if (width == m_laidOutWidth)
        return;
    for (size_t look = 0; look < m_looks.size(); ++look)
        m_lookHeights[look] = m_lookCounts[look] > 0 ? lookHeight(m_looks[look], width) : 0;
    const size_t count = m_lookOf.size();
    m_tops.resize(count);
    int top = 0;
    for (size_t row = 0; row < count; ++row) {
        m_tops[row] = top;
        top += m_lookHeights[size_t(m_lookOf[row])] + kSpacing;
    }
    m_laidOutWidth = width;
    m_heightForWidth.insert(width, count ? top - kSpacing : 0);
}

// Answers for a width without moving any row, so a parent can try several. Three rows of one look
// 20 high, with a gap of 8, make 3 * 28 - 8 = 76 from a single measurement.
int ActivityRows::totalHeight(int width) const {
    if (const auto found = m_heightForWidth.constFind(width); found != m_heightForWidth.constEnd())
        return *found;
    // Rows that look alike are as high: one measure per look.
    qint64 height = 0;
    for (size_t look = 0; look < m_looks.size(); ++look) {
        if (m_lookCounts[look] > 0)
            height += qint64(m_lookCounts[look]) * (lookHeight(m_looks[look], width) + kSpacing);
    }
    // Summed in 64 bits and capped at the largest size a widget can have, so that a very long feed
    // does not overflow an int.
    const int total = int(std::min<qint64>(m_events.isEmpty() ? 0 : height - kSpacing, QWIDGETSIZE_MAX));
    m_heightForWidth.insert(width, total);
    return total;
}

int ActivityRows::heightForWidth(int width) const {
    return totalHeight(width);
}

QSize ActivityRows::sizeHint() const {
    // Before the widget has a width the height still needs one to be measured at, hence the 360.
    const int w = width() > 0 ? width() : 360;
    return {w, totalHeight(w)};
}

QSize ActivityRows::minimumSizeHint() const {
    return {kSymbolWidth + 4 * kSpacing, 0};
}

// The result is half open, and `bottom` is itself a pixel that counts. With tops 0 and 28 and both
// rows 20 high, 10 to 30 gives {0, 2}, while 22 to 27 lies in the gap and gives the empty {1, 1}.
std::pair<int, int> ActivityRows::rowsBetween(int top, int bottom) const {
    if (m_events.isEmpty())
        return {0, 0};
    layOut(width());
    // From the last row that starts at or above `top` (unless it ends above
    // it) to the last row that starts at or above `bottom`.
    int first = int(std::upper_bound(m_tops.begin(), m_tops.end(), top) - m_tops.begin()) - 1;
    if (first < 0)
        first = 0;
    else if (m_tops[size_t(first)] + m_lookHeights[size_t(m_lookOf[size_t(first)])] <= top)
        ++first;
    const int end = int(std::upper_bound(m_tops.begin(), m_tops.end(), bottom) - m_tops.begin());
    return {first, std::max(first, end)};
}

std::pair<int, int> ActivityRows::rowsInView() const {
    if (!isVisible())
        return {0, 0};
    // The visible region is clipped by the parents, so inside a scroll area it covers just the
    // part scrolled into view.
    const QRect seen = visibleRegion().boundingRect();
    if (seen.isEmpty())
        return {0, 0};
    return rowsBetween(seen.top(), seen.bottom());
}

void ActivityRows::refreshTimesInView(double now) {
    const auto [first, end] = rowsInView();
    bool heightsChanged = false;
    for (int row = first; row < end; ++row) {
        const QString before = time(row);
        // rewordTime() stands first on purpose: the other way round, the || would skip the
        // remaining rows after the first change of height.
        heightsChanged = rewordTime(row, now) || heightsChanged;
        if (time(row) != before)
            update(rowRect(row));
    }
    if (heightsChanged)
        invalidate();
}

// Forgets the positions and the total heights; the next method that needs positions lays the rows
// out again. The parent is told too, because the height it gave may no longer fit.
void ActivityRows::invalidate() {
    m_laidOutWidth = -1;
    m_heightForWidth.clear();
    updateGeometry();
    update();
}

void ActivityRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut(width());
}

void ActivityRows::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Measures first, since the layout that follows invalidate() reads the new widths and line
        // heights.
        measureFonts();
        invalidate();
    }
}

void ActivityRows::paintEvent(QPaintEvent* event) {
    const QRect exposed = event->rect();
    const auto [first, end] = rowsBetween(exposed.top(), exposed.bottom());
    if (first >= end)
        return;
    QPainter painter(this);
    const QColor color = Theme::textSecondary().resolved();
    painter.setPen(color);
    const double now = Clock::now();
    bool heightsChanged = false;
    for (int row = first; row < end; ++row) {
        // Worded as it is drawn.
        heightsChanged = rewordTime(row, now) || heightsChanged;
        // Still the position from the layout in force: rewording moves no rows, so this paint
        // stays consistent even when a height has changed.
        const int top = m_tops[size_t(row)];
        const int time = m_timeOf[size_t(row)];
        Symbols::paint(painter, QRectF(0, top, kSymbolWidth, m_lineHeight),
                       ActivityFeedText::symbol(m_events.at(row).kind), kSymbolPointSize, QFont::Normal,
                       color);
        painter.setFont(m_sentenceFont);
        painter.drawStaticText(QPointF(kSymbolWidth + kSpacing, top),
                               sentenceText(m_sentenceOf[size_t(row)], sentenceWidth(width(), time)));
        painter.setFont(m_timeFont);
        // Ends at the widget's right edge, which is why the time's measured width is taken off.
        painter.drawStaticText(QPointF(width() - m_timeWidths[size_t(time)], top + m_timeTop),
                               timeText(time));
    }
    // A time that now needs another line gets it once this paint is over.
    if (heightsChanged && !m_relayoutQueued) {
        // Several paints may come before the timer runs; the flag makes them share one relayout.
        // With this widget as the timer's context, the call is dropped if the widget is gone by
        // then.
        m_relayoutQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_relayoutQueued = false;
            invalidate();
        });
    }
    // Comes after the rewording, so a listener that works out the next change, as ActivityFeedView
    // does, starts from times that are current. A paint that touches no row returns earlier and
    // does not emit it.
    emit drawn();
}

} // namespace vantle
