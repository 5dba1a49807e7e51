/*
 * Lays out, measures and paints the rows of the decisions list: a seal at the left, then title,
 * optional summary and optional meeting title stacked beside it. One static layout() computes the
 * geometry for both sizeHint() and paint(), so the height reserved for a row matches what is drawn
 * in it. sizeHint() keeps measured heights by card id, and keepOnly() discards those of cards that
 * are no longer listed. Cards are looked up by row through the function given at construction, and
 * a null card gives no size and paints nothing.
 */
#include "DecisionRowDelegate.h"

#include "DecisionsList.h"

#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QFontMetrics>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <climits>
#include <cmath>

namespace vantle {

namespace {

QFont titleFont() {
    return Fonts::system(14, QFont::DemiBold);
}
QFont summaryFont() {
    return Fonts::system(13);
}
QFont meetingFont() {
    return Fonts::system(11);
}
constexpr int kSealSize = 14;
constexpr int kSealTop = 4;
// Shared by measuring and drawing; if the two differed, text could wrap to more lines than its
// rectangle holds.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

int wrappedHeight(const QFont& font, int width, const QString& text) {
    // The huge height leaves the text unbounded downwards, so only the width makes it wrap.
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, INT_MAX / 2), kTextFlags, text).height();
}

// The summary cut after its second line.
QString twoLines(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    if (width <= 0 || wrappedHeight(font, width, text) <= 2 * metrics.lineSpacing())
        return text;
    QString cut = text;
    // Each pass drops a twentieth of what is left, at least one character: 200 characters lose 10,
    // then 190 lose 9, and below 40 they go one at a time. Long texts thus need few measurements,
    // at the price of sometimes cutting slightly more than necessary. The ellipsis is measured
    // along with the text because it can itself cause a third line.
    while (!cut.isEmpty() &&
           wrappedHeight(font, width, cut + QStringLiteral("\u2026")) > 2 * metrics.lineSpacing())
        cut.chop(std::max<qsizetype>(1, cut.size() / 20));
    return cut.trimmed() + QStringLiteral("\u2026");
}

} // namespace

DecisionRowDelegate::DecisionRowDelegate(QListView* view, std::function<const Card*(int)> cardAt)
    : QStyledItemDelegate(view), m_view(view), m_cardAt(std::move(cardAt)) {}

// Rectangles are relative to the row's top left corner. The first row includes the list's top
// padding, and the last has the bottom padding in place of the gap between rows, so a card's
// height depends on its position as well as its text.
DecisionRowDelegate::Layout DecisionRowDelegate::layout(const Card& card, int width, bool first, bool last) {
    Layout layout;
    const int top = first ? kListPadding : 0;
    const int left = kListPadding + kRowPadding;
    const int seal = int(std::ceil(Symbols::boxSize(kSealSize)));
    layout.seal = QRect(left, top + kRowPadding + kSealTop, seal, seal);
    // QRect::right() and bottom() give the last pixel inside, so 1 is added to reach the next free
    // one: a left of 10 and a width of 14 give right() 23, and the space after starts at 24.
    const int textLeft = layout.seal.right() + 1 + kSpacing;
    // At least 1, so a very narrow view still gives a valid wrapping width.
    const int textWidth = std::max(1, width - kListPadding - kRowPadding - textLeft);
    int y = top + kRowPadding;
    layout.title = QRect(textLeft, y, textWidth, wrappedHeight(titleFont(), textWidth, card.title));
    y = layout.title.bottom() + 1;
    if (const std::optional<QString> summary = DecisionsList::summary(card)) {
        layout.summaryText = twoLines(*summary, summaryFont(), textWidth);
        y += kTextSpacing;
        layout.summary =
            QRect(textLeft, y, textWidth, wrappedHeight(summaryFont(), textWidth, layout.summaryText));
        y = layout.summary.bottom() + 1;
    }
    if (card.sourceMeetingTitle) {
        y += kTextSpacing;
        layout.meeting =
            QRect(textLeft, y, textWidth, wrappedHeight(meetingFont(), textWidth, *card.sourceMeetingTitle));
        y = layout.meeting.bottom() + 1;
    }
    // The taller of the text and the seal decides, so a short title can't leave the seal sticking
    // out of the row.
    const int bottom = std::max(y, layout.seal.bottom() + 1) + kRowPadding;
    layout.row = QRect(kListPadding, top, std::max(1, width - 2 * kListPadding), bottom - top);
    layout.height = bottom + (last ? kListPadding : kRowGap);
    return layout;
}

