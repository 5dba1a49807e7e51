#pragma once

#include "agents/ACPSessionController.h"

#include <QHash>
#include <QPointer>

#include <optional>
#include <QScrollArea>
#include <QVariantAnimation>

class QVBoxLayout;

namespace vantle {

class ThemedLabel;
class TranscriptRow;

// The scrolling record of a run: one row per transcript item, kept by the
// item's id and updated in place, a note while nothing has been said yet, a
// working row while the agent runs, and a scroll to the end whenever the
// transcript changes. A long transcript opens at its end: only the last rows
// are made; earlier ones are made, a few a turn, as the view nears its top,
// with what the person reads kept in place.
class RunTranscriptView : public QScrollArea {
    Q_OBJECT
public:
    using Item = ACPSessionController::TranscriptItem;
    using Phase = ACPSessionController::Phase;

    explicit RunTranscriptView(QWidget* parent = nullptr);

    // Rows made at once when a long transcript opens; earlier ones follow
    // when the view nears its top.
    static constexpr int kFirstRows = 40;
    // The time one turn may spend making earlier rows.
    static constexpr int kBuildSliceMs = 8;
    // Earlier rows are kept in pages of this many: a row made above the
    // others moves its page's rows and the pages, not every row.
    static constexpr int kPageRows = 25;

    // Brings the rows in line with `items`: new ids get rows, known ids are
    // updated, rows of ids no longer there go. Then scrolls to the end.
    void setItems(const QList<Item>& items);
    void setPhase(const Phase& phase);

    // The rows made so far: those of the last items, in order (all of them
    // once isComplete(), after the view has been near its top).
    QList<TranscriptRow*> rows() const { return m_rows; }
    bool isComplete() const { return m_firstRow == 0; }
    // The row of the first item with this id.
    TranscriptRow* row(const QString& id) const { return m_byId.value(id); }
    QWidget* placeholder() const;
    QWidget* workingRow() const { return m_working; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scrollToEnd(bool animated);
    // Makes rows of earlier items for one slice of time while the view is
    // near its top.
    void buildIfNearTop();
    void buildEarlier();
    TranscriptRow* makeRow(const Item& item, const QString& key, QWidget* parent);
    // Removes every row, then makes those of the last items again.
    void clearRows();

    QVBoxLayout* m_column = nullptr;
    ThemedLabel* m_placeholder = nullptr;
    QWidget* m_working = nullptr;
    // The earlier rows' pages (the first page holds the earliest rows), in
    // a column of their own above the other rows.
    QWidget* m_history = nullptr;
    QVBoxLayout* m_pages = nullptr;
    // Every row, in order: the m_historyRows in pages, then the others.
    QList<TranscriptRow*> m_rows;
    qsizetype m_historyRows = 0;
    QHash<QString, TranscriptRow*> m_byId;
    // The items last given, each with its row's key; m_rows are the rows of
    // the items from m_firstRow on.
    QList<Item> m_items;
    QStringList m_keys;
    qsizetype m_firstRow = 0;
    bool m_buildPending = false;
    QVariantAnimation m_scroll;
    // While set, every growth of the content keeps the view at its end.
    bool m_pinned = false;
    // Otherwise, while rows are made above, the view keeps this distance
    // from the end of the content.
    std::optional<int> m_keepFromBottom;
};

} // namespace vantle
