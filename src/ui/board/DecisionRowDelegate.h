#pragma once

#include "model/Card.h"

#include <QHash>
#include <QRect>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QListView;

namespace vantle {

// One decision as a row of the decisions list, drawn only when it scrolls
// into view: the seal, the title (wrapping), the summary (two lines at
// most) and the meeting, on a raised rounded row. The list's 24-point
// padding and the 8 points between rows belong to the rows at its ends and
// below each row. The row the keys are on carries the focus ring.
class DecisionRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int kListPadding = 24;
    static constexpr int kRowGap = 8;
    static constexpr int kRowPadding = 12;
    static constexpr int kSpacing = 12;
    static constexpr int kTextSpacing = 4;
    static constexpr qreal kCornerRadius = 10;

    // Where each part of a row goes in an item `width` wide (the item's own
    // coordinates), and the texts shown.
    struct Layout {
        QRect row;
        QRect seal;
        QRect title;
        QRect summary;
        QRect meeting;
        QString summaryText;
        int height = 0;
    };
    static Layout layout(const Card& card, int width, bool first, bool last);

    DecisionRowDelegate(QListView* view, std::function<const Card*(int)> cardAt);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whether the list's focus came by the keys.
    std::function<bool()> focusByKeys;

    // Forgets the heights of rows no longer listed.
    void keepOnly(const QList<Card>& cards);
    // How many rows were measured since the list began: a row that shows
    // the same words at the same width keeps its height.
    int rowsMeasured() const { return m_rowsMeasured; }

private:
    struct Measured {
        int width = 0;
        bool first = false;
        bool last = false;
        QString title;
        std::optional<QString> summary;
        std::optional<QString> meeting;
        int height = 0;
    };

    Layout layoutAt(const QModelIndex& index, int width) const;

    QListView* m_view;
    std::function<const Card*(int)> m_cardAt;
    mutable QHash<QString, Measured> m_heights;
    mutable int m_rowsMeasured = 0;
};

} // namespace vantle
