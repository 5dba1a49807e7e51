#include "CardView.h"

#include "TileText.h"

#include "store/BoardStore.h"
#include "ui/components/DoneCheckbox.h"
#include "ui/components/DueDateChip.h"
#include "ui/components/Fonts.h"
#include "ui/components/HexColorCache.h"
#include "ui/components/InteractiveButton.h"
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
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vantle {

namespace {

constexpr int kInset = 12;
constexpr int kTopRow = 22; // the checkbox's and the dot's frame
constexpr int kGap = 8;
constexpr int kTitleLines = 4;
constexpr int kButtonRow = 28;
constexpr int kDismissFrame = 24;
constexpr int kDismissHit = 32;
constexpr qreal kTileRadius = 10;
constexpr qreal kLargeRadius = 14;
constexpr qreal kDoneOpacity = 0.55;

const QFont& titleFont() {
    static const QFont font = Fonts::system(14, QFont::Medium);
    return font;
}
const QFont& suggestionTitleFont() {
    static const QFont font = Fonts::system(14, QFont::DemiBold);
    return font;
}
const QFont& nudgeTitleFont() {
    static const QFont font = Fonts::monospaced(14);
    return font;
}
const QFont& sourceFont() {
    static const QFont font = Fonts::system(11, QFont::Medium);
    return font;
}
const QFont& meetingFont() {
    static const QFont font = Fonts::system(11);
    return font;
}
const QFont& nudgeHeaderFont() {
    static const QFont font = [] {
        QFont f = Fonts::system(11, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
        return f;
    }();
    return font;
}
const QFont& countFont() {
    static const QFont font = Fonts::system(11);
    return font;
}

// Every font here is one of the static ones above, so its address names it;
// a board of thousands of cards asks this for each card.
int lineHeight(const QFont& font) {
    static QHash<const QFont*, int> heights;
    const auto it = heights.constFind(&font);
    if (it != heights.constEnd())
        return *it;
    return *heights.insert(&font, int(std::ceil(QFontMetricsF(font).height())));
}

// The height of the meta row: a micro tag chip's.
int chipRowHeight() {
    static const int height = [] {
        const TagChip probe(Tag{QStringLiteral("probe"), QStringLiteral("Probe"), QStringLiteral("#60a5fa"), 0},
                            TagChip::Size::micro);
        return probe.sizeHint().height();
    }();
    return height;
}


ShadowPreset blend(const ShadowPreset& from, const ShadowPreset& to, qreal t) {
    QColor color = from.color;
    color.setAlphaF(from.color.alphaF() + (to.color.alphaF() - from.color.alphaF()) * t);
    return ShadowPreset{color, from.radius + (to.radius - from.radius) * t, from.x + (to.x - from.x) * t,
                        from.y + (to.y - from.y) * t};
}

void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, const ShadowPreset& shadow) {
    // A few widening translucent layers stand in for a blur.
    constexpr int kLayers = 3;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = kLayers; i >= 1; --i) {
        const qreal grow = shadow.radius * i / (2.0 * kLayers);
        QColor color = shadow.color;
        color.setAlphaF(shadow.color.alphaF() * 1.6 / kLayers);
        painter.setBrush(color);
        painter.drawRoundedRect(rect.translated(shadow.x, shadow.y).adjusted(-grow, -grow, grow, grow),
                                radius + grow, radius + grow);
    }
    painter.restore();
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    const qreal half = width / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius - half, radius - half);
    painter.restore();
}

// A bar of `width` along the left edge of the rounded rectangle.
void paintLeadingStripe(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width) {
    painter.save();
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.setClipPath(shape);
    painter.fillRect(QRectF(rect.left(), rect.top(), width, rect.height()), color);
    painter.restore();
}

