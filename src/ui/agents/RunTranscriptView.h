#pragma once

#include "agents/ACPSessionController.h"

#include <QHash>
#include <QScrollArea>
#include <QVariantAnimation>

class QVBoxLayout;

namespace vantle {

class ThemedLabel;
class TranscriptRow;

// The scrolling record of a run: one row per transcript item, kept by the
// item's id and updated in place, a note while nothing has been said yet, a
// working row while the agent runs, and a scroll to the end whenever the
// transcript changes.
class RunTranscriptView : public QScrollArea {
    Q_OBJECT
public:
    using Item = ACPSessionController::TranscriptItem;
    using Phase = ACPSessionController::Phase;

    explicit RunTranscriptView(QWidget* parent = nullptr);

    // Brings the rows in line with `items`: new ids get rows, known ids are
    // updated, rows of ids no longer there go. Then scrolls to the end.
    void setItems(const QList<Item>& items);
    void setPhase(const Phase& phase);

    QList<TranscriptRow*> rows() const { return m_rows; }
    // The row of the first item with this id.
    TranscriptRow* row(const QString& id) const { return m_byId.value(id); }
    QWidget* placeholder() const;
    QWidget* workingRow() const { return m_working; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scrollToEnd(bool animated);

    QVBoxLayout* m_column = nullptr;
    ThemedLabel* m_placeholder = nullptr;
    QWidget* m_working = nullptr;
    QList<TranscriptRow*> m_rows;
    QHash<QString, TranscriptRow*> m_byId;
    QVariantAnimation m_scroll;
    // While set, every growth of the content keeps the view at its end.
    bool m_pinned = false;
};

} // namespace vantle
