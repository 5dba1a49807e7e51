/*
 * Runs one card tile as a widget that can be handed card after card. setCard() picks the look,
 * then brings the child widgets, their places, the accessibility texts and the graphics effect
 * into line with it. To keep large boards light, the checkbox and priority dot are made at the
 * first hover or focus; until then the tile reports them as marks and handles clicks on them
 * itself. User actions go to the BoardStore or out as signals, and the tile does not alter its own
 * card. refreshEffect() is the one place that chooses between fading and shining.
 */
#include "CardView.h"

#include "CardDetailInspector.h"

#include "BoardView.h"

#include "CardTileAccessible.h"
#include "CardTilePaint.h"
#include "SuggestionDismissButton.h"
#include "TileText.h"

#include "store/BoardStore.h"
#include "ui/components/DoneCheckbox.h"
#include "ui/components/DueDateChip.h"
#include "ui/components/FocusVisit.h"
#include "ui/components/Fonts.h"
#include "ui/components/KeyboardUse.h"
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
    KeyboardUse::shared();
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

void CardView::setCard(const Card& card, const CardTileContext& context, CardTileState* state) {
    // A tile handed another card starts without the pointer over it.
    if (card.id != m_card.id) {
        closePriorityMenu();
        // Hover lasts only if the pointer is still over the tile, as a change of card alone brings
        // no enter event. The lift then jumps to its end value, since an animation begun for the
        // previous card means nothing to this one.
        m_hovered = m_hovered && underMouse();
        m_liftAnimation.stop();
        m_lift = m_hovered && !reducesMotion() ? 1 : 0;
    }
    m_card = card;
    m_context = context;
    // Only the pointer is kept: the state must stay alive until the next setCard() or
    // forgetState().
    m_state = state;
    // The order from here matters: the look decides which children exist, the layout needs their
    // size hints, and the accessibility marks depend on whether the controls have been made.
    m_look = CardTileRules::look(card, context.inInbox);
    rebuildChildren();
    layoutChildren();
    refreshAccessibility();
    update();
}

void CardView::forgetState() {
    // Its card left the list, or the tile went back to the pool.
    closePriorityMenu();
    // Without a state there is no shine, so refreshEffect() takes a running one off the tile.
    m_state = nullptr;
    refreshEffect();
}

void CardView::closePriorityMenu() {
    if (m_priority)
        m_priority->closeMenu();
}

void CardView::rebuildChildren() {
    const bool normal = m_look == CardTileLook::normal;
    const bool suggestion = m_look == CardTileLook::inboxSuggestion;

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
    refreshControlWidgets();

    // Chips: reuse the widgets by position, add or drop the rest.
    const ChipRow chips = normal && CardTileRules::showsMetaRow(m_card, m_context.markdownCount)
                              ? CardTileRules::chips(m_card)
                              : ChipRow{};
    QList<Tag> tags;
    // The decision chip is left out because the tile draws it itself; layoutChildren() leaves room
    // for it.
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
            // Presses go through the chip to the tile, so a click or drag that begins on a tag
            // works like one beside it.
            chip->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A child added to a parent that is already visible stays hidden until it is shown.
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

    // Accept and dismiss are made together, so testing m_accept answers for both. Their handlers
    // read m_card.id at the click, which makes a reused tile act on the card it holds then.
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

    // Must follow the changes above: the way a tile fades depends on whether it has a child widget
    // that is not hidden.
    refreshEffect();

    if (normal)
        PointerOnHover::apply(this);
    else
        unsetCursor();
}

void CardView::ensureControlWidgets() {
    // The checkbox and the dot are made as a pair, so m_checkbox stands for both here and
    // elsewhere. A tile that held a suggestion gets them at a later hover or focus, once its look
    // is normal.
    if (m_checkbox || m_look != CardTileLook::normal)
        return;
    m_checkbox = new DoneCheckbox(m_card.isDone, m_hovered, reducesMotion(), this);
    connect(m_checkbox, &QAbstractButton::clicked, this, [this] { m_store.toggleDone(m_card.id); });
    m_priority = new PriorityDot(m_card.priority, this);
    // The list may hand this tile another card while the menu is open: a
    // choice goes to the card the menu was opened for.
    connect(m_priority, &PriorityDot::menuAboutToShow, this, [this] { m_priorityMenuCardId = m_card.id; });
    connect(m_priority, &PriorityDot::prioritySet, this, [this](std::optional<Priority> priority) {
        if (!m_priorityMenuCardId.isEmpty())
            m_store.setPriority(m_priorityMenuCardId, priority);
    });
    // Right after the tile, so Tab goes on from the tile to its controls.
    setTabOrder(this, m_checkbox);
    setTabOrder(m_checkbox, m_priority);
    refreshControlWidgets();
    layoutChildren();
    m_checkbox->show();
    m_priority->show();
    // A done tile without child widgets dims its own drawing through m_layerOpacity; now that it
    // has some, it must change over to the opacity effect.
    refreshEffect(); // the widgets fade with a done tile
    update();
}

