/*
 * Builds and runs the widget of one board column: header, card list and foot button, with the
 * composer or the empty text as the list's footer. Input goes to the ColumnModel first, then
 * refreshHeader() or refreshComposer() brings the widgets in line with it. Changes of the store
 * come back through signals, which refresh the cards, follow the selection or open the composer.
 * Opening the composer ends in focusComposer(), which works in later turns of the event loop and
 * delivers keys held meanwhile. One ColumnSurface paints the background, both for the column
 * itself and beneath the list's tiles.
 */
#include "ColumnView.h"

#include "BoardLayout.h"
#include "ColumnTitleButton.h"

#include "store/BoardStore.h"
#include "ui/components/AccessibilityHidden.h"
#include "ui/components/ColumnHeaderDot.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/LabelColor.h"
#include "ui/components/StyledButton.h"
#include "ui/components/SymbolButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/TypingHold.h"
#include "ui/effects/ParticleSpray.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vantle {

namespace {

constexpr qreal kColumnRadius = 14;

// The header's add-card button: "plus" in a 20 pt square, washed while hovered.
class HeaderAddButton : public InteractiveButton {
public:
    explicit HeaderAddButton(QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
        setToolTip(QStringLiteral("Add card"));
        setAccessibleDescription(QStringLiteral("Adds a card to this column."));
        // The wash is chosen while painting, so a hover change has to ask for a repaint.
        connect(this, &InteractiveButton::hoveredChanged, this, [this] { update(); });
    }

protected:
    QSize contentSizeHint() const override { return QSize(20, 20); }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        if (isHovered()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::wash().resolved());
            painter.drawPath(ContinuousShape::roundedRect(rect, 6));
        }
        Symbols::paint(painter, rect, QStringLiteral("plus"), 10, QFont::Medium,
                       Theme::textSecondary().resolved());
    }
};

// The count capsule of the header.
class CountBadge : public QLabel {
public:
    explicit CountBadge(QWidget* parent) : QLabel(parent) {
        setFont(Theme::label11Semibold());
        setContentsMargins(4, 4, 4, 4);
        setAlignment(Qt::AlignCenter);
        setTextFormat(Qt::PlainText);
    }
    QSize sizeHint() const override {
        // Never narrower than high, so a one-digit count gets a round badge: 15 by 21 becomes 21
        // by 21, while 30 by 21 stays as it is.
        const QSize base = QLabel::sizeHint();
        return QSize(std::max(base.width(), base.height()), base.height());
    }
    // Equal to the hint, so the layout does not shrink the badge below its text when the row gets
    // tight.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::subtleSurface().resolved());
        const qreal radius = height() / 2.0;
        painter.drawPath(ContinuousShape::roundedRect(QRectF(rect()), radius));
        painter.setFont(font());
        painter.setPen(Theme::textSecondary().resolved());
        painter.drawText(contentsRect(), Qt::AlignCenter, text());
    }
};

// The composer's card: raised surface, thin border.
class ComposerFrame : public QWidget {
public:
    explicit ComposerFrame(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::surfaceRaised().resolved());
        painter.drawPath(ContinuousShape::roundedRect(shape, 10));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::textSecondary().withOpacity(0.2).resolved(), 1));
        // Half a pixel in, the 1-wide line lies wholly inside the widget. The radius shrinks by
        // the same half, which keeps the border parallel to the fill's edge.
        painter.drawPath(ContinuousShape::roundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 9.5));
    }
};

// The header row, whose secondary click anywhere opens the column menu.
class HeaderRow : public QWidget {
public:
    HeaderRow(ColumnView* column, bool* editing) : QWidget(column), m_column(column), m_editing(editing) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = m_column->buildHeaderMenu(this);
        // The Inbox and Done get an empty menu. It is deleted at once, as it would otherwise stay
        // a child of the header for as long as the header lives.
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        // popup() returns while the menu is still open, so the menu has to delete itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

private:
    ColumnView* m_column;
    bool* m_editing;
};

