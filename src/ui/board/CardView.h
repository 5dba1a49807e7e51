#pragma once

#include "CardTileRules.h"
#include "TileText.h"

#include "model/Card.h"

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace vantle {

class BoardStore;
class DoneCheckbox;
class DueDateChip;
class InteractiveButton;
class OverflowChip;
class PriorityDot;
class ShineEffect;
class StyledButton;
class TagChip;

// What a tile shows besides its card, taken from the store by its column.
struct CardTileContext {
    bool selected = false;
    bool inInbox = false;
    int markdownCount = 0;
};

// One card as a tile in a column, in its nudge, Inbox-suggestion or normal
// look. The column owns the tile and may hand it another card as the list
// scrolls; what must outlive the widget (the shine, the done spray) is in
// the CardTileState the column keeps by card id.
class CardView : public QWidget {
    Q_OBJECT
public:
    // Room around the tile for its halo and shadow; the column places the
    // widget this much beyond the tile's own rectangle.
    static constexpr int kMargin = 4;

    CardView(BoardStore& store, QWidget* parent = nullptr);

    // Shows `card`; `state` (kept by the column) must outlive the tile's
    // use of it. A tile shown again for the same card keeps its children.
    void setCard(const Card& card, const CardTileContext& context, CardTileState* state);
    // The column no longer keeps a state for this tile (its card left, or
    // the tile went back to the pool).
    void forgetState();
    const Card& card() const { return m_card; }
    CardTileLook look() const { return m_look; }
    const CardTileContext& context() const { return m_context; }
    // The kept state the tile reads; none once its card has left the list.
    const CardTileState* state() const { return m_state; }
    bool isHovered() const { return m_hovered; }
    // Reached by Tab: the focus ring shows.
    bool showsFocusRing() const { return m_keyboardFocus && hasFocus(); }
    // 0 to 1: how far the hover lift (1 pt up, the larger shadow) has come.
    qreal hoverLift() const { return m_lift; }

    // The list's insertion and removal fades: 0 is gone, 1 fully there.
    void setPresence(qreal presence);
    qreal presence() const { return m_presence; }
    // Faded (done, or by its presence) as one picture: by an effect when it
    // has child widgets to fade along, else by its own drawing.
    bool isFaded() const { return m_layerOpacity < 1 || m_fade != nullptr; }

    // The tile's height (without the margins) for a width, as it lays out.
    static int tileHeight(const Card& card, const CardTileContext& context, int width);
    // A cheap guess of that height (titles taken as one line), for cards
    // far from view.
    static int estimatedTileHeight(const Card& card, const CardTileContext& context);

    // The default action, as a click or Return: the normal look selects
    // its card (a toggle), which opens the inspector.
    void activate();
    // What the tile draws that screen readers must hear of, in reading
    // order: the checkbox and the priority dot while they are only drawn,
    // then the meeting mark and the decision chip. Rectangles are in this
    // widget.
    struct Mark {
        enum class Kind { text, checkbox, priority };
        Kind kind = Kind::text;
        QString text;
        QRect rect;
        QString description;
        bool checked = false;

        // What a reader hears: the place on screen aside.
        bool readsAs(const Mark& other) const {
            return kind == other.kind && text == other.text && description == other.description &&
                   checked == other.checked;
        }
    };
    QList<Mark> accessibleMarks() const;
    // What a click on a drawn control does: the checkbox toggles done, the
    // dot opens the priority menu.
    void pressControl(Mark::Kind kind);

    // The checkbox's and the dot's click areas in the normal look (in this
    // widget, with the hover lift); empty in the other looks.
    QRect checkboxRect() const;
    QRect priorityRect() const;
    // The checkbox and the dot are drawn by the tile itself until the
    // pointer comes over it or it takes the focus; then they become
    // widgets, which animate, take Tab and open the menu.
    bool hasControlWidgets() const { return m_checkbox != nullptr; }

    // The context menu's entries, built for the card as it is now.
    QMenu* buildContextMenu(QWidget* parent);
    // Starts or ends the suggestion's shine as its kept state says.
    void refreshShine();
    bool isShining() const { return m_shine != nullptr; }

    // Null until the tile made its controls (see hasControlWidgets).
    DoneCheckbox* doneCheckbox() const { return m_checkbox; }
    PriorityDot* priorityDot() const { return m_priority; }
    StyledButton* acceptButton() const { return m_accept; }
    InteractiveButton* dismissButton() const { return m_dismiss; }
    QList<TagChip*> tagChips() const { return m_tagChips; }
    OverflowChip* overflowChip() const { return m_overflow; }

signals:
    // The suggestion's dismiss button: the list removes the tile with its
    // own ease before the store deletes the card.
    void dismissRequested(const QString& cardId);
    // The pointer moved far enough with the button down: the column drags.
    void dragRequested(const QString& cardId, const QPoint& globalPos);
    // The card became done while shown: the column plays the spray over the
    // checkbox (its centre, in this widget).
    void doneCelebration(const QString& cardId, QPoint center);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect tileRect() const;
    // The meeting mark of the top row and the decision chip of the meta
    // row; empty when the card shows none.
    QRect granolaMarkRect() const;
    QRect decisionChipRect() const;
    // Width of the linked-notes count at the meta row's right end; 0 without one.
    int linkedCountWidth() const;
    // The normal look's title lines, laid out once per title and width.
    const TileText::Laid& titleLayout(int width) const;
    void rebuildChildren();
    void ensureControlWidgets();
    void refreshControlWidgets();
    // The checkbox's and the dot's slots of the top row (22 pt squares).
    QRect checkboxSlot() const;
    QRect prioritySlot() const;
    void paintControls(QPainter& painter);
    void paintTile(QPainter& painter);
    // Any child widget shown: then only an effect fades them with the tile.
    bool showsChildWidgets() const;
    void layoutChildren();
    void refreshAccessibility();
    // The one graphics effect a tile may carry: the fade (done, presence)
    // wins over the shine, which resumes once the tile is fully there.
    void refreshEffect();
    void setHovered(bool hovered);
    // The arrow `key` with no card open: the neighbouring tile takes the
    // keyboard.
    void moveFocus(int key);
    // The priority menu belongs to the card it was opened for: it closes
    // when the tile no longer shows that card.
    void closePriorityMenu();
    void paintNormal(QPainter& painter, const QRect& tile);
    void paintSuggestion(QPainter& painter, const QRect& tile);
    void paintNudge(QPainter& painter, const QRect& tile);

    BoardStore& m_store;
    // The card and drawn controls readers last heard of.
    QString m_announcedCard;
    QList<Mark> m_announcedMarks;
    Card m_card;
    CardTileContext m_context;
    CardTileLook m_look = CardTileLook::normal;
    CardTileState* m_state = nullptr;
    bool m_hovered = false;
    qreal m_lift = 0;
    QVariantAnimation m_liftAnimation;
    qreal m_presence = 1;
    // Below 1, the tile fades itself (it has no child widgets to fade).
    qreal m_layerOpacity = 1;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_keyboardFocus = false; // reached by Tab: the focus ring shows
    mutable TileText::Laid m_title;
    mutable int m_titleWidth = -1;
    mutable QString m_titleText;

    DoneCheckbox* m_checkbox = nullptr;
    PriorityDot* m_priority = nullptr;
    // The card the priority menu was last opened for.
    QString m_priorityMenuCardId;
    DueDateChip* m_due = nullptr;
    QList<TagChip*> m_tagChips;
    OverflowChip* m_overflow = nullptr;
    StyledButton* m_accept = nullptr;
    InteractiveButton* m_dismiss = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    ShineEffect* m_shine = nullptr;
};

} // namespace vantle