void CardView::refreshControlWidgets() {
    if (!m_checkbox)
        return;
    const bool normal = m_look == CardTileLook::normal;
    m_checkbox->setVisible(normal);
    m_priority->setVisible(normal);
    if (normal) {
        m_checkbox->setReduceMotion(reducesMotion());
        m_checkbox->setDone(m_card.isDone);
        m_checkbox->setCardHovered(m_hovered);
        m_priority->setPriority(m_card.priority);
    }
}

void CardView::pressControl(Mark::Kind kind) {
    if (m_look != CardTileLook::normal)
        return;
    switch (kind) {
    case Mark::Kind::checkbox:
        m_store.toggleDone(m_card.id);
        break;
    case Mark::Kind::priority: {
        // The menu belongs to the dot, which may not exist yet when the press comes through a
        // mark. The look test above ensures that it gets made here.
        ensureControlWidgets();
        QMenu* menu = m_priority->priorityMenu();
        // popup() returns at once; the choice arrives later through prioritySet.
        menu->popup(m_priority->mapToGlobal(QPoint(0, m_priority->height())));
        break;
    }
    case Mark::Kind::text:
        break;
    }
}

void CardView::refreshShine() {
    refreshEffect();
}

void CardView::setPresence(qreal presence) {
    // Clamping comes before the comparison, so a value that overshoots to 1.2 counts as no change
    // on a tile already at 1.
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
    // Waiting for full presence keeps the shine from competing with a fade for the single effect
    // slot.
    const bool shines = m_presence >= 1 && m_look == CardTileLook::inboxSuggestion && m_state &&
                        m_state->shines(reducesMotion());
    if (opacity < 1 && !showsChildWidgets()) {
        // Nothing but the tile's own drawing to fade: it does so itself.
        if (m_fade || m_shine) {
            setGraphicsEffect(nullptr);
            m_fade = nullptr;
            m_shine = nullptr;
        }
        if (m_layerOpacity != opacity) {
            m_layerOpacity = opacity;
            update();
        }
        return;
    }
    // The tile's own dimming has to end before the effect takes over, or a done card would be
    // faded twice, to 0.65 * 0.65, about 0.42.
    if (m_layerOpacity < 1) {
        m_layerOpacity = 1;
        update();
    }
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
    // A shine already running is left alone, so repeated refreshes do not start it over.
    if (shines && !m_shine) {
        m_shine = new ShineEffect(this);
        setGraphicsEffect(m_shine);
        m_shine->setActive(true);
    } else if (!shines && m_shine) {
        setGraphicsEffect(nullptr);
        m_shine = nullptr;
    }
}

bool CardView::showsChildWidgets() const {
    for (const QObject* child : children()) {
        // isHidden() rather than isVisible(): a child of a tile that is itself not on screen yet
        // still counts. The cast skips children that are not widgets, such as the graphics effect.
        if (const auto* widget = qobject_cast<const QWidget*>(child); widget && !widget->isHidden())
            return true;
    }
    return false;
}