QLineEdit* plainField(const QString& placeholder, const QFont& font, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder); // read aloud also once text is typed
    field->setFrame(false);
    field->setFont(font);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Dragged cards must not end up as text in a field.
    field->setAcceptDrops(false);
    QPalette palette = field->palette();
    // With no base of its own, the field shows what is painted behind it: the composer's card, or
    // the patch paintEvent() draws under the title field.
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    return field;
}

} // namespace

// The order of the steps matters. The list must exist before the spray, the empty text and the
// composer, which are its children or its viewport's, and the refresh calls at the end touch
// widgets from all the steps before them.
ColumnView::ColumnView(BoardStore& store, const Column& column, double columnHeight, QWidget* parent)
    : QWidget(parent), m_store(store), m_model(store, column), m_columnHeight(columnHeight) {
    setFixedWidth(BoardLayout::kColumnWidth);
    setFixedHeight(BoardLayout::widgetHeight(columnHeight));
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader();
    layout->addWidget(m_header);

    m_list = new CardListView(
        store, [this](const Card& card) { return contextOf(card); }, this);
    m_list->setFixedWidth(BoardLayout::kColumnWidth);
    layout->addWidget(m_list, 1);
    connect(m_list, &CardListView::dragRequested, this, &ColumnView::startDrag);
    // The list gets the column's own background to paint beneath its tiles, in the same look as
    // the column around it, so no seam shows during a drop highlight.
    m_list->setBackdrop([this](QPainter& painter, QWidget* target, const QRegion& exposed) {
        paintBackdrop(painter, target, exposed);
    });
    // Celebrations spray over the list: the done spray from a checkbox, the
    // acceptance spray from the list's top centre.
    m_spray = new ParticleSpray(m_list);
    AccessibilityHidden::apply(m_spray);
    connect(m_list, &CardListView::doneCelebration, this, [this](const QString& id, QPoint center) {
        // The centre arrives in the viewport's coordinates, and the spray takes it as a fraction
        // of the list's size: 140 in a list 280 wide is 0.5. The lower bound of 1 avoids dividing
        // by zero while the list has no size.
        const QPoint inList = m_list->viewport()->mapTo(m_list, center);
        m_spray->fire(QPointF(qreal(inList.x()) / std::max(1, m_list->width()),
                              qreal(inList.y()) / std::max(1, m_list->height())),
                      {Theme::accentLimeDeep().resolved()});
        emit doneCelebration(id, m_list->viewport()->mapTo(this, center));
    });

    // A child of the viewport, like the composer, since refreshComposer() hands either of them to
    // the list as its footer.
    m_empty = new QLabel(m_list->viewport());
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Fonts::system(13));
    m_empty->setContentsMargins(0, 32, 0, 32);
    m_empty->hide();
    buildComposer();

    // This wrapper is what refreshComposer() hides, not the button alone, so the margins around
    // the button go with it.
    auto* foot = new QWidget(this);
    auto* footLayout = new QHBoxLayout(foot);
    footLayout->setContentsMargins(12, 0, 12, 8);
    m_foot = new StyledButton(ButtonStyle::tertiaryFill(ThemedButtonSize::compact),
                              QStringLiteral("Add a card"), foot);
    m_foot->setSymbol(QStringLiteral("plus"));
    // The plus and the words at the leading edge, a spacer after them.
    m_foot->setLabelAlignment(Qt::AlignLeft);
    m_foot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    footLayout->addWidget(m_foot);
    layout->addWidget(foot);
    connect(m_foot, &QAbstractButton::clicked, this, [this] {
        m_model.showComposer();
        refreshComposer();
    });

    m_highlightAnimation.setStartValue(0.0);
    // The value is only stored here; look() turns it into colours at the next repaint.
    connect(&m_highlightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_highlight = value.toReal();
        update();
    });

    connect(&store, &BoardStore::cardsByColumnChanged, this, &ColumnView::refreshCards);
    // Slots run in the order they were connected, so the tiles learn of the new selection before
    // followSelection() reveals and focuses one.
    connect(&store, &BoardStore::selectedCardIdChanged, m_list, &CardListView::refreshContexts);
    connect(&store, &BoardStore::selectedCardIdChanged, this, &ColumnView::followSelection);
    connect(&store, &BoardStore::linkedFilesByCardChanged, m_list, &CardListView::refreshContexts);
    connect(&store, &BoardStore::pendingComposerColumnIdChanged, this, [this] {
        if (m_model.takeComposerRequest()) {
            // Claimed now, although the field takes the focus only in a later turn.
            // focusComposer() then delivers the held keys or gives the claim back.
            m_heldKeys = TypingHold::shared().isHolding() ? std::optional(TypingHold::shared().claim())
                                                          : std::nullopt;
            refreshComposer();
        }
    });
    connect(&store, &BoardStore::acceptCelebrationChanged, this, [this] {
        if (m_model.takeAcceptCelebration()) {
            m_spray->fire(QPointF(0.5, 0), Theme::rainbowPalette());
            // The list's top centre in this widget's coordinates, the same spot the spray gets as
            // (0.5, 0) of the list.
            emit acceptCelebration(m_list->geometry().topLeft() + QPoint(m_list->width() / 2, 0));
        }
    });

    refreshHeader();
    m_list->setCards(m_model.cards());
    // A request made before the column was shown is taken now.
    if (m_model.takeComposerRequest() && TypingHold::shared().isHolding())
        m_heldKeys = TypingHold::shared().claim();
    // Needed with or without a request: it also sets the first footer, the foot button's
    // visibility and the state of the Add button.
    refreshComposer();
}