// The "Decision" chip of the meta row.
QSize decisionChipSize() {
    const QFontMetricsF metrics(Theme::label11Medium());
    const qreal width = Symbols::boxSize(8) + 3 + metrics.horizontalAdvance(QStringLiteral("Decision"));
    return QSize(int(std::ceil(width)) + 14, chipRowHeight());
}

void paintDecisionChip(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::decisionBadgeBackground().resolved());
    painter.drawRoundedRect(QRectF(rect), 4, 4);
    const QColor ink = Theme::decisionBadgeForeground().resolved();
    const qreal box = Symbols::boxSize(8);
    Symbols::paint(painter, QRectF(rect.left() + 7, rect.center().y() + 0.5 - box / 2, box, box),
                   QStringLiteral("scale.3d"), 8, QFont::Normal, ink);
    painter.setFont(Theme::label11Medium());
    painter.setPen(ink);
    painter.drawText(QRectF(rect.left() + 7 + box + 3, rect.top(), rect.width(), rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Decision"));
    painter.restore();
}

// The dismiss button of a suggestion: "xmark" on a small wash square.
class DismissButton : public InteractiveButton {
public:
    explicit DismissButton(QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
        setHitTargetMinimum(kDismissHit);
        setAccessibleName(QStringLiteral("Dismiss suggested card"));
    }

protected:
    QSize contentSizeHint() const override { return QSize(kDismissFrame, kDismissFrame); }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::wash().resolved());
        painter.drawRoundedRect(rect, 6, 6);
        Symbols::paint(painter, rect, QStringLiteral("xmark"), 10, QFont::DemiBold,
                       Theme::textSecondary().resolved());
    }
};

} // namespace

CardView::CardView(BoardStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
    connect(&m_liftAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const int before = int(std::lround(m_lift));
        m_lift = value.toReal();
        // The controls move by whole points, at the lift's half way.
        if (int(std::lround(m_lift)) != before)
            layoutChildren();
        update();
    });
}

QRect CardView::tileRect() const { return rect().adjusted(kMargin, kMargin, -kMargin, -kMargin); }

int CardView::tileHeight(const Card& card, const CardTileContext& context, int width) {
    const int textWidth = std::max(1, width - 2 * kInset);
    switch (CardTileRules::look(card, context.inInbox)) {
    case CardTileLook::nudge:
        return kInset + lineHeight(nudgeHeaderFont()) + kGap +
               TileText::height(card.title, nudgeTitleFont(), textWidth, 0) + kInset;
    case CardTileLook::inboxSuggestion: {
        int height = kInset + std::max(lineHeight(sourceFont()), int(Symbols::boxSize(10))) + kGap +
                     TileText::height(card.title, suggestionTitleFont(), textWidth, 0);
        if (card.sourceMeetingTitle)
            height += kGap + lineHeight(meetingFont());
        return height + kGap + kButtonRow + kInset;
    }
    case CardTileLook::normal:
        break;
    }
    int height = kInset + kTopRow + kGap + TileText::height(card.title, titleFont(), textWidth, kTitleLines);
    if (CardTileRules::showsMetaRow(card, context.markdownCount))
        height += kGap + chipRowHeight();
    return height + kInset;
}