void CardView::layoutChildren() {
    const QRect tile = tileRect();
    // The children move up by one point once m_lift reaches 0.5; other looks do not lift.
    const int lift = m_look == CardTileLook::normal ? -int(std::lround(m_lift)) : 0;
    if (m_look == CardTileLook::normal) {
        const int rowTop = tile.top() + CardTilePaint::kInset + lift;
        if (m_checkbox) {
            m_checkbox->setGeometry(checkboxRect());
            m_priority->setGeometry(priorityRect());
        }
        if (m_due) {
            const QSize due = m_due->sizeHint();
            // QRect::right() is the last column inside, hence the + 1. A tile 240 wide from 0 has
            // right() 239, so the chip ends at 240 - 12 = 228.
            m_due->setGeometry(tile.right() + 1 - CardTilePaint::kInset - due.width(),
                               rowTop + (CardTilePaint::kTopRow - due.height()) / 2, due.width(),
                               due.height());
        }

        const int textWidth = tile.width() - 2 * CardTilePaint::kInset;
        const int titleTop = rowTop + CardTilePaint::kTopRow + CardTilePaint::kGap;
        // For a tile at top 0, not lifted, the row starts at 12 and the title at 12 + 22 + 8 = 42;
        // a title 34 high puts the meta row at 84.
        const int metaTop = titleTop + titleLayout(textWidth).height + CardTilePaint::kGap;
        int x = tile.left() + CardTilePaint::kInset;
        if (m_card.cardType == CardType::decision)
            x += CardTilePaint::decisionChipSize().width() + 4;
        // Long names shorten together so the row ends before the tile's edge
        // and the linked-notes count.
        const int countWidth = linkedCountWidth();
        // For a 240 wide tile at 0 with a count 20 wide and no decision chip, 240 - 12 - 24 - 12
        // leaves 192 for the chips.
        const int room = tile.right() + 1 - CardTilePaint::kInset - (countWidth > 0 ? countWidth + 4 : 0) - x;
        const bool overflow = m_overflow && !m_overflow->isHidden();
        TagChip::shortenToFit(m_tagChips, CardTileRules::kTagNameLimit, [&] {
            // Each chip brings a gap of 4, one too many when no overflow chip follows, so the sum
            // starts at -4: chips of 50 and 60 give -4 + 54 + 64 = 114.
            int width = overflow ? m_overflow->sizeHint().width() : -4;
            for (const TagChip* chip : m_tagChips)
                width += chip->sizeHint().width() + 4;
            return width <= room;
        });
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
        // The button is placed by its 24 point frame, not by its full width. At 32 wide it starts
        // 4 points further left, so the frame still begins 8 after Accept and the extra hit area
        // reaches into the gap.
        m_dismiss->setGeometry(tile.left() + CardTilePaint::kInset + accept.width() + CardTilePaint::kGap -
                                   (dismiss.width() - CardTilePaint::kDismissFrame) / 2,
                               rowTop + (CardTilePaint::kButtonRow - dismiss.height()) / 2, dismiss.width(),
                               dismiss.height());
    }
}

void CardView::refreshAccessibility() {
    // A reload hands every tile its card again: only a change is announced.
    if (accessibleName() != m_card.title)
        setAccessibleName(m_card.title);
    const QString hint = m_look == CardTileLook::normal ? CardTileRules::accessibilityHint(m_card) : QString();
    if (accessibleDescription() != hint)
        setAccessibleDescription(hint);
    // Working out the marks is skipped while no assistive technology is listening, and the
    // remembered marks stay as they were.
    if (!QAccessible::isActive())
        return;
    const QList<Mark> marks = accessibleMarks();
    // Marks are compared only for the same card. On a tile handed another card they merely become
    // the new starting point, as nothing on that card has changed.
    if (m_announcedCard == m_card.id)
        CardTileAccessible::announceChanges(this, m_announcedMarks, marks);
    m_announcedCard = m_card.id;
    m_announcedMarks = marks;
}

QList<CardView::Mark> CardView::accessibleMarks() const {
    QList<Mark> marks;
    // The widgets, once made, speak for themselves.
    if (m_look == CardTileLook::normal && !m_checkbox) {
        Mark checkbox{Mark::Kind::checkbox, DoneCheckboxModel::accessibleName(m_card.isDone), checkboxRect(),
                      DoneCheckboxModel::accessibleHint(), m_card.isDone};
        marks << checkbox;
        marks.append({Mark::Kind::priority,
                      PriorityDotModel::accessibleLabel(m_card.priority),
                      priorityRect(),
                      {},
                      false});
    }
    // An empty rectangle means the tile does not draw this mark, so there is nothing to report.
    if (const QRect mark = granolaMarkRect(); !mark.isEmpty())
        marks.append({Mark::Kind::text, QStringLiteral("From Granola"), mark, {}, false});
    if (const QRect chip = decisionChipRect(); !chip.isEmpty())
        marks.append({Mark::Kind::text, QStringLiteral("Decision"), chip, {}, false});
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
    case Qt::Key_Space: {
        // Copied first, so that the test and the handover below mean the card that was opened,
        // even if selecting it gets this tile another one. In the other looks activate() selects
        // nothing.
        const QString id = m_card.id;
        activate();
        // Opened by a key, the card's inspector takes the keys; Escape there
        // gives them back to this tile.
        if (m_store.selectedCardId() == id)
            CardDetailInspector::giveKeysTo(window(), id);
        return;
    }
    // A tile just clicked holds the focus: the keys move the selection and
    // close the inspector as they do from the inspector itself. With no
    // card open they move the keyboard from tile to tile.
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!m_store.selectedCardId()) {
            // The key is used up even when there is no neighbour, so at an edge the arrow does not
            // travel on to a parent widget.
            moveFocus(event->key());
            return;
        }
        if (event->key() == Qt::Key_Up)
            m_store.selectPreviousCard();
        else if (event->key() == Qt::Key_Down)
            m_store.selectNextCard();
        else
            m_store.selectCardInAdjacentColumn(event->key() == Qt::Key_Right);
        return;
    case Qt::Key_Escape:
        if (m_store.selectedCardId()) {
            m_store.setSelectedCardId(std::nullopt);
            return;
        }
        // With no card open, Escape goes to QWidget, which ignores it and so passes it to the
        // parent.
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void CardView::moveFocus(int key) {
    using Step = CardTileRules::Step;
    const Step step = key == Qt::Key_Up     ? Step::up
                      : key == Qt::Key_Down ? Step::down
                      : key == Qt::Key_Left ? Step::left
                                            : Step::right;
    const std::optional<QString> next =
        CardTileRules::neighbour(m_store.columns(), m_store.cardsByColumn(), m_card.id, step);
    if (!next)
        return;
    // The board can bring focus to a card by id, whichever tile shows it. A tile outside a
    // BoardView finds none and the focus stays put.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* board = qobject_cast<BoardView*>(up)) {
            board->focusCard(*next);
            return;
        }
    }
}