void ColumnView::buildHeader() {
    m_header = new HeaderRow(this, nullptr);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(4);
    m_dot = new ColumnHeaderDot(m_model.column().type, m_header);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    auto* title = new ColumnTitleButton(m_header);
    m_titleButton = title;
    row->addWidget(m_titleButton, 0, Qt::AlignVCenter);
    connect(m_titleButton, &QAbstractButton::clicked, this, [this] { beginTitleEditing(); });
    m_titleField = plainField(QStringLiteral("Column name"), ColumnTitleButton::titleFont(), m_header);
    m_titleField->setTextMargins(4, 4, 4, 4);
    // The filter is there for Escape, which QLineEdit reports with no signal of its own.
    m_titleField->installEventFilter(this);
    m_titleField->hide();
    // Hidden widgets take no room in the row. The title button therefore stays at its own width
    // with the count right after it, and the field, once shown, shares the free width with the
    // stretch at the end.
    row->addWidget(m_titleField, 1, Qt::AlignVCenter);
    // textEdited is sent for typing but not for setText(). Filling the field in
    // beginTitleEditing() thus does not reach setTitleDraft(), which would take the mark off kept
    // words.
    connect(m_titleField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setTitleDraft(text); });
    connect(m_titleField, &QLineEdit::returnPressed, this, [this] { endTitleEditing(true); });
    m_count = new CountBadge(m_header);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_addButton = new HeaderAddButton(m_header);
    row->addWidget(m_addButton, 0, Qt::AlignVCenter);
    connect(m_addButton, &QAbstractButton::clicked, this, [this] {
        m_model.showComposer();
        refreshComposer();
    });
}

void ColumnView::buildComposer() {
    m_composer = new ComposerFrame(m_list->viewport());
    auto* stack = new QVBoxLayout(m_composer);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    m_composerField = plainField(QStringLiteral("Card title…"), Fonts::system(14), m_composer);
    m_composerField->installEventFilter(this);
    stack->addWidget(m_composerField);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_composerAdd = new StyledButton(ButtonStyle::tertiaryFill(ThemedButtonSize::compact),
                                     QStringLiteral("Add card"), m_composer);
    buttons->addWidget(m_composerAdd);
    const int cancelSide = int(std::ceil(Symbols::boxSize(12)));
    m_composerCancel = new SymbolButton(QStringLiteral("xmark"), 12, QFont::Normal, Theme::textSecondary(),
                                        QSize(cancelSide, cancelSide), m_composer);
    m_composerCancel->setHitTargetMinimum(28);
    m_composerCancel->setAccessibleName(QStringLiteral("Cancel"));
    buttons->addWidget(m_composerCancel);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    m_composer->hide();

    // Here too textEdited leaves out setText(), so kept words put back by refreshComposer() keep
    // their mark.
    connect(m_composerField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.setNewCardTitle(text);
        // Set directly, since refreshComposer() would lay out the whole list again for a typed
        // letter.
        m_composerAdd->setEnabled(m_model.canSubmitNewCard());
    });
    const auto submit = [this] {
        // Asked before the model changes, because closing hides the composer and the focus is then
        // no longer inside it.
        const bool hadKeys = m_composer->isAncestorOf(QApplication::focusWidget());
        m_model.submitNewCard();
        refreshComposer();
        // This matters when a blank title closed the composer. After an added card it is still
        // open, keepKeysAfterComposer() returns at once, and the raised focus request brings the
        // keys back to the field.
        if (hadKeys)
            keepKeysAfterComposer();
    };
    connect(m_composerField, &QLineEdit::returnPressed, this, submit);
    connect(m_composerAdd, &QAbstractButton::clicked, this, submit);
    connect(m_composerCancel, &QAbstractButton::clicked, this, [this] {
        const bool hadKeys = m_composer->isAncestorOf(QApplication::focusWidget());
        m_model.cancelComposer();
        refreshComposer();
        if (hadKeys)
            keepKeysAfterComposer();
    });
}

