/*
 * Measures and paints a card tile from shared insets, row heights, gaps and fonts, so that the
 * height worked out for a card and the picture drawn into it agree. The static functions get a
 * height from a card and a width alone, while the rect functions place the parts of a live tile
 * from its size, its hover lift and its cached title layout. A paint goes from paintEvent through
 * the faded layer to paintTile, which picks the look's painter and then adds the focus ring. Only
 * the normal look moves with the lift. A change to a look's vertical steps belongs in its painter
 * and in both height functions.
 */
#include "CardView.h"

#include "CardTilePaint.h"
#include "TileText.h"

#include "ui/components/ContinuousShape.h"
#include "ui/components/DoneCheckbox.h"
#include "ui/components/DueDateChip.h"
#include "ui/components/FadedLayer.h"
#include "ui/components/HexColorCache.h"
#include "ui/components/PriorityDot.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

// The tile's measures and drawing: its height for a card, where its parts
// sit, and its three looks.

namespace vantle {

// A widget 208 wide holds a tile 200 wide that starts at x = 4. The hover lift is not part of this
// rectangle: code for the normal look subtracts m_lift itself.
QRect CardView::tileRect() const {
    return rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

// Adds up the same parts in the same order as the look's painter steps down through them; a step
// changed in one place only would leave a hole or push text into the bottom inset. The width is
// the tile's own, without margins. Text gets what the two side insets leave, but at least 1, so a
// very narrow column still gives a positive width to lay out in.
int CardView::tileHeight(const Card& card, const CardTileContext& context, int width) {
    const int textWidth = std::max(1, width - 2 * CardTilePaint::kInset);
    // The look is derived from the card and the Inbox flag, as there is no tile here whose m_look
    // could be read.
    switch (CardTileRules::look(card, context.inInbox)) {
    case CardTileLook::nudge:
        return CardTilePaint::kInset + CardTilePaint::lineHeight(CardTilePaint::nudgeHeaderFont()) +
               CardTilePaint::kGap +
               TileText::height(card.title, CardTilePaint::nudgeTitleFont(), textWidth, 0) +
               CardTilePaint::kInset;
    case CardTileLook::inboxSuggestion: {
        // The source line is as tall as the larger of its text and its symbol. The symbol's box is
        // cut to a whole number exactly as in paintSuggestion, which keeps the two sums equal.
        int height =
            CardTilePaint::kInset +
            std::max(CardTilePaint::lineHeight(CardTilePaint::sourceFont()), int(Symbols::boxSize(10))) +
            CardTilePaint::kGap +
            TileText::height(card.title, CardTilePaint::suggestionTitleFont(), textWidth, 0);
        if (card.sourceMeetingTitle)
            height += CardTilePaint::kGap + CardTilePaint::lineHeight(CardTilePaint::meetingFont());
        // The button row is counted here though paintSuggestion draws nothing in it: the buttons
        // are child widgets.
        return height + CardTilePaint::kGap + CardTilePaint::kButtonRow + CardTilePaint::kInset;
    }
    case CardTileLook::normal:
        break;
    }
    int height =
        CardTilePaint::kInset + CardTilePaint::kTopRow + CardTilePaint::kGap +
        TileText::height(card.title, CardTilePaint::titleFont(), textWidth, CardTilePaint::kTitleLines);
    if (CardTileRules::showsMetaRow(card, context.markdownCount))
        height += CardTilePaint::kGap + CardTilePaint::chipRowHeight();
    return height + CardTilePaint::kInset;
}

// Uses no width, because one line per title needs no wrapping. A suggestion whose title wraps to
// three lines therefore comes out about two title lines taller than its estimate, so anything
// placed by estimates has to move once the real height is known.
int CardView::estimatedTileHeight(const Card& card, const CardTileContext& context) {
    // Asked for every card of a list: the font measures are taken once.
    static const int nudge =
        CardTilePaint::kInset + CardTilePaint::lineHeight(CardTilePaint::nudgeHeaderFont()) +
        CardTilePaint::kGap + CardTilePaint::lineHeight(CardTilePaint::nudgeTitleFont()) +
        CardTilePaint::kInset;
    static const int suggestion =
        CardTilePaint::kInset +
        std::max(CardTilePaint::lineHeight(CardTilePaint::sourceFont()), int(Symbols::boxSize(10))) +
        CardTilePaint::kGap + CardTilePaint::lineHeight(CardTilePaint::suggestionTitleFont()) +
        CardTilePaint::kGap + CardTilePaint::kButtonRow + CardTilePaint::kInset;
    // The gap belongs to the optional line, so a card without a meeting title adds neither. The
    // meta row below works the same way.
    static const int meeting = CardTilePaint::kGap + CardTilePaint::lineHeight(CardTilePaint::meetingFont());
    static const int normal = CardTilePaint::kInset + CardTilePaint::kTopRow + CardTilePaint::kGap +
                              CardTilePaint::lineHeight(CardTilePaint::titleFont()) + CardTilePaint::kInset;
    static const int metaRow = CardTilePaint::kGap + CardTilePaint::chipRowHeight();
    switch (CardTileRules::look(card, context.inInbox)) {
    case CardTileLook::nudge:
        return nudge;
    case CardTileLook::inboxSuggestion:
        return suggestion + (card.sourceMeetingTitle ? meeting : 0);
    case CardTileLook::normal:
        break;
    }
    return normal + (CardTileRules::showsMetaRow(card, context.markdownCount) ? metaRow : 0);
}

// Lays the title out again only when the width or the text differs from the last call, so paints
// during a hover animation reuse the lines. The reference points at the one cached layout: a later
// call with another width or title overwrites what it shows.
const TileText::Laid& CardView::titleLayout(int width) const {
    if (m_titleWidth != width || m_titleText != m_card.title) {
        m_title =
            TileText::layOut(m_card.title, CardTilePaint::titleFont(), width, CardTilePaint::kTitleLines);
        m_titleWidth = width;
        m_titleText = m_card.title;
    }
    return m_title;
}

// An empty rectangle means no mark, and paintNormal tests for that. With a due chip the result
// depends on the chip's current geometry, so the chip must have been placed before this is asked.
QRect CardView::granolaMarkRect() const {
    if (m_look != CardTileLook::normal || m_card.source != CardSource::granola)
        return {};
    // The meeting mark sits left of the due chip.
    const QRect tile = tileRect();
    // The lift runs from 0 to 1 and is rounded to whole pixels here: up to just under 0.5 the row
    // stays put, from 0.5 it sits one pixel higher. The other top row and meta row positions round
    // the same way, so the parts jump together.
    const int rowTop = tile.top() + CardTilePaint::kInset - int(std::lround(m_lift));
    const int box = int(std::ceil(Symbols::boxSize(8)));
    // The mark ends 4 short of a chip that has a date and some width, otherwise at the right
    // inset. QRect::right() is the last pixel inside, hence the + 1: a tile at x = 4 and 200 wide
    // has right() 203 and its edge at 204.
    const int right = m_due && m_card.dueDate && m_due->sizeHint().width() > 0
                          ? m_due->geometry().left() - 4
                          : tile.right() + 1 - CardTilePaint::kInset;
    return QRect(right - box, rowTop + (CardTilePaint::kTopRow - box) / 2, box, box);
}

// Repeats the vertical steps of paintNormal so that the chip can be located without painting. It
// asks titleLayout for the same width as the painter does, which keeps both on one cached layout.
QRect CardView::decisionChipRect() const {
    if (m_look != CardTileLook::normal || m_card.cardType != CardType::decision ||
        !CardTileRules::showsMetaRow(m_card, m_context.markdownCount))
        return {};
    const QRect tile = tileRect();
    const int rowTop = tile.top() + CardTilePaint::kInset - int(std::lround(m_lift));
    const int titleTop = rowTop + CardTilePaint::kTopRow + CardTilePaint::kGap;
    const int metaTop =
        titleTop + titleLayout(tile.width() - 2 * CardTilePaint::kInset).height + CardTilePaint::kGap;
    return QRect(QPoint(tile.left() + CardTilePaint::kInset, metaTop), CardTilePaint::decisionChipSize());
}

// The slot follows the rounded lift, and the priority slot and both click areas derive from it, so
// they all move with the tile.
QRect CardView::checkboxSlot() const {
    const QRect tile = tileRect();
    const int rowTop = tile.top() + CardTilePaint::kInset - int(std::lround(m_lift));
    return QRect(tile.left() + CardTilePaint::kInset, rowTop, CardTilePaint::kTopRow, CardTilePaint::kTopRow);
}

QRect CardView::prioritySlot() const {
    // One slot width plus a gap of 4: with the 22 pt slot, the dot's slot starts 26 to the right
    // of the checkbox's.
    return checkboxSlot().translated(CardTilePaint::kTopRow + 4, 0);
}

namespace {

// A control's click area, centred on its slot.
QRect centredIn(const QRect& slot, int side) {
    QRect hit(0, 0, side, side);
    hit.moveCenter(slot.center());
    return hit;
}

} // namespace

QRect CardView::checkboxRect() const {
    return m_look == CardTileLook::normal ? centredIn(checkboxSlot(), DoneCheckboxModel::kHitTarget)
                                          : QRect();
}

QRect CardView::priorityRect() const {
    return m_look == CardTileLook::normal ? centredIn(prioritySlot(), PriorityDotModel::kHitTarget) : QRect();
}

// Used only while the tile has no control widgets. Both drawings are centred on the click areas,
// so what is seen and what takes the click stay aligned. The painter's state is saved around them
// because the title and the meta row are drawn next with the same painter.
void CardView::paintControls(QPainter& painter) {
    // As the widgets draw themselves at rest, without the pointer.
    painter.save();
    QRectF frame(0, 0, DoneCheckboxModel::kFrameSize, DoneCheckboxModel::kFrameSize);
    frame.moveCenter(QRectF(checkboxRect()).center());
    DoneCheckbox::paintDrawing(painter, frame, DoneCheckboxModel::drawing(m_card.isDone, m_hovered));
    PriorityDot::paintDot(painter, QRectF(priorityRect()), m_card.priority);
    painter.restore();
}

void CardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Faded as one picture, as the opacity effect would, without the
    // effect's trip through the widget machinery.
    paintFadedLayer(painter, *this, m_layerOpacity, [this](QPainter& layer) { paintTile(layer); });
}

// Draws only through the painter it is given, which may belong to a layer and not to the widget;
// that is also why antialiasing is set here and not in paintEvent.
void CardView::paintTile(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    QRect tile = tileRect();
    switch (m_look) {
    case CardTileLook::normal:
        paintNormal(painter, tile);
        break;
    case CardTileLook::inboxSuggestion:
        paintSuggestion(painter, tile);
        break;
    case CardTileLook::nudge:
        paintNudge(painter, tile);
        break;
    }
    if (m_keyboardFocus && hasFocus()) {
        const qreal radius =
            m_look == CardTileLook::normal ? CardTilePaint::kTileRadius : CardTilePaint::kLargeRadius;
        const qreal lift = m_look == CardTileLook::normal ? m_lift : 0;
        // The ring comes last, over the tile, and follows the unrounded lift as the body does. Its
        // path lies 3 outside the tile, with the radius grown by 3 to keep the corners parallel.
        // At full lift its top is at 4 - 1 - 3 = 0, which uses up the whole margin; a wider ring
        // would be cut off by the widget's edge.
        CardTilePaint::strokeInside(painter, QRectF(tile).translated(0, -lift).adjusted(-3, -3, 3, 3),
                                    radius + 3, Theme::focusRing().resolved(), Theme::kFocusRingWidth);
    }
}

void CardView::paintNormal(QPainter& painter, const QRect& tile) {
    // The body takes the lift as a fraction and glides, while the text and controls below use the
    // rounded value and stay on whole pixels.
    const QRectF shape = QRectF(tile).translated(0, -m_lift);
    const ShadowPreset shadow = CardTilePaint::blend(Theme::shadowSmall(), Theme::shadowMedium(), m_lift);
    const QColor body = Theme::surfaceRaised().resolved();
    const QColor edge = m_context.selected ? Theme::selectionEdge().resolved() : Theme::wash().resolved();
    const QColor halo = Theme::accentLime().withOpacity(0.08).resolved();
    const bool selected = m_context.selected;
    // The key names the finished background by the values the drawing below takes from outside.
    // Whatever else the lambda comes to depend on must be added, so that two different pictures
    // never share a key. The last entry is 0 for an unselected tile, which also tells the two
    // states apart.
    const QString key = QStringLiteral("normal|%1|%2|%3|%4|%5|%6|%7")
                            .arg(shadow.color.rgba())
                            .arg(shadow.radius)
                            .arg(shadow.x)
                            .arg(shadow.y)
                            .arg(body.rgba())
                            .arg(edge.rgba())
                            .arg(selected ? halo.rgba() : 0);
    // The outset is the room kept around the shape for drawing beyond it. It is at least 3 because
    // the selection halo's path lies 2 outside the tile, even where the shadow would need less.
    CardTilePaint::paintStretched(
        painter, shape, CardTilePaint::kTileRadius, std::max(CardTilePaint::shadowOutset(shadow), 3), key,
        [&](QPainter& p, const QRectF& at) {
            CardTilePaint::paintShadow(p, at, CardTilePaint::kTileRadius, shadow);
            p.setPen(Qt::NoPen);
            p.setBrush(body);
            p.drawPath(ContinuousShape::roundedRect(at, CardTilePaint::kTileRadius));
            if (selected) {
                CardTilePaint::strokeInside(p, at, CardTilePaint::kTileRadius, edge, 1.5);
                CardTilePaint::strokeInside(p, at.adjusted(-2, -2, 2, 2), CardTilePaint::kTileRadius + 2,
                                            halo, 3);
            } else {
                CardTilePaint::strokeInside(p, at, CardTilePaint::kTileRadius, edge, 0.5);
            }
        });
    // Only the first tag colours the stripe, so the order of the tags matters. It is painted over
    // the background and outside the lambda, which is why the tag's colour is not in the key.
    if (!m_card.tags.isEmpty())
        CardTilePaint::paintLeadingStripe(painter, shape, CardTilePaint::kTileRadius,
                                          HexColorCache::shared().color(m_card.tags.first().color), 2);

    const int textWidth = tile.width() - 2 * CardTilePaint::kInset;
    const int rowTop = tile.top() + CardTilePaint::kInset - int(std::lround(m_lift));
    // Once the checkbox widget exists, the widgets draw both controls; painting them here as well
    // would show them twice.
    if (!m_checkbox)
        paintControls(painter);
    if (const QRect mark = granolaMarkRect(); !mark.isEmpty())
        Symbols::paint(painter, QRectF(mark), QStringLiteral("waveform"), 8, QFont::Normal,
                       Theme::accentText().resolved());
    const int titleTop = rowTop + CardTilePaint::kTopRow + CardTilePaint::kGap;
    // A done tile fades as a whole; its title keeps the primary colour so
    // that it still reads through the fade.
    const QColor titleColor = Theme::textPrimary().resolved();
    // This refers to the shared cache. The decisionChipRect call further down also goes through
    // titleLayout, but with the same width and title, so the layout stays as it is.
    const TileText::Laid& title = titleLayout(textWidth);
    TileText::draw(painter, QPointF(tile.left() + CardTilePaint::kInset, titleTop), title,
                   CardTilePaint::titleFont(), titleColor, m_card.isDone);

    if (!CardTileRules::showsMetaRow(m_card, m_context.markdownCount))
        return;
    // Must equal metaTop in decisionChipRect, or the chip and the linked-notes count would sit on
    // different lines.
    const int metaTop = titleTop + title.height + CardTilePaint::kGap;
    if (const QRect chip = decisionChipRect(); !chip.isEmpty())
        CardTilePaint::paintDecisionChip(painter, chip);
    if (m_context.markdownCount > 0) {
        const QString count = QString::number(m_context.markdownCount);
        const QColor ink = Theme::textSecondary().resolved();
        const QFontMetricsF metrics(CardTilePaint::countFont());
        const qreal textWidthCount = metrics.horizontalAdvance(count);
        const qreal box = Symbols::boxSize(8);
        const qreal right = tile.right() + 1 - CardTilePaint::kInset;
        // Symbol and number are set from the right edge inwards. With a right edge of 200, a
        // number 6.3 wide and a symbol box of 10, linkedCountWidth gives 18.3 rounded up to 19:
        // the symbol covers 181 to 191 and the number starts at 193.7.
        const qreal symbolLeft = right - linkedCountWidth();
        painter.setFont(CardTilePaint::countFont());
        painter.setPen(ink);
        painter.drawText(
            QRectF(right - textWidthCount, metaTop, textWidthCount + 1, CardTilePaint::chipRowHeight()),
            Qt::AlignLeft | Qt::AlignVCenter, count);
        Symbols::paint(painter,
                       QRectF(symbolLeft, metaTop + (CardTilePaint::chipRowHeight() - box) / 2, box, box),
                       QStringLiteral("doc.text"), 8, QFont::Normal, ink);
    }
}

// The sum is number, gap of 2 and symbol box, rounded up so that the symbol never comes closer to
// the number than that gap.
int CardView::linkedCountWidth() const {
    if (m_context.markdownCount <= 0)
        return 0;
    const QFontMetricsF metrics(CardTilePaint::countFont());
    return int(std::ceil(metrics.horizontalAdvance(QString::number(m_context.markdownCount)) + 2 +
                         Symbols::boxSize(8)));
}

// Steps y down through source line, title and meeting line just as tileHeight adds them. The hover
// lift is left out, so this look stays still under the pointer.
void CardView::paintSuggestion(QPainter& painter, const QRect& tile) {
    const QColor body = Theme::surfaceRaised().resolved();
    const QColor edge = Theme::wash().resolved();
    const QColor accent = Theme::accentText().resolved();
    CardTilePaint::paintStretched(
        painter, QRectF(tile), CardTilePaint::kLargeRadius, 1,
        QStringLiteral("suggestion|%1|%2|%3").arg(body.rgba()).arg(edge.rgba()).arg(accent.rgba()),
        [&](QPainter& p, const QRectF& at) {
            p.setPen(Qt::NoPen);
            p.setBrush(body);
            p.drawPath(ContinuousShape::roundedRect(at, CardTilePaint::kLargeRadius));
            CardTilePaint::strokeInside(p, at, CardTilePaint::kLargeRadius, edge, 0.5);
            CardTilePaint::paintLeadingStripe(p, at, CardTilePaint::kLargeRadius, accent, 3);
        });

    const int left = tile.left() + CardTilePaint::kInset;
    const int width = tile.width() - 2 * CardTilePaint::kInset;
    int y = tile.top() + CardTilePaint::kInset;
    const int sourceLine =
        std::max(CardTilePaint::lineHeight(CardTilePaint::sourceFont()), int(Symbols::boxSize(10)));
    const qreal box = Symbols::boxSize(10);
    Symbols::paint(painter, QRectF(left, y + (sourceLine - box) / 2, box, box), QStringLiteral("waveform"),
                   10, QFont::DemiBold, accent);
    painter.setFont(CardTilePaint::sourceFont());
    painter.setPen(accent);
    const QFontMetricsF sourceMetrics(CardTilePaint::sourceFont());
    // The label starts after the symbol's box and a gap of 4, and its width shrinks by the same
    // amount: with a box of 12 and a text width of 268 it gets 252 before it is elided.
    const int sourceLeft = left + int(box) + 4;
    painter.drawText(QRectF(sourceLeft, y, width - (sourceLeft - left), sourceLine),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     sourceMetrics.elidedText(CardTileRules::suggestionSourceLabel(m_card), Qt::ElideRight,
                                              width - (sourceLeft - left)));
    y += sourceLine + CardTilePaint::kGap;
    TileText::draw(painter, QPointF(left, y), m_card.title, CardTilePaint::suggestionTitleFont(), width, 0,
                   Theme::textPrimary().resolved());
    // The same font, width and last argument as in the draw call above and in tileHeight; if one
    // differed, the meeting line would drift from the end of the title.
    y += TileText::height(m_card.title, CardTilePaint::suggestionTitleFont(), width, 0);
    // Tests only whether a title is set, as both height functions do, so a set but empty one still
    // takes up its line.
    if (m_card.sourceMeetingTitle) {
        y += CardTilePaint::kGap;
        painter.setFont(CardTilePaint::meetingFont());
        painter.setPen(Theme::textSecondary().resolved());
        painter.drawText(QRectF(left, y, width, CardTilePaint::lineHeight(CardTilePaint::meetingFont())),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(CardTilePaint::meetingFont())
                             .elidedText(*m_card.sourceMeetingTitle, Qt::ElideRight, width));
    }
}

// No child widgets or optional lines are allowed for here: a header line, a gap and the title fill
// the height that tileHeight gives this look, between the two insets. Like the suggestion it
// ignores the hover lift.
void CardView::paintNudge(QPainter& painter, const QRect& tile) {
    const QColor wash = Theme::accentWash().resolved();
    const QColor lime = Theme::accentLime().resolved();
    CardTilePaint::paintStretched(
        painter, QRectF(tile), CardTilePaint::kLargeRadius, 1,
        QStringLiteral("nudge|%1|%2").arg(wash.rgba()).arg(lime.rgba()), [&](QPainter& p, const QRectF& at) {
            p.setPen(Qt::NoPen);
            p.setBrush(wash);
            p.drawPath(ContinuousShape::roundedRect(at, CardTilePaint::kLargeRadius));
            CardTilePaint::strokeInside(p, at, CardTilePaint::kLargeRadius, lime, 2);
        });

    const int left = tile.left() + CardTilePaint::kInset;
    const int width = tile.width() - 2 * CardTilePaint::kInset;
    int y = tile.top() + CardTilePaint::kInset;
    const int header = CardTilePaint::lineHeight(CardTilePaint::nudgeHeaderFont());
    const qreal box = Symbols::boxSize(8);
    // The accent's text role: lime itself cannot be read on the light wash.
    const QColor ink = Theme::accentText().resolved();
    Symbols::paint(painter, QRectF(left, y + (header - box) / 2, box, box), QStringLiteral("diamond.fill"), 8,
                   QFont::Normal, ink);
    painter.setFont(CardTilePaint::nudgeHeaderFont());
    painter.setPen(ink);
    painter.drawText(QRectF(left + box + 5, y, width, header), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("TRY THIS IN CLAUDE"));
    y += header + CardTilePaint::kGap;
    TileText::draw(painter, QPointF(left, y), m_card.title, CardTilePaint::nudgeTitleFont(), width, 0,
                   Theme::textPrimary().resolved());
}

} // namespace vantle
