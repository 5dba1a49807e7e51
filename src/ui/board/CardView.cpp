#include "CardView.h"

#include "CardTileAccessible.h"
#include "CardTilePaint.h"
#include "SuggestionDismissButton.h"
#include "TileText.h"

#include "store/BoardStore.h"
#include "ui/components/DoneCheckbox.h"
#include "ui/components/DueDateChip.h"
#include "ui/components/Fonts.h"
#include "ui/components/HexColorCache.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/MoveToMenu.h"
#include "ui/components/PointerOnHover.h"
#include "ui/components/PriorityDot.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/TagChip.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"
#include "ui/effects/ReduceMotion.h"
#include "ui/effects/ShineEffect.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vantle {

CardView::CardView(BoardStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setMouseTracking(false);
    // Reached by Tab and by a click; Return opens the inspector.
    setFocusPolicy(Qt::StrongFocus);
    CardTileAccessible::install();
    connect(&m_liftAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const int before = int(std::lround(m_lift));
        m_lift = value.toReal();
        // The controls move by whole points, at the lift's half way.
        if (int(std::lround(m_lift)) != before)
            layoutChildren();
        update();
    });
}

QRect CardView::tileRect() const {
    return rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

int CardView::tileHeight(const Card& card, const CardTileContext& context, int width) {
    const int textWidth = std::max(1, width - 2 * CardTilePaint::kInset);
    switch (CardTileRules::look(card, context.inInbox)) {
    case CardTileLook::nudge:
        return CardTilePaint::kInset + CardTilePaint::lineHeight(CardTilePaint::nudgeHeaderFont()) +
               CardTilePaint::kGap +
               TileText::height(card.title, CardTilePaint::nudgeTitleFont(), textWidth, 0) +
               CardTilePaint::kInset;
    case CardTileLook::inboxSuggestion: {
        int height =
            CardTilePaint::kInset +
            std::max(CardTilePaint::lineHeight(CardTilePaint::sourceFont()), int(Symbols::boxSize(10))) +
            CardTilePaint::kGap +
            TileText::height(card.title, CardTilePaint::suggestionTitleFont(), textWidth, 0);
        if (card.sourceMeetingTitle)
            height += CardTilePaint::kGap + CardTilePaint::lineHeight(CardTilePaint::meetingFont());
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

void CardView::setCard(const Card& card, const CardTileContext& context, CardTileState* state) {
    // A tile handed another card starts without the pointer over it.
    if (card.id != m_card.id) {
        m_hovered = m_hovered && underMouse();
        m_liftAnimation.stop();
        m_lift = m_hovered && !reducesMotion() ? 1 : 0;
    }
    m_card = card;
    m_context = context;
    m_state = state;
    m_look = CardTileRules::look(card, context.inInbox);
    rebuildChildren();
    layoutChildren();
    refreshAccessibility();
    update();
}

void CardView::forgetState() {
    m_state = nullptr;
    refreshEffect();
}

void CardView::rebuildChildren() {
    const bool normal = m_look == CardTileLook::normal;
    const bool suggestion = m_look == CardTileLook::inboxSuggestion;

    if (normal && !m_checkbox) {
        m_checkbox = new DoneCheckbox(m_card.isDone, m_hovered, reducesMotion(), this);
        connect(m_checkbox, &QAbstractButton::clicked, this, [this] { m_store.toggleDone(m_card.id); });
        m_priority = new PriorityDot(m_card.priority, this);
        connect(m_priority, &PriorityDot::prioritySet, this,
                [this](std::optional<Priority> priority) { m_store.setPriority(m_card.id, priority); });
    }
    // Most cards have no due date: their tiles make no chip until one does.
    if (normal && m_card.dueDate && !m_due)
        m_due = new DueDateChip(QString(), this);
    if (m_due) {
        m_due->setVisible(normal && m_card.dueDate.has_value());
        if (normal) {
            m_due->setIsoDate(m_card.dueDate.value_or(QString()));
            m_due->resize(m_due->sizeHint());
        }
    }
    if (m_checkbox) {
        m_checkbox->setVisible(normal);
        m_priority->setVisible(normal);
        if (normal) {
            m_checkbox->setReduceMotion(reducesMotion());
            m_checkbox->setDone(m_card.isDone);
            m_checkbox->setCardHovered(m_hovered);
            m_priority->setPriority(m_card.priority);
        }
    }

    // Chips: reuse the widgets by position, add or drop the rest.
    const ChipRow chips = normal && CardTileRules::showsMetaRow(m_card, m_context.markdownCount)
                              ? CardTileRules::chips(m_card)
                              : ChipRow{};
    QList<Tag> tags;
    for (const LeftChip& chip : chips.visible) {
        if (chip.kind == LeftChip::Kind::tag)
            tags << chip.tag;
    }
    while (m_tagChips.size() > tags.size())
        delete m_tagChips.takeLast();
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (i < m_tagChips.size()) {
            if (m_tagChips[i]->tag() != tags[i])
                m_tagChips[i]->setTag(tags[i]);
        } else {
            auto* chip = new TagChip(tags[i], TagChip::Size::micro, {}, CardTileRules::kTagNameLimit, this);
            chip->setAttribute(Qt::WA_TransparentForMouseEvents);
            chip->show();
            m_tagChips << chip;
        }
    }
    if (chips.overflow > 0) {
        if (!m_overflow) {
            m_overflow = new OverflowChip(chips.overflow, this);
            m_overflow->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        m_overflow->setCount(chips.overflow);
        m_overflow->show();
    } else if (m_overflow) {
        m_overflow->hide();
    }

    if (suggestion && !m_accept) {
        m_accept = new StyledButton(ButtonStyle::tertiaryFill(ThemedButtonSize::compact),
                                    QStringLiteral("Accept"), this);
        m_accept->setSymbol(QStringLiteral("arrow.right"));
        m_accept->setHitTargetMinimum(CardTilePaint::kButtonRow);
        connect(m_accept, &QAbstractButton::clicked, this, [this] { m_store.acceptCard(m_card.id); });
        m_dismiss = new SuggestionDismissButton(this);
        connect(m_dismiss, &QAbstractButton::clicked, this, [this] { emit dismissRequested(m_card.id); });
    }
    if (m_accept) {
        m_accept->setVisible(suggestion);
        m_dismiss->setVisible(suggestion);
    }

    refreshEffect();

    if (normal)
        PointerOnHover::apply(this);
    else
        unsetCursor();
}

void CardView::refreshShine() {
    refreshEffect();
}

void CardView::setPresence(qreal presence) {
    presence = std::clamp(presence, 0.0, 1.0);
    if (presence == m_presence)
        return;
    m_presence = presence;
    refreshEffect();
}

void CardView::refreshEffect() {
    // A done card fades as a whole, its controls included.
    const qreal opacity =
        (m_look == CardTileLook::normal && m_card.isDone ? CardTilePaint::kDoneOpacity : 1.0) * m_presence;
    const bool shines = m_presence >= 1 && m_look == CardTileLook::inboxSuggestion && m_state &&
                        m_state->shines(reducesMotion());
    if (opacity < 1) {
        if (m_shine) {
            setGraphicsEffect(nullptr); // deletes the effect
            m_shine = nullptr;
        }
        if (!m_fade) {
            m_fade = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(m_fade);
        }
        m_fade->setOpacity(opacity);
        return;
    }
    if (m_fade) {
        setGraphicsEffect(nullptr);
        m_fade = nullptr;
    }
    if (shines && !m_shine) {
        m_shine = new ShineEffect(this);
        setGraphicsEffect(m_shine);
        m_shine->setActive(true);
    } else if (!shines && m_shine) {
        setGraphicsEffect(nullptr);
        m_shine = nullptr;
    }
}

void CardView::layoutChildren() {
    const QRect tile = tileRect();
    const int lift = m_look == CardTileLook::normal ? -int(std::lround(m_lift)) : 0;
    if (m_look == CardTileLook::normal && m_checkbox) {
        const int rowTop = tile.top() + CardTilePaint::kInset + lift;
        const QSize box = m_checkbox->sizeHint();
        m_checkbox->setGeometry(
            tile.left() + CardTilePaint::kInset + (CardTilePaint::kTopRow - box.width()) / 2,
            rowTop + (CardTilePaint::kTopRow - box.height()) / 2, box.width(), box.height());
        const QSize dot = m_priority->sizeHint();
        m_priority->setGeometry(tile.left() + CardTilePaint::kInset + CardTilePaint::kTopRow + 4 +
                                    (CardTilePaint::kTopRow - dot.width()) / 2,
                                rowTop + (CardTilePaint::kTopRow - dot.height()) / 2, dot.width(),
                                dot.height());
        if (m_due) {
            const QSize due = m_due->sizeHint();
            m_due->setGeometry(tile.right() + 1 - CardTilePaint::kInset - due.width(),
                               rowTop + (CardTilePaint::kTopRow - due.height()) / 2, due.width(),
                               due.height());
        }

        const int textWidth = tile.width() - 2 * CardTilePaint::kInset;
        const int titleTop = rowTop + CardTilePaint::kTopRow + CardTilePaint::kGap;
        const int metaTop = titleTop + titleLayout(textWidth).height + CardTilePaint::kGap;
        int x = tile.left() + CardTilePaint::kInset;
        if (m_card.cardType == CardType::decision)
            x += CardTilePaint::decisionChipSize().width() + 4;
        for (TagChip* chip : m_tagChips) {
            const QSize size = chip->sizeHint();
            chip->setGeometry(x, metaTop + (CardTilePaint::chipRowHeight() - size.height()) / 2, size.width(),
                              size.height());
            x += size.width() + 4;
        }
        if (m_overflow && !m_overflow->isHidden()) {
            const QSize size = m_overflow->sizeHint();
            m_overflow->setGeometry(x, metaTop + (CardTilePaint::chipRowHeight() - size.height()) / 2,
                                    size.width(), size.height());
        }
    }
    if (m_look == CardTileLook::inboxSuggestion && m_accept) {
        const int rowTop = tile.bottom() + 1 - CardTilePaint::kInset - CardTilePaint::kButtonRow;
        const QSize accept = m_accept->sizeHint();
        m_accept->setGeometry(tile.left() + CardTilePaint::kInset,
                              rowTop + (CardTilePaint::kButtonRow - accept.height()) / 2, accept.width(),
                              accept.height());
        const QSize dismiss = m_dismiss->sizeHint();
        m_dismiss->setGeometry(tile.left() + CardTilePaint::kInset + accept.width() + CardTilePaint::kGap -
                                   (dismiss.width() - CardTilePaint::kDismissFrame) / 2,
                               rowTop + (CardTilePaint::kButtonRow - dismiss.height()) / 2, dismiss.width(),
                               dismiss.height());
    }
}

const TileText::Laid& CardView::titleLayout(int width) const {
    if (m_titleWidth != width || m_titleText != m_card.title) {
        m_title =
            TileText::layOut(m_card.title, CardTilePaint::titleFont(), width, CardTilePaint::kTitleLines);
        m_titleWidth = width;
        m_titleText = m_card.title;
    }
    return m_title;
}

void CardView::refreshAccessibility() {
    setAccessibleName(m_card.title);
    setAccessibleDescription(m_look == CardTileLook::normal ? CardTileRules::accessibilityHint(m_card)
                                                            : QString());
}

QRect CardView::granolaMarkRect() const {
    if (m_look != CardTileLook::normal || m_card.source != CardSource::granola)
        return {};
    // The meeting mark sits left of the due chip.
    const QRect tile = tileRect();
    const int rowTop = tile.top() + CardTilePaint::kInset - int(std::lround(m_lift));
    const int box = int(std::ceil(Symbols::boxSize(8)));
    const int right = m_due && m_card.dueDate && m_due->sizeHint().width() > 0
                          ? m_due->geometry().left() - 4
                          : tile.right() + 1 - CardTilePaint::kInset;
    return QRect(right - box, rowTop + (CardTilePaint::kTopRow - box) / 2, box, box);
}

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

QList<CardView::Mark> CardView::accessibleMarks() const {
    QList<Mark> marks;
    if (const QRect mark = granolaMarkRect(); !mark.isEmpty())
        marks.append({QStringLiteral("From Granola"), mark});
    if (const QRect chip = decisionChipRect(); !chip.isEmpty())
        marks.append({QStringLiteral("Decision"), chip});
    return marks;
}

void CardView::activate() {
    if (m_look == CardTileLook::normal)
        m_store.selectCard(m_card.id);
}

void CardView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate();
        return;
    // A tile just clicked holds the focus: the keys move the selection and
    // close the inspector as they do from the inspector itself.
    case Qt::Key_Up:
        m_store.selectPreviousCard();
        return;
    case Qt::Key_Down:
        m_store.selectNextCard();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        m_store.selectCardInAdjacentColumn(event->key() == Qt::Key_Right);
        return;
    case Qt::Key_Escape:
        if (m_store.selectedCardId()) {
            m_store.setSelectedCardId(std::nullopt);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void CardView::focusInEvent(QFocusEvent* event) {
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void CardView::focusOutEvent(QFocusEvent* event) {
    m_keyboardFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

void CardView::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void CardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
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
        CardTilePaint::strokeInside(painter, QRectF(tile).translated(0, -lift).adjusted(-3, -3, 3, 3),
                                    radius + 3, Theme::accentLime().resolved(), 2);
    }
}

void CardView::paintNormal(QPainter& painter, const QRect& tile) {
    const QRectF shape = QRectF(tile).translated(0, -m_lift);
    CardTilePaint::paintShadow(painter, shape, CardTilePaint::kTileRadius,
                               CardTilePaint::blend(Theme::shadowSmall(), Theme::shadowMedium(), m_lift));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surfaceRaised().resolved());
    painter.drawRoundedRect(shape, CardTilePaint::kTileRadius, CardTilePaint::kTileRadius);
    if (m_context.selected) {
        CardTilePaint::strokeInside(painter, shape, CardTilePaint::kTileRadius,
                                    Theme::accentLimeDeep().resolved(), 1.5);
        CardTilePaint::strokeInside(painter, shape.adjusted(-2, -2, 2, 2), CardTilePaint::kTileRadius + 2,
                                    Theme::accentLime().withOpacity(0.08).resolved(), 3);
    } else {
        CardTilePaint::strokeInside(painter, shape, CardTilePaint::kTileRadius, Theme::wash().resolved(),
                                    0.5);
    }
    if (!m_card.tags.isEmpty())
        CardTilePaint::paintLeadingStripe(painter, shape, CardTilePaint::kTileRadius,
                                          HexColorCache::shared().color(m_card.tags.first().color), 2);

    const int textWidth = tile.width() - 2 * CardTilePaint::kInset;
    const int rowTop = tile.top() + CardTilePaint::kInset - int(std::lround(m_lift));
    if (const QRect mark = granolaMarkRect(); !mark.isEmpty())
        Symbols::paint(painter, QRectF(mark), QStringLiteral("waveform"), 8, QFont::Normal,
                       Theme::accentText().resolved());
    const int titleTop = rowTop + CardTilePaint::kTopRow + CardTilePaint::kGap;
    const QColor titleColor =
        m_card.isDone ? Theme::textSecondary().resolved() : Theme::textPrimary().resolved();
    const TileText::Laid& title = titleLayout(textWidth);
    TileText::draw(painter, QPointF(tile.left() + CardTilePaint::kInset, titleTop), title,
                   CardTilePaint::titleFont(), titleColor, m_card.isDone);

    if (!CardTileRules::showsMetaRow(m_card, m_context.markdownCount))
        return;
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
        painter.setFont(CardTilePaint::countFont());
        painter.setPen(ink);
        painter.drawText(
            QRectF(right - textWidthCount, metaTop, textWidthCount + 1, CardTilePaint::chipRowHeight()),
            Qt::AlignLeft | Qt::AlignVCenter, count);
        Symbols::paint(painter,
                       QRectF(right - textWidthCount - 2 - box,
                              metaTop + (CardTilePaint::chipRowHeight() - box) / 2, box, box),
                       QStringLiteral("doc.text"), 8, QFont::Normal, ink);
    }
}

void CardView::paintSuggestion(QPainter& painter, const QRect& tile) {
    const QRectF shape(tile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surfaceRaised().resolved());
    painter.drawRoundedRect(shape, CardTilePaint::kLargeRadius, CardTilePaint::kLargeRadius);
    CardTilePaint::strokeInside(painter, shape, CardTilePaint::kLargeRadius, Theme::wash().resolved(), 0.5);
    const QColor accent = Theme::accentText().resolved();
    CardTilePaint::paintLeadingStripe(painter, shape, CardTilePaint::kLargeRadius, accent, 3);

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
    const int sourceLeft = left + int(box) + 4;
    painter.drawText(QRectF(sourceLeft, y, width - (sourceLeft - left), sourceLine),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     sourceMetrics.elidedText(CardTileRules::suggestionSourceLabel(m_card), Qt::ElideRight,
                                              width - (sourceLeft - left)));
    y += sourceLine + CardTilePaint::kGap;
    TileText::draw(painter, QPointF(left, y), m_card.title, CardTilePaint::suggestionTitleFont(), width, 0,
                   Theme::textPrimary().resolved());
    y += TileText::height(m_card.title, CardTilePaint::suggestionTitleFont(), width, 0);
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

void CardView::paintNudge(QPainter& painter, const QRect& tile) {
    const QRectF shape(tile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accentWash().resolved());
    painter.drawRoundedRect(shape, CardTilePaint::kLargeRadius, CardTilePaint::kLargeRadius);
    CardTilePaint::strokeInside(painter, shape, CardTilePaint::kLargeRadius, Theme::accentLime().resolved(),
                                2);

    const int left = tile.left() + CardTilePaint::kInset;
    const int width = tile.width() - 2 * CardTilePaint::kInset;
    int y = tile.top() + CardTilePaint::kInset;
    const int header = CardTilePaint::lineHeight(CardTilePaint::nudgeHeaderFont());
    const QColor lime = Theme::accentLime().resolved();
    const qreal box = Symbols::boxSize(8);
    Symbols::paint(painter, QRectF(left, y + (header - box) / 2, box, box), QStringLiteral("diamond.fill"), 8,
                   QFont::Normal, lime);
    painter.setFont(CardTilePaint::nudgeHeaderFont());
    painter.setPen(lime);
    painter.drawText(QRectF(left + box + 5, y, width, header), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("TRY THIS IN CLAUDE"));
    y += header + CardTilePaint::kGap;
    TileText::draw(painter, QPointF(left, y), m_card.title, CardTilePaint::nudgeTitleFont(), width, 0,
                   Theme::textPrimary().resolved());
}

void CardView::enterEvent(QEnterEvent*) {
    setHovered(true);
}

void CardView::leaveEvent(QEvent*) {
    setHovered(false);
}

void CardView::setHovered(bool hovered) {
    m_hovered = hovered;
    if (m_checkbox)
        m_checkbox->setCardHovered(hovered);
    // With reduce motion there is no lift at all, so nothing to animate.
    m_liftAnimation.stop();
    if (reducesMotion()) {
        m_lift = 0;
        layoutChildren();
        update();
        return;
    }
    Animation::easeInOut(0.15).applyTo(m_liftAnimation);
    m_liftAnimation.setStartValue(m_lift);
    m_liftAnimation.setEndValue(hovered ? 1.0 : 0.0);
    m_liftAnimation.start();
}

void CardView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position().toPoint();
}

void CardView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    m_pressed = false;
    emit dragRequested(m_card.id, event->globalPosition().toPoint());
}

void CardView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && !m_dragging && event->button() == Qt::LeftButton &&
                       tileRect().contains(event->position().toPoint());
    m_pressed = false;
    m_dragging = false;
    // Only the normal look selects; its checkbox and dot take their own clicks.
    if (click && m_look == CardTileLook::normal)
        m_store.selectCard(m_card.id);
}

QMenu* CardView::buildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const QString id = m_card.id;
    BoardStore* store = &m_store;
    menu->addAction(QStringLiteral("Open details"), menu, [store, id] { store->selectCard(id); });
    QMenu* moveTo = menu->addMenu(QStringLiteral("Move to"));
    for (const Column& column : CardTileRules::moveTargets(m_store.columns(), m_card.columnId)) {
        moveTo->addAction(
            DestinationMenuItems::menuText(column.title), menu, [store, id, columnId = column.id] {
                store->moveCard(id, columnId, store->cardsByColumn().value(columnId).size(), true);
            });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), menu, [store, id] { store->deleteCard(id); });
    return menu;
}

void CardView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace vantle