bool ColumnView::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the key's way here, so Escape closes the field and is not also handled
    // by the field or the widgets around it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (watched == m_titleField) {
            endTitleEditing(false);
            return true;
        }
        if (watched == m_composerField) {
            m_model.cancelComposer();
            refreshComposer();
            // No check of the focus is needed as for the buttons: the key came to the field, so
            // the composer had the keys.
            keepKeysAfterComposer();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Takes a newer copy of the same column, never another one: the drop model copied the id when it
// was built and would go on serving the old column. A rename under way keeps its text, since
// refreshHeader() does not write to the field.
void ColumnView::setColumn(const Column& column) {
    m_model.setColumn(column);
    m_dot->setColumnType(column.type);
    refreshHeader();
}

void ColumnView::setColumnHeight(double columnHeight) {
    m_columnHeight = columnHeight;
    setFixedHeight(BoardLayout::widgetHeight(columnHeight));
}

CardTileContext ColumnView::contextOf(const Card& card) const {
    CardTileContext context;
    // With nothing selected the empty optional equals no id, so no card counts as selected.
    context.selected = m_store.selectedCardId() == card.id;
    // The column's cards are its own: the Inbox's are all in the Inbox.
    context.inInbox =
        card.columnId == m_model.column().id ? m_model.isInbox() : m_store.isInboxColumn(card.columnId);
    const QHash<QString, QList<FileEntry>>& linkedFiles = m_store.linkedFilesByCard();
    // A card without an entry keeps the context's default count, and with no linked files at all
    // the lookup is skipped.
    if (!linkedFiles.isEmpty()) {
        const auto linked = linkedFiles.constFind(card.id);
        if (linked != linkedFiles.constEnd())
            context.markdownCount = CardTileRules::linkedMarkdownCount(*linked);
    }
    return context;
}

// Reveals the selected card, and moves the focus to its tile only if a card tile has the focus
// already. A selection made while the person types in a field or uses a button thus leaves the
// keys where they are. With no selection nothing moves.
void ColumnView::followSelection() {
    const std::optional<QString> selected = m_store.selectedCardId();
    if (!selected)
        return;
    // The focused tile may belong to another column. Its visible focus ring is carried over by
    // focusing the new tile with the Tab reason.
    const auto* focused = qobject_cast<const CardView*>(QApplication::focusWidget());
    const Qt::FocusReason reason =
        focused && focused->showsFocusRing() ? Qt::TabFocusReason : Qt::OtherFocusReason;
    CardView* tile = m_list->revealCard(*selected);
    if (tile && focused && !tile->hasFocus())
        tile->setFocus(reason);
}

void ColumnView::refreshCards() {
    // The signal speaks for the whole board, so the column first finds out whether its own cards
    // changed.
    const auto it = m_store.cardsByColumn().constFind(m_model.column().id);
    // The copy shares its data with the store's list. While the list view holds such a copy, a
    // change in the store has to detach from it, which gives the new list another data pointer.
    const QList<Card> cards = it == m_store.cardsByColumn().constEnd() ? QList<Card>() : *it;
    // The same shared list as shown: nothing of this column changed.
    if (cards.constData() != m_list->cards().constData() || cards.size() != m_list->cards().size())
        m_list->setCards(cards);
    m_count->setText(QString::number(m_model.cardCount()));
    // The empty text has to go with the first card and come back after the last one.
    refreshComposer();
}

void ColumnView::refreshHeader() {
    const Column& column = m_model.column();
    // The unchecked cast rests on buildHeader(), which creates this button as a ColumnTitleButton.
    auto* title = static_cast<ColumnTitleButton*>(m_titleButton);
    title->setTitle(column.title, m_model.canEditTitle());
    const bool editing = m_model.isEditingTitle();
    // The button and the field take turns in the same place of the row, so one of the two is
    // visible at a time.
    m_titleButton->setVisible(!editing);
    m_titleField->setVisible(editing);
    m_count->setText(QString::number(m_model.cardCount()));
    m_addButton->setVisible(m_model.hasAddButtons());
    m_addButton->setAccessibleName(QStringLiteral("Add card to ") + column.title);
    setAccessibleName(column.title);
    m_list->setAccessibleName(column.title);
}

void ColumnView::beginTitleEditing() {
    m_model.beginTitleEditing();
    // The model refuses the Inbox and Done; the field must then stay hidden.
    if (!m_model.isEditingTitle())
        return;
    m_titleField->setText(m_model.titleDraft());
    // Shows the field before it is focused, as a hidden widget cannot take the keys at once.
    refreshHeader();
    m_titleField->setFocus(Qt::OtherFocusReason);
    m_titleField->selectAll();
}

void ColumnView::keepKeysAfterComposer() {
    // Closed by keys, the composer leaves them with its column, on the
    // control that opens it again.
    if (m_model.isAddingCard())
        return;
    // The foot button comes first, the header's plus second. In the Inbox both are hidden, and the
    // focus is left alone. isVisibleTo() judges the control within its window, so the answer does
    // not depend on the window itself being shown.
    for (QWidget* control : {static_cast<QWidget*>(m_foot), static_cast<QWidget*>(m_addButton)}) {
        if (control->isVisibleTo(window()) && control->isEnabled()) {
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void ColumnView::endTitleEditing(bool commit) {
    // Read before anything is hidden. If the keys were elsewhere, ending the rename must not pull
    // them to the title.
    const bool hadKeys = m_titleField->hasFocus();
    if (commit)
        m_model.commitTitle();
    else
        m_model.cancelTitleEditing();
    // The keys stay with the column: on its title, before the field goes
    // (a hidden focus would pass them on down the window).
    if (hadKeys) {
        m_titleButton->show();
        m_titleButton->setFocus(Qt::OtherFocusReason);
    }
    refreshHeader();
}

// Brings the field, the buttons and the list's footer in line with the model. It runs after
// changes of the composer and after card changes on the board, so it must not disturb a title
// being typed.
void ColumnView::refreshComposer() {
    const bool open = m_model.isAddingCard();
    // Compared first, because setText() moves the cursor to the end and clears the undo history
    // even when the text is the same.
    if (m_composerField->text() != m_model.newCardTitle())
        m_composerField->setText(m_model.newCardTitle());
    m_composerAdd->setEnabled(m_model.canSubmitNewCard());
    m_foot->parentWidget()->setVisible(m_model.showsFootButton());
    m_empty->setText(m_model.emptyText());
    colorLabel(m_empty, Theme::textTertiary());
    // The list has one footer at a time: the composer, the empty text or none. Whichever is not
    // used is hidden here as well, since both are children of the viewport and would otherwise
    // remain on it.
    if (open) {
        m_empty->hide();
        m_list->setFooter(m_composer);
    } else if (m_model.showsEmptyState()) {
        m_composer->hide();
        m_list->setFooter(m_empty);
    } else {
        m_composer->hide();
        m_empty->hide();
        m_list->setFooter(nullptr);
    }
    m_list->refreshLayout();
    // Comparing with the request answered last lets the many other refreshes pass without taking
    // the focus. With both at 3 nothing happens; showComposer() raises the model's to 4, and the
    // field is focused once.
    if (open && m_model.composerFocusRequest() != m_shownFocusRequest) {
        m_shownFocusRequest = m_model.composerFocusRequest();
        focusComposer();
    }
}

void ColumnView::focusComposer() {
    // Scroll first, then focus, each in a later turn of the event loop.
    QPointer<ColumnView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_list->scrollToFooter(true);
        QTimer::singleShot(0, self, [self] {
            if (!self)
                return;
            // Taken out of the member in one step, so a claim is used or given back once even if
            // two focus requests overlap.
            const std::optional<quint64> heldKeys = std::exchange(self->m_heldKeys, std::nullopt);
            // Closed meanwhile, or the person went to another screen (the
            // keys after Return there): the keys stay where they are.
            if (!self->m_model.isAddingCard() || !self->isVisible()) {
                // Given back, as this composer will not take the held keys any more.
                if (heldKeys)
                    TypingHold::shared().unclaim(*heldKeys);
                return;
            }
            self->m_composerField->setFocus(Qt::OtherFocusReason);
            // Kept words come back selected: the title typed replaces them.
            if (self->m_model.newCardTitleIsKept())
                self->m_composerField->selectAll();
            // The title typed right after New Card, held until now.
            if (heldKeys && TypingHold::shared().awaitsText())
                TypingHold::shared().deliverTo(self->m_composerField);
            // Opened from the menu, the column may lie outside the board's view.
            emit self->revealRequested();
        });
    });
}

// Returns a menu owned by `parent`, empty for the Inbox and Done but never null. Whether the
// column can move is read once, while building, so a menu has to be built afresh for each opening.
QMenu* ColumnView::buildHeaderMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    if (!m_model.hasMenuItems())
        return menu;
    QAction* left = menu->addAction(QStringLiteral("Move left"), this, [this] { m_model.moveLeft(); });
    left->setEnabled(m_model.canMoveLeft());
    QAction* right = menu->addAction(QStringLiteral("Move right"), this, [this] { m_model.moveRight(); });
    right->setEnabled(m_model.canMoveRight());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Rename column"), this, [this] { beginTitleEditing(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete column"), this, [this] { m_model.requestDelete(); });
    return menu;
}