void CardView::focusInEvent(QFocusEvent* event) {
    // A key moved it here: Tab, or Escape closing the inspector. Back from a
    // menu, the menu bar or another window, the focus shows as it did before.
    const Qt::FocusReason reason = event->reason();
    if (!isFocusVisit(reason))
        m_keyboardFocus = focusCameByKeys(reason, false);
    // Made while the focus arrives, so the next Tab already finds the checkbox and the dot in the
    // tab order.
    ensureControlWidgets();
    update();
    QWidget::focusInEvent(event);
}

void CardView::focusOutEvent(QFocusEvent* event) {
    // A visit to a menu or another window leaves the flag alone, which is what lets focusInEvent()
    // show the focus as before on the way back.
    if (!isFocusVisit(event->reason()))
        m_keyboardFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

void CardView::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void CardView::enterEvent(QEnterEvent*) {
    // Set before the controls are made, so a new checkbox is built already knowing that its card
    // is hovered.
    setHovered(true);
    ensureControlWidgets();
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
    // Starting from the present lift avoids a jump: if the pointer leaves at 0.4, the tile sinks
    // from 0.4 to 0.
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
    // Small shakes of the hand remain a click. The distance is the sum of both axes, so with a
    // start distance of 10, moving 6 across and 4 down begins a drag.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Both flags change before the signal goes out, since the receiver may run the whole drag
    // inside it. Clearing m_pressed also keeps the release from counting as a click.
    m_dragging = true;
    m_pressed = false;
    emit dragRequested(m_card.id, event->globalPosition().toPoint());
}

void CardView::mouseReleaseEvent(QMouseEvent* event) {
    // The release must land on the tile itself, so pressing and then sliding off cancels the
    // click.
    const bool click = m_pressed && !m_dragging && event->button() == Qt::LeftButton &&
                       tileRect().contains(event->position().toPoint());
    m_pressed = false;
    m_dragging = false;
    if (!click || m_look != CardTileLook::normal)
        return;
    // A click the tile gets over its checkbox or dot found no widget there
    // (they are made on hover, or by this very press's focus): the tile
    // does what they would. The dot lies on top.
    const QPoint at = event->position().toPoint();
    if (priorityRect().contains(at))
        pressControl(Mark::Kind::priority);
    else if (checkboxRect().contains(at))
        pressControl(Mark::Kind::checkbox);
    else
        m_store.selectCard(m_card.id); // only the normal look selects
}

QMenu* CardView::buildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The actions capture the id and the store rather than the tile, so they keep to the card the
    // menu was opened for even if the tile is handed another meanwhile.
    const QString id = m_card.id;
    BoardStore* store = &m_store;
    menu->addAction(QStringLiteral("Open details"), menu, [store, id] { store->selectCard(id); });
    QMenu* moveTo = menu->addMenu(QStringLiteral("Move to"));
    for (const Column& column : CardTileRules::moveTargets(m_store.columns(), m_card.columnId)) {
        moveTo->addAction(
            DestinationMenuItems::menuText(column.title), menu, [store, id, columnId = column.id] {
                // The size is read when the action is chosen, not when the menu is built, so the
                // card goes to the end of the column as it is then. A column without an entry
                // gives 0.
                store->moveCard(id, columnId, store->cardsByColumn().value(columnId).size(), true);
            });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), menu, [store, id] { store->deleteCard(id); });
    return menu;
}

void CardView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildContextMenu(this);
    // popup() does not wait for the menu to close, so the menu has to delete itself; otherwise
    // each right click would leave one more child on the tile.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace vantle