DecisionRowDelegate::Layout DecisionRowDelegate::layoutAt(const QModelIndex& index, int width) const {
    const Card* card = m_cardAt(index.row());
    if (!card)
        return {};
    // These first and last tests must agree with those in sizeHint(), or the painted row would not
    // fit its reserved height.
    return layout(*card, width, index.row() == 0, index.row() == index.model()->rowCount() - 1);
}

QSize DecisionRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // The height is measured for the viewport's width, while paint() wraps to the width of its
    // option rectangle; they fit as long as the two are equal.
    const int width = m_view->viewport()->width();
    const Card* card = m_cardAt(index.row());
    if (!card)
        return {};
    // The list measures every row again after each insertion or move; only
    // rows whose words or place changed are wrapped again.
    Measured measured{width,
                      index.row() == 0,
                      index.row() == index.model()->rowCount() - 1,
                      card->title,
                      DecisionsList::summary(*card),
                      card->sourceMeetingTitle,
                      0};
    // One entry is kept per card, valid only if every input to its height is unchanged. A card
    // that moves from the middle to the end has the same words but a different `last`, so it is
    // measured again, as all rows are after a change of width.
    const auto known = m_heights.constFind(card->id);
    if (known != m_heights.cend() && known->width == measured.width && known->first == measured.first &&
        known->last == measured.last && known->title == measured.title &&
        known->summary == measured.summary && known->meeting == measured.meeting)
        return QSize(width, known->height);
    measured.height = layout(*card, width, measured.first, measured.last).height;
    ++m_rowsMeasured;
    m_heights.insert(card->id, measured);
    return QSize(width, measured.height);
}

// A card left out here merely costs a new measurement if it comes back.
void DecisionRowDelegate::keepOnly(const QList<Card>& cards) {
    QSet<QString> listed;
    for (const Card& card : cards)
        listed.insert(card.id);
    m_heights.removeIf([&](const auto& entry) { return !listed.contains(entry.key()); });
}

void DecisionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const Card* card = m_cardAt(index.row());
    if (!card)
        return;
    const Layout at = layoutAt(index, option.rect.width());
    painter->save();
    painter->translate(option.rect.topLeft());
    painter->setRenderHint(QPainter::Antialiasing);
    // The 0.5 wide border is centred on the path, so 0.25 of it falls outside; the inset brings
    // its outer edge back onto the row's rectangle.
    const QRectF box = QRectF(at.row).adjusted(0.25, 0.25, -0.25, -0.25);
    const QPainterPath shape = ContinuousShape::roundedRect(box, kCornerRadius);
    painter->fillPath(shape, Theme::surfaceRaised().withOpacity(0.7).resolved());
    painter->strokePath(shape, QPen(Theme::wash().resolved(), 0.5));
    // focusByKeys may be unset, in which case no ring is drawn.
    if ((option.state & QStyle::State_HasFocus) && focusByKeys && focusByKeys())
        Theme::paintFocusRing(*painter, QRectF(at.row), kCornerRadius);

    Symbols::paint(*painter, QRectF(at.seal), QStringLiteral("checkmark.seal.fill"), kSealSize, QFont::Normal,
                   Theme::decisionSeal().resolved());
    painter->setFont(titleFont());
    painter->setPen(Theme::textPrimary().resolved());
    painter->drawText(at.title, kTextFlags, card->title);
    // A null rectangle means layout() found no summary; one that was set is at least 1 wide and so
    // never null.
    if (!at.summary.isNull()) {
        painter->setFont(summaryFont());
        painter->setPen(Theme::textSecondary().resolved());
        // Draws the shortened text that layout() measured, not the card's full summary.
        painter->drawText(at.summary, kTextFlags, at.summaryText);
    }
    if (!at.meeting.isNull() && card->sourceMeetingTitle) {
        painter->setFont(meetingFont());
        painter->setPen(Theme::textTertiary().resolved());
        painter->drawText(at.meeting, kTextFlags, *card->sourceMeetingTitle);
    }
    painter->restore();
}

} // namespace vantle