ColumnLook ColumnView::look() const {
    ColumnLook look;
    look.size = size();
    look.radius = kColumnRadius;
    // Colours go into the look already resolved. When they differ after a theme change, the look
    // compares unequal and the surface takes another image.
    look.fill = (m_model.isInbox() ? Theme::columnBackground() : Theme::subtleSurface()).resolved();
    // The plain border fades out while the highlighted one fades in: at 0.4 the wash gets 0.22,
    // its border 0.18 and the plain border 0.6. At either end the colour that would be fully
    // transparent is left invalid, and the surface skips it.
    if (m_highlight > 0) {
        look.highlight = Theme::accentWash().withOpacity(0.55 * m_highlight).resolved();
        look.highlightEdge = Theme::accentText().withOpacity(0.45 * m_highlight).resolved();
    }
    if (m_highlight < 1)
        look.edge = Theme::wash().withOpacity(1 - m_highlight).resolved();
    return look;
}

void ColumnView::paintBackdrop(QPainter& painter, QWidget* target, const QRegion& exposed) {
    // The offset is where the target's corner lies in the column. Moving the painter back by it
    // lets the surface work in the column's coordinates: with a target at y 44, its exposed rows 0
    // to 10 become 44 to 54. The painter is still moved on return.
    const QPoint offset = target->mapTo(this, QPoint(0, 0));
    painter.translate(-offset);
    // The board shows through the column's rounded corners.
    m_surface.paint(painter, exposed.translated(offset), look(), Theme::appBackground().resolved());
}

void ColumnView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // No background is given here, as the widget is painted over its parent, which already shows
    // at the corners.
    m_surface.paint(painter, event->region(), look());
    if (m_model.isEditingTitle()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::surfaceRaised().withOpacity(0.5).resolved());
        // The field's geometry counts from the header, so the header's own position is added. The
        // field itself is transparent, and this patch is what sets it off.
        const QRect field = m_titleField->geometry().translated(m_header->pos());
        painter.drawPath(ContinuousShape::roundedRect(QRectF(field), 6));
    }
}

} // namespace vantle
