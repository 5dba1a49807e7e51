#pragma once

#include "RowHeights.h"
#include "agents/ACPSessionController.h"

#include <QList>
#include <QScrollArea>
#include <QVariantAnimation>

#include <map>
#include <memory>

namespace vantle {

class ThemedLabel;
class TranscriptRow;

// The scrolling record of a run: one row per transcript item, a note while
// nothing has been said yet, a working row while the agent runs. Only the
// rows near what the view shows exist as widgets; the others are a height
// (measured once made, estimated before). An update to one item costs the
// same however long the transcript is: rows are placed by their heights'
// running sums, never by laying a column of every row out again. The view
// follows new output while it is at its end; a person who scrolled back, or
// who is selecting text, stays where they are.
class RunTranscriptView : public QScrollArea {
    Q_OBJECT
public:
    using Item = ACPSessionController::TranscriptItem;
    using Phase = ACPSessionController::Phase;

    explicit RunTranscriptView(QWidget* parent = nullptr);

    static constexpr int kMargin = 16;
    static constexpr int kSpacing = 12;

    // Brings the rows in line with `items`: the transcript as the controller
    // holds it, which grows at its end, changes items in place, or starts over.
    // The view keeps a copy of the list.
    void setItems(const QList<Item>& items);
    // The same, read from a list its owner goes on changing: called again
    // after each change. The view keeps no copy of it, so the owner's next
    // change does not copy the whole transcript.
    void setLiveItems(std::shared_ptr<const QList<Item>> items);
    // `turnEnding`: a turn stopped with Stop has not ended yet.
    void setPhase(const Phase& phase, bool turnEnding = false);

    // The rows made, in transcript order: those near what the view shows.
    QList<TranscriptRow*> rows() const;
    // The index in the transcript of each made row, in order.
    QList<qsizetype> madeIndexes() const;
    // The made row of the first item with this id; null when not made.
    TranscriptRow* row(const QString& id) const;
    QWidget* placeholder() const;
    QWidget* workingRow() const { return m_working; }
    // Whether new output scrolls the view to its end.
    bool isFollowing() const { return m_following; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the person reads: a row and how far the view's top is into it.
    struct Anchor {
        qsizetype row = -1;
        qint64 into = 0;
    };
    Anchor anchor() const;
    // Places the made rows, makes those that come into view and lets go of
    // those far from it, sizes the content, then keeps the view at its end
    // (following) or on `kept`.
    void relayout(const Anchor& kept);
    void makeRow(qsizetype index);
    void release(TranscriptRow* row);
    // The made rows at the viewport's width, measured again.
    void rewrap();
    int measure(TranscriptRow* row) const;
    int estimate(const Item& item) const;
    // Where the first row starts in the content.
    int rowsTop() const;
    int contentWidth() const;
    int rowWidth() const;
    void scrollToEnd(bool animated);
    // Sends the scroll under way on to `end`.
    void followTo(int end);
    void setScroll(int value);
    // A drag that selects text in a reply is under way here.
    bool isSelecting() const;
    const QList<Item>& items() const { return *m_items; }

    QWidget* m_content = nullptr;
    ThemedLabel* m_placeholder = nullptr;
    QWidget* m_working = nullptr;
    // Read only: the controller changes it in place.
    std::shared_ptr<const QList<Item>> m_items = std::make_shared<const QList<Item>>();
    // What the rows were last brought in line with: each item's id, and the
    // last item.
    QStringList m_ids;
    Item m_last;
    // Each item's height with the spacing after it.
    RowHeights m_heights;
    std::map<qsizetype, TranscriptRow*> m_made;
    QVariantAnimation m_scroll;
    bool m_following = true;
    // Set while this view moves its own scroll bar.
    bool m_scrolling = false;
    bool m_relayingOut = false;
    // The width of a scroll bar drawn over the content, or 0; -1 until found.
    mutable int m_barRoom = -1;
};

} // namespace vantle
