#pragma once

#include "ActivityFeedText.h"

#include "model/CardEvent.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QStaticText>
#include <QWidget>

#include <utility>
#include <vector>

namespace vantle {

// The rows of the card's activity feed, one per event, oldest first: the
// kind's symbol, the sentence (wrapped) and the relative time. Drawn, not
// built of widgets, so that a card an agent has moved thousands of times
// opens at once: rows that read alike are measured once (a history holds
// few distinct sentences and times), and only the rows in the part on
// screen are drawn, their times worded as they are drawn. Nothing runs while
// nothing changes.
class ActivityRows : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSymbolWidth = 14;
    static constexpr int kSpacing = 8;
    static constexpr int kSpacerMinimum = 8;

    explicit ActivityRows(QWidget* parent = nullptr);

    void setEvents(const QList<CardEvent>& events);
    const QList<CardEvent>& events() const { return m_events; }
    int rowCount() const { return int(m_events.size()); }
    QString sentence(int row) const;
    // The row's relative time as last worded: when laid out, refreshed or drawn.
    QString time(int row) const;
    // Where the row lies, in this widget.
    QRect rowRect(int row) const;
    // The rows [first, end) that lie in the part of the feed on screen now.
    std::pair<int, int> rowsInView() const;
    // Words the times of the rows in view for `now`, and redraws the rows
    // whose time reads otherwise.
    void refreshTimesInView(double now);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Rows were drawn: a scroll may have brought other rows into view.
    void drawn();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What a sentence is made of: rows with the same key read the same.
    struct SentenceKey {
        CardEvent::Kind kind;
        CardEvent::Actor actor;
        std::optional<QString> detail;
        bool operator==(const SentenceKey&) const = default;
        friend size_t qHash(const SentenceKey& key, size_t seed = 0) noexcept {
            return qHashMulti(seed, int(key.kind), int(key.actor), key.detail.has_value(),
                              key.detail.value_or(QString()));
        }
    };
    // A row's look: its sentence and its time, by their numbers.
    using Look = std::pair<int, int>;

    void measureFonts();
    int timeNumber(const QString& time);
    int lookNumber(int sentence, int time);
    // Words every row's time for `now` and counts the rows of each look.
    void wordTimes(double now);
    // Gives `row` its time for `now`; whether its height may have changed.
    bool rewordTime(int row, double now);
    int sentenceWidth(int rowWidth, int time) const;
    int lookHeight(const Look& look, int rowWidth) const;
    // The words laid out once for drawing: a sentence at a width, a time.
    const QStaticText& sentenceText(int sentence, int width) const;
    const QStaticText& timeText(int time) const;
    // Rows' places for the widget's width.
    void layOut(int width) const;
    int totalHeight(int width) const;
    std::pair<int, int> rowsBetween(int top, int bottom) const;
    // The rows' places go; they are made again when next asked for.
    void invalidate();

    QList<CardEvent> m_events;
    QFont m_sentenceFont;
    QFont m_timeFont;
    int m_lineHeight = 0;
    int m_timeHeight = 0;
    int m_timeTop = 0; // the time shares the sentence's first baseline
    int m_symbolSide = 0;

    // Distinct sentences and times, their widths on one line, and the looks.
    QHash<SentenceKey, int> m_sentenceNumbers;
    std::vector<QString> m_sentences;
    std::vector<int> m_sentenceWidths;
    QHash<QString, int> m_timeNumbers;
    std::vector<QString> m_times;
    std::vector<int> m_timeWidths;
    QHash<Look, int> m_lookNumbers;
    std::vector<Look> m_looks;
    std::vector<int> m_lookCounts;
    // Per row: its sentence, its time and its look.
    std::vector<int> m_sentenceOf;
    std::vector<int> m_timeOf;
    std::vector<int> m_lookOf;
    ActivityFeedText::RelativeTimes m_relative;

    // The places for the width laid out, and the heights asked for.
    mutable int m_laidOutWidth = -1;
    mutable std::vector<int> m_lookHeights;
    mutable std::vector<int> m_tops;
    mutable QHash<int, int> m_heightForWidth;
    mutable QHash<std::pair<int, int>, int> m_wrappedHeights;        // by sentence and width
    mutable QHash<std::pair<int, int>, QStaticText> m_sentenceTexts; // by sentence and width
    mutable QHash<int, QStaticText> m_timeTexts;
    bool m_relayoutQueued = false;
};

} // namespace vantle