int CardView::estimatedTileHeight(const Card& card, const CardTileContext& context) {
    // Asked for every card of a list: the font measures are taken once.
    static const int nudge = kInset + lineHeight(nudgeHeaderFont()) + kGap + lineHeight(nudgeTitleFont()) + kInset;
    static const int suggestion = kInset + std::max(lineHeight(sourceFont()), int(Symbols::boxSize(10))) + kGap +
                                  lineHeight(suggestionTitleFont()) + kGap + kButtonRow + kInset;
    static const int meeting = kGap + lineHeight(meetingFont());
    static const int normal = kInset + kTopRow + kGap + lineHeight(titleFont()) + kInset;
    static const int metaRow = kGap + chipRowHeight();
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

void CardView::rebuildChildren() {
    const bool normal = m_look == CardTileLook::normal;
    const bool suggestion = m_look == CardTileLook::inboxSuggestion;

    if (normal && !m_checkbox) {
        m_checkbox = new DoneCheckbox(m_card.isDone, m_hovered, reducesMotion(), this);
        connect(m_checkbox, &QAbstractButton::clicked, this, [this] { m_store.toggleDone(m_card.id); });
        m_priority = new PriorityDot(m_card.priority, this);
        connect(m_priority, &PriorityDot::prioritySet, this,
                [this](std::optional<Priority> priority) { m_store.setPriority(m_card.id, priority); });
        m_due = new DueDateChip(QString(), this);
    }
    if (m_checkbox) {
        m_checkbox->setVisible(normal);
        m_priority->setVisible(normal);
        m_due->setVisible(normal && m_card.dueDate.has_value());
        if (normal) {
            m_checkbox->setReduceMotion(reducesMotion());
            m_checkbox->setDone(m_card.isDone);
            m_checkbox->setCardHovered(m_hovered);
            m_priority->setPriority(m_card.priority);
            m_due->setIsoDate(m_card.dueDate.value_or(QString()));
            m_due->resize(m_due->sizeHint());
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
        m_accept = new StyledButton(ButtonStyle::tertiaryFill(ThemedButtonSize::compact), QStringLiteral("Accept"),
                                    this);
        m_accept->setSymbol(QStringLiteral("arrow.right"));
        m_accept->setHitTargetMinimum(kButtonRow);
        connect(m_accept, &QAbstractButton::clicked, this, [this] { m_store.acceptCard(m_card.id); });
        m_dismiss = new DismissButton(this);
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

void CardView::refreshShine() { refreshEffect(); }

void CardView::setPresence(qreal presence) {
    presence = std::clamp(presence, 0.0, 1.0);
    if (presence == m_presence)
        return;
    m_presence = presence;
    refreshEffect();
}

void CardView::refreshEffect() {
    // A done card fades as a whole, its controls included.
    const qreal opacity = (m_look == CardTileLook::normal && m_card.isDone ? kDoneOpacity : 1.0) * m_presence;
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
        const int rowTop = tile.top() + kInset + lift;
        const QSize box = m_checkbox->sizeHint();
        m_checkbox->setGeometry(tile.left() + kInset + (kTopRow - box.width()) / 2,
                                rowTop + (kTopRow - box.height()) / 2, box.width(), box.height());
        const QSize dot = m_priority->sizeHint();
        m_priority->setGeometry(tile.left() + kInset + kTopRow + 4 + (kTopRow - dot.width()) / 2,
                                rowTop + (kTopRow - dot.height()) / 2, dot.width(), dot.height());
        const QSize due = m_due->sizeHint();
        m_due->setGeometry(tile.right() + 1 - kInset - due.width(), rowTop + (kTopRow - due.height()) / 2,
                           due.width(), due.height());

        const int textWidth = tile.width() - 2 * kInset;
        const int titleTop = rowTop + kTopRow + kGap;
        const int metaTop = titleTop + titleLayout(textWidth).height + kGap;
        int x = tile.left() + kInset;
        if (m_card.cardType == CardType::decision)
            x += decisionChipSize().width() + 4;
        for (TagChip* chip : m_tagChips) {
            const QSize size = chip->sizeHint();
            chip->setGeometry(x, metaTop + (chipRowHeight() - size.height()) / 2, size.width(), size.height());
            x += size.width() + 4;
        }
        if (m_overflow && !m_overflow->isHidden()) {
            const QSize size = m_overflow->sizeHint();
            m_overflow->setGeometry(x, metaTop + (chipRowHeight() - size.height()) / 2, size.width(),
                                    size.height());
        }
    }
    if (m_look == CardTileLook::inboxSuggestion && m_accept) {
        const int rowTop = tile.bottom() + 1 - kInset - kButtonRow;
        const QSize accept = m_accept->sizeHint();
        m_accept->setGeometry(tile.left() + kInset, rowTop + (kButtonRow - accept.height()) / 2, accept.width(),
                              accept.height());
        const QSize dismiss = m_dismiss->sizeHint();
        m_dismiss->setGeometry(tile.left() + kInset + accept.width() + kGap - (dismiss.width() - kDismissFrame) / 2,
                               rowTop + (kButtonRow - dismiss.height()) / 2, dismiss.width(), dismiss.height());
    }
}

const TileText::Laid& CardView::titleLayout(int width) const {
    if (m_titleWidth != width || m_titleText != m_card.title) {
        m_title = TileText::layOut(m_card.title, titleFont(), width, kTitleLines);
        m_titleWidth = width;
        m_titleText = m_card.title;
    }
    return m_title;
}

void CardView::refreshAccessibility() {
    setAccessibleName(m_card.title);
    setAccessibleDescription(m_look == CardTileLook::normal ? CardTileRules::accessibilityHint(m_card) : QString());
}

void CardView::resizeEvent(QResizeEvent*) { layoutChildren(); }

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
}

void CardView::paintNormal(QPainter& painter, const QRect& tile) {
    const QRectF shape = QRectF(tile).translated(0, -m_lift);
    paintShadow(painter, shape, kTileRadius, blend(Theme::shadowSmall(), Theme::shadowMedium(), m_lift));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surfaceRaised().resolved());
    painter.drawRoundedRect(shape, kTileRadius, kTileRadius);
    if (m_context.selected) {
        strokeInside(painter, shape, kTileRadius, Theme::accentLimeDeep().resolved(), 1.5);
        strokeInside(painter, shape.adjusted(-2, -2, 2, 2), kTileRadius + 2,
                     Theme::accentLime().withOpacity(0.08).resolved(), 3);
    } else {
        strokeInside(painter, shape, kTileRadius, Theme::wash().resolved(), 0.5);
    }
    if (!m_card.tags.isEmpty())
        paintLeadingStripe(painter, shape, kTileRadius, HexColorCache::shared().color(m_card.tags.first().color), 2);

    const int textWidth = tile.width() - 2 * kInset;
    const int rowTop = tile.top() + kInset - int(std::lround(m_lift));
    // The meeting mark sits left of the due chip.
    if (m_card.source == CardSource::granola) {
        const qreal box = Symbols::boxSize(8);
        const int right = m_due && m_card.dueDate && m_due->sizeHint().width() > 0
                              ? m_due->geometry().left() - 4
                              : tile.right() + 1 - kInset;
        Symbols::paint(painter, QRectF(right - box, rowTop + (kTopRow - box) / 2, box, box),
                       QStringLiteral("waveform"), 8, QFont::Normal, Theme::accentText().resolved());
    }
    const int titleTop = rowTop + kTopRow + kGap;
    const QColor titleColor =
        m_card.isDone ? Theme::textSecondary().resolved() : Theme::textPrimary().resolved();
    const TileText::Laid& title = titleLayout(textWidth);
    TileText::draw(painter, QPointF(tile.left() + kInset, titleTop), title, titleFont(), titleColor, m_card.isDone);

    if (!CardTileRules::showsMetaRow(m_card, m_context.markdownCount))
        return;
    const int metaTop = titleTop + title.height + kGap;
    if (m_card.cardType == CardType::decision)
        paintDecisionChip(painter, QRect(QPoint(tile.left() + kInset, metaTop), decisionChipSize()));
    if (m_context.markdownCount > 0) {
        const QString count = QString::number(m_context.markdownCount);
        const QColor ink = Theme::textSecondary().resolved();
        const QFontMetricsF metrics(countFont());
        const qreal textWidthCount = metrics.horizontalAdvance(count);
        const qreal box = Symbols::boxSize(8);
        const qreal right = tile.right() + 1 - kInset;
        painter.setFont(countFont());
        painter.setPen(ink);
        painter.drawText(QRectF(right - textWidthCount, metaTop, textWidthCount + 1, chipRowHeight()),
                         Qt::AlignLeft | Qt::AlignVCenter, count);
        Symbols::paint(painter,
                       QRectF(right - textWidthCount - 2 - box, metaTop + (chipRowHeight() - box) / 2, box, box),
                       QStringLiteral("doc.text"), 8, QFont::Normal, ink);
    }
}

void CardView::paintSuggestion(QPainter& painter, const QRect& tile) {
    const QRectF shape(tile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surfaceRaised().resolved());
    painter.drawRoundedRect(shape, kLargeRadius, kLargeRadius);
    strokeInside(painter, shape, kLargeRadius, Theme::wash().resolved(), 0.5);
    const QColor accent = Theme::accentText().resolved();
    paintLeadingStripe(painter, shape, kLargeRadius, accent, 3);

    const int left = tile.left() + kInset;
    const int width = tile.width() - 2 * kInset;
    int y = tile.top() + kInset;
    const int sourceLine = std::max(lineHeight(sourceFont()), int(Symbols::boxSize(10)));
    const qreal box = Symbols::boxSize(10);
    Symbols::paint(painter, QRectF(left, y + (sourceLine - box) / 2, box, box), QStringLiteral("waveform"), 10,
                   QFont::DemiBold, accent);
    painter.setFont(sourceFont());
    painter.setPen(accent);
    const QFontMetricsF sourceMetrics(sourceFont());
    const int sourceLeft = left + int(box) + 4;
    painter.drawText(QRectF(sourceLeft, y, width - (sourceLeft - left), sourceLine), Qt::AlignLeft | Qt::AlignVCenter,
                     sourceMetrics.elidedText(CardTileRules::suggestionSourceLabel(m_card), Qt::ElideRight,
                                              width - (sourceLeft - left)));
    y += sourceLine + kGap;
    TileText::draw(painter, QPointF(left, y), m_card.title, suggestionTitleFont(), width, 0,
                   Theme::textPrimary().resolved());
    y += TileText::height(m_card.title, suggestionTitleFont(), width, 0);
    if (m_card.sourceMeetingTitle) {
        y += kGap;
        painter.setFont(meetingFont());
        painter.setPen(Theme::textSecondary().resolved());
        painter.drawText(QRectF(left, y, width, lineHeight(meetingFont())), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(meetingFont()).elidedText(*m_card.sourceMeetingTitle, Qt::ElideRight, width));
    }
}

void CardView::paintNudge(QPainter& painter, const QRect& tile) {
    const QRectF shape(tile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accentWash().resolved());
    painter.drawRoundedRect(shape, kLargeRadius, kLargeRadius);
    strokeInside(painter, shape, kLargeRadius, Theme::accentLime().resolved(), 2);

    const int left = tile.left() + kInset;
    const int width = tile.width() - 2 * kInset;
    int y = tile.top() + kInset;
    const int header = lineHeight(nudgeHeaderFont());
    const QColor lime = Theme::accentLime().resolved();
    const qreal box = Symbols::boxSize(8);
    Symbols::paint(painter, QRectF(left, y + (header - box) / 2, box, box), QStringLiteral("diamond.fill"), 8,
                   QFont::Normal, lime);
    painter.setFont(nudgeHeaderFont());
    painter.setPen(lime);
    painter.drawText(QRectF(left + box + 5, y, width, header), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("TRY THIS IN CLAUDE"));
    y += header + kGap;
    TileText::draw(painter, QPointF(left, y), m_card.title, nudgeTitleFont(), width, 0,
                   Theme::textPrimary().resolved());
}

void CardView::enterEvent(QEnterEvent*) { setHovered(true); }

void CardView::leaveEvent(QEvent*) { setHovered(false); }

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
        moveTo->addAction(column.title, menu, [store, id, columnId = column.id] {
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
