/*
 * Builds the popover's widgets once and then keeps them in step with the model: a change signalled
 * by the model runs refresh(), which keeps one row widget per listed tag id, puts the rows in
 * order and shows or hides the optional parts. Input goes the other way, from the event filter,
 * the buttons and the rows into calls on the model. Much of the rest looks after the keyboard
 * focus while widgets come and go. m_refreshing and m_holdingKeys stop focusNextPrevChild() from
 * moving the focus in the middle of a change, and placeKeys() or actByKeys() settles it
 * afterwards.
 */
#include "TagPickerPopover.h"
#include "TagPickerParts.h"

#include "BoardIconButton.h"

#include "model/TagPalette.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/HexColorCache.h"
#include "ui/components/LabelColor.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/ThemeBinding.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vantle {

namespace {

// The 0.5-point rule above the create button.
class Hairline : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        // The widget is a whole point high, so only the upper half of it is filled.
        QPainter(this).fillRect(QRectF(0, 0, width(), 0.5), Theme::wash().resolved());
    }
};

} // namespace

// ---- Popover ----

TagPickerPopover::TagPickerPopover(BoardStore& store, const QSet<QString>& selectedTagIds, TagPickerModel::Host host,
                                   QWidget* parent)
    : TagPickerPopover(store, Defaults::standard(), selectedTagIds, std::move(host), parent) {}

TagPickerPopover::TagPickerPopover(BoardStore& store, Defaults& defaults, const QSet<QString>& selectedTagIds,
                                   TagPickerModel::Host host, QWidget* parent)
    : QWidget(parent) {
    // The model comes first because build() connects the search field to it. It is given the
    // popover as its parent.
    m_model = new TagPickerModel(store, defaults, std::move(host), this);
    m_model->setSelectedTagIds(selectedTagIds);
    build();
    // Connected after build(): refresh() touches nearly every widget made there and would meet
    // null pointers if a signal came earlier.
    connect(m_model, &TagPickerModel::changed, this, &TagPickerPopover::refresh);
    connect(m_model, &TagPickerModel::focusedIndexChanged, this, &TagPickerPopover::scrollToFocused);
    // The handle is kept for the destructor. Qt would cut the connection by itself only in
    // ~QObject, when the children have already been deleted and m_rows is gone.
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    m_model->reloadTags();
    // Called directly, so the first layout does not depend on reloadTags() having signalled a
    // change.
    refresh();
    // The kept search comes back selected: typing replaces it.
    const auto takeKeys = [search = m_search, model = m_model] {
        search->setFocus(Qt::PopupFocusReason);
        if (model->queryIsKept())
            search->selectAll();
    };
    takeKeys();
    // Once more from the event loop, since a popover still being constructed is not on screen yet
    // and cannot really hold the focus. With m_search as the context, the call is dropped if the
    // field is gone by then.
    QTimer::singleShot(0, m_search, takeKeys);
}

TagPickerPopover::~TagPickerPopover() {
    // The children's focus goes as they do: no longer this popover's to follow.
    disconnect(m_focusWatch);
}

// Makes every part once, the ones shown only at times included; refresh() later just switches
// their visibility, so the member pointers stay valid as long as the popover does.
void TagPickerPopover::build() {
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    m_searchRow = new QWidget(this);
    auto* search = new QHBoxLayout(m_searchRow);
    search->setContentsMargins(8, 8, 8, 8);
    search->setSpacing(4);
    auto* glass = new QLabel(m_searchRow);
    ThemeBinding::symbol(glass, QStringLiteral("magnifyingglass"), 12, QFont::Normal, Theme::textSecondary());
    m_search = new QLineEdit(m_searchRow);
    m_search->setPlaceholderText(QStringLiteral("Search or create tag"));
    m_search->setAccessibleName(QStringLiteral("Search or create tag"));
    tagpicker::plainLineEdit(m_search);
    m_search->installEventFilter(this);
    // textChanged also fires for the setText() in refresh(), so the model can be handed back its
    // own query. If it signals a change for that, refresh() runs inside itself, which it allows
    // for.
    connect(m_search, &QLineEdit::textChanged, m_model, &TagPickerModel::setQuery);
    search->addWidget(glass);
    search->addWidget(m_search, 1);
    // A plain QWidget paints nothing of its own here; eventFilter() draws the field's rounded box
    // behind the children.
    m_searchRow->installEventFilter(this);
    layout->addWidget(m_searchRow);

    m_scroll = new QScrollArea(this);
    // A click on a row or the create button leaves the keyboard in the search
    // field, where the next name is typed.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMinimumHeight(kListMinimumHeight);
    m_scroll->setMaximumHeight(kListMaximumHeight);
    auto* list = new QWidget(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    m_empty = new QLabel(QStringLiteral("No tags yet. Type to create one."), list);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setFont(Fonts::system(11));
    m_empty->setContentsMargins(6, 4, 6, 4);
    colorLabel(m_empty, Theme::textSecondary());
    // This label has to stay item 0 of the list layout, hidden or not: refresh() places row i at 1
    // + i.
    m_listLayout->addWidget(m_empty);

    m_createSection = new QWidget(list);
    auto* create = new QVBoxLayout(m_createSection);
    create->setContentsMargins(0, 0, 0, 0);
    create->setSpacing(0);
    auto* hairline = new Hairline(m_createSection);
    hairline->setFixedHeight(1);
    create->addWidget(hairline);
    create->addSpacing(2);
    // The label is left empty here because refresh() sets it from the model each time.
    m_createButton = new StyledButton(ButtonStyle::interactivePlain(), QString(), m_createSection);
    m_createButton->setFont(Fonts::system(14, QFont::Medium));
    m_createButton->setContentsMargins(6, 4, 6, 4);
    // The whole width takes the click; the words stay at the leading edge.
    m_createButton->setLabelAlignment(Qt::AlignLeft);
    m_createButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A long query elides in the button rather than widening the list past
    // the popover's edge.
    m_createButton->setMinimumWidth(1);
    connect(m_createButton, &QAbstractButton::clicked, this, [this] {
        // Focus on the button is what tells a press by keys from a click, as a click leaves the
        // focus in the search field. value(0) further down gives nullptr for an empty palette, and
        // the keys then go to the search field.
        if (!m_createButton->hasFocus()) {
            m_model->beginCreateWithColor();
            return;
        }
        // By keys: on to the first colour.
        actByKeys([this] { m_model->beginCreateWithColor(); },
                  [this]() -> QWidget* { return m_createSwatchButtons.value(0); });
    });
    create->addWidget(m_createButton);
    // The callback reads m_createSwatches, which this very statement assigns. That works because
    // it runs on a later click, not during the call.
    m_createSwatches = tagpicker::swatchRow(
        m_createSection,
        [this](const QString& color) {
            if (!tagpicker::keysWithin(m_createSwatches)) {
                m_model->createPendingWithColor(color);
                return;
            }
            // By keys: back to the search field, for the next name.
            actByKeys([this, color] { m_model->createPendingWithColor(color); }, [] { return nullptr; });
        },
        &m_createSwatchButtons);
    create->addWidget(m_createSwatches);
    m_listLayout->addWidget(m_createSection);
    // The stretch stays behind the rows and the create section and takes the spare height, so a
    // short list sits at the top of the 160-point minimum.
    m_listLayout->addStretch();
    m_scroll->setWidget(list);
    // setWidget() turns the list's fill on: off again, so the rows lie on
    // the popover's own surface.
    list->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("hexNotice"));
    auto* notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(4, 4, 4, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_noticeText = new QLabel(m_notice);
    // Plain text, so nothing in the model's wording is taken for markup, which QLabel would
    // otherwise guess at.
    m_noticeText->setTextFormat(Qt::PlainText);
    m_noticeText->setFont(Fonts::system(11, QFont::Medium));
    m_noticeText->setWordWrap(true);
    auto* hint = new QLabel(QStringLiteral("Renaming one now updates every card using that color."), m_notice);
    hint->setTextFormat(Qt::PlainText);
    hint->setFont(Fonts::system(11));
    hint->setWordWrap(true);
    colorLabel(hint, Theme::textSecondary());
    texts->addWidget(m_noticeText);
    texts->addWidget(hint);
    notice->addLayout(texts, 1);
    m_noticeDismiss = new BoardIconButton(QStringLiteral("xmark"), 8, QFont::Normal, Theme::textSecondary(),
                                          QSize(20, 20), m_notice);
    m_noticeDismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_noticeDismiss->setFocusPolicy(Qt::TabFocus);
    connect(m_noticeDismiss, &QAbstractButton::clicked, this, [this] {
        if (!m_noticeDismiss->hasFocus()) {
            m_model->dismissHexNotice();
            return;
        }
        // The button goes away with the notice it dismisses, so the keys need another place: a
        // null target means the search field.
        actByKeys([this] { m_model->dismissHexNotice(); }, [] { return nullptr; });
    });
    notice->addWidget(m_noticeDismiss, 0, Qt::AlignTop);
    m_notice->installEventFilter(this);
    layout->addWidget(m_notice);
}

// QHash::value() returns nullptr for an id that is not listed and adds no entry, which operator[]
// would do.
TagPickerRowView* TagPickerPopover::rowFor(const QString& tagId) const { return m_rows.value(tagId); }

void TagPickerPopover::setHoveredTagId(const std::optional<QString>& id) {
    if (id == m_hoveredTagId)
        return;
    m_hoveredTagId = id;
    // A full refresh repaints both the row that was left and the one entered, and switches their
    // trash buttons, since each row compares its id with the hovered one in show().
    refresh();
}

// Brings all widgets in line with the model, in three steps: make, update and order the rows of
// the listed tags, drop the rows no longer listed, then set the parts around them. It can be
// entered again while it runs; the outermost call alone clears the flag and places the keys.
void TagPickerPopover::refresh() {
    // Parts hidden under the keys leave them waiting there (not passed to
    // whatever control follows) until the change is done.
    const bool nested = m_refreshing;
    m_refreshing = true;
    const QList<Tag> shown = m_model->filteredTags();
    QSet<QString> keep;
    const auto& renaming = m_model->renamingTag();
    const auto& recoloring = m_model->recoloringTag();
    // Rows stay with their tag; only their order and look change.
    for (int i = 0; i < shown.size(); ++i) {
        const Tag& tag = shown.at(i);
        keep.insert(tag.id);
        TagPickerRowView* row = m_rows.value(tag.id);
        if (!row) {
            row = new TagPickerRowView(*this, tag, m_scroll->widget());
            m_rows.insert(tag.id, row);
        }
        // Renaming is tested first, so a tag the model reports as both renamed and recoloured
        // shows its rename field.
        const auto mode = renaming && renaming->id == tag.id       ? TagPickerRowView::Mode::rename
                          : recoloring && recoloring->id == tag.id ? TagPickerRowView::Mode::recolor
                                                                   : TagPickerRowView::Mode::normal;
        row->show(tag, mode, m_model->focusedIndex() == i, m_model->selectedTagIds().contains(tag.id));
        const int at = 1 + i; // after the empty-state text
        // Moves only rows that are out of place. With A, B, C at 1, 2, 3 and a new order C, A, B,
        // taking C from 3 to 1 pushes A to 2 and B to 3, so those two are left alone.
        if (m_listLayout->indexOf(row) != at) {
            m_listLayout->removeWidget(row);
            m_listLayout->insertWidget(at, row);
        }
        // setVisible() and not show(): the row's own show() with its four parameters hides the one
        // inherited from QWidget.
        row->setVisible(true);
    }
    // Rows go when the search filters their tag out as well as when the tag is deleted; they are
    // built anew if it is listed again. The iterator advances either by ++ or by what erase()
    // returns, never by both.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        // Reset directly, as setHoveredTagId() would start another refresh in the middle of this
        // loop.
        if (m_hoveredTagId == it.key())
            m_hoveredTagId.reset();
        // deleteLater() because this can run inside one of the row's own handlers: its trash
        // button calls the model, and the model's change leads here. A plain delete would pull the
        // row from under that call.
        it.value()->deleteLater();
        m_listLayout->removeWidget(it.value());
        it.value()->hide();
        it = m_rows.erase(it);
    }
    m_empty->setVisible(m_model->showsEmptyState());
    m_createSection->setVisible(m_model->shouldOfferCreate());
    m_createButton->setText(m_model->createButtonText());
    m_createSwatches->setVisible(m_model->pendingCreateName().has_value());
    m_notice->setVisible(m_model->showHexNotice());
    m_noticeText->setText(m_model->hexNoticeText());
    // Kept behind the loops, because setText() can lead to a nested refresh() that changes m_rows,
    // and nothing iterates over it any more at this point. The comparison spares the field a reset
    // of its cursor while the user types.
    if (m_search->text() != m_model->query())
        m_search->setText(m_model->query());
    update();
    if (nested)
        return;
    m_refreshing = false;
    // During an action by keys the focus is left alone here; actByKeys() places it when the action
    // is over.
    if (!m_holdingKeys)
        placeKeys();
}

TagPickerRowView* TagPickerPopover::rowOf(QWidget* widget) const {
    for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        // A row already dropped from m_rows lives on until its deferred deletion. The lookup by id
        // makes such a row count as none, so no keys are sent to it.
        if (auto* row = qobject_cast<TagPickerRowView*>(w))
            return m_rows.value(row->tag().id) == row ? row : nullptr;
    }
    return nullptr;
}

TagPickerRowView* TagPickerPopover::listRow() const {
    // The row the keys are on, else the one the arrows chose, else the first.
    QWidget* focus = QApplication::focusWidget();
    if (TagPickerRowView* row = rowOf(focus);
        row && row->mode() == TagPickerRowView::Mode::normal && row->showsInMode(focus))
        return row;
    const QList<Tag> shown = m_model->filteredTags();
    // The index is a position in the filtered list, so it is checked against the list as it is
    // now. If the chosen row is being renamed or recoloured, the first normal row below takes over
    // as the Tab stop.
    if (const std::optional<int> index = m_model->focusedIndex(); index && *index >= 0 && *index < shown.size()) {
        TagPickerRowView* row = m_rows.value(shown.at(*index).id);
        if (row && row->mode() == TagPickerRowView::Mode::normal)
            return row;
    }
    for (const Tag& tag : shown) {
        TagPickerRowView* row = m_rows.value(tag.id);
        if (row && row->mode() == TagPickerRowView::Mode::normal)
            return row;
    }
    return nullptr;
}

QList<QWidget*> TagPickerPopover::tabStops() const {
    QList<QWidget*> stops{m_search};
    TagPickerRowView* list = listRow();
    // One normal row is a stop, and rows in another mode are stops as well. With A chosen, B being
    // renamed and C normal, the order is search field, A with its three buttons, then B's field
    // and Cancel; C is left out.
    for (const Tag& tag : m_model->filteredTags()) {
        TagPickerRowView* row = m_rows.value(tag.id);
        if (row && (row == list || row->mode() != TagPickerRowView::Mode::normal))
            stops << row->tabStops();
    }
    if (m_model->shouldOfferCreate()) {
        stops << m_createButton;
        if (m_model->pendingCreateName())
            for (TagColorSwatch* swatch : m_createSwatchButtons)
                stops << swatch;
    }
    if (m_model->showHexNotice())
        stops << m_noticeDismiss;
    return stops;
}

bool TagPickerPopover::focusNextPrevChild(bool next) {
    // A part hidden under the keys (a row changing its mode, a row deleted):
    // they are placed when the change is done.
    if (m_refreshing || m_holdingKeys)
        return true;
    const QList<QWidget*> stops = tabStops();
    // A focus that is no stop gives -1, and the target stays the search field.
    const int at = int(stops.indexOf(QApplication::focusWidget()));
    QWidget* target = m_search;
    // Adding the size keeps the left side of % from going negative: with 5 stops, Shift+Tab on
    // stop 0 gives (0 - 1 + 5) % 5 = 4, the last one. The list is never empty, as the search field
    // is always in it.
    if (at >= 0)
        target = stops.at((at + (next ? 1 : -1) + int(stops.size())) % int(stops.size()));
    // The row's Rename and colour buttons are hidden until the keys are on the row, and a hidden
    // widget cannot take the focus, so they are shown before setFocus().
    if (TagPickerRowView* row = rowOf(target); row && row->mode() == TagPickerRowView::Mode::normal)
        row->setKeysHere(true);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Runs the action with the focus held still, then asks `target` where the keys belong. The target
// is asked only afterwards because the action may replace or remove rows; callers look theirs up
// by tag id for the same reason. In a nested call the outer one decides and the inner target is
// ignored.
void TagPickerPopover::actByKeys(const std::function<void()>& action, const std::function<QWidget*()>& target) {
    const QPointer<TagPickerPopover> self(this);
    const bool nested = m_holdingKeys;
    m_holdingKeys = true;
    action();
    // The action may have destroyed the popover, so the pointer is tested before any member is
    // touched again.
    if (!self || nested)
        return;
    m_holdingKeys = false;
    QWidget* focus = QApplication::focusWidget();
    // Gone elsewhere meanwhile (the popover closed for a question): left there.
    if (focus && !isAncestorOf(focus) && focus != this)
        return;
    QWidget* to = target ? target() : nullptr;
    // As with Tab, the row's buttons are shown first; a hidden Rename button would fail the
    // isVisible() test below and lose the keys to the search field.
    if (TagPickerRowView* row = rowOf(to); row && row->mode() == TagPickerRowView::Mode::normal)
        row->setKeysHere(true);
    if (!to || !to->isVisible() || (rowOf(to) && !rowOf(to)->showsInMode(to)))
        to = m_search;
    if (to != focus)
        to->setFocus(Qt::OtherFocusReason);
    placeKeys();
}

void TagPickerPopover::placeKeys() {
    // The keys never stay on a part that hid.
    QWidget* focus = QApplication::focusWidget();
    // Keys outside the popover, or nowhere, are not pulled in.
    if (!focus || !isAncestorOf(focus))
        return;
    const TagPickerRowView* row = rowOf(focus);
    // Visibility alone is not enough: a row that has gone into rename mode is itself still
    // visible, but is no longer one of the controls of its mode.
    if (!focus->isVisible() || (row && !row->showsInMode(focus)))
        m_search->setFocus(Qt::OtherFocusReason);
}

void TagPickerPopover::focusChanged(QWidget* now) {
    // Only moves within the popover count: a menu opened from a row keeps
    // the row's buttons.
    if (!now || !isAncestorOf(now))
        return;
    TagPickerRowView* keyed = rowOf(now);
    if (keyed && !(keyed->mode() == TagPickerRowView::Mode::normal && keyed->showsInMode(now)))
        keyed = nullptr;
    // Every row is told, so that at most one shows its buttons and the row just left hides its
    // own.
    for (TagPickerRowView* row : std::as_const(m_rows))
        row->setKeysHere(row == keyed);
    if (keyed) {
        // The row with the keys is the chosen row.
        const int index = int(m_model->filteredTags().indexOf(keyed->tag()));
        // Compared first, so the model is not set again to the index it already has, as after an
        // arrow key.
        if (index >= 0 && m_model->focusedIndex() != index)
            m_model->setFocusedIndex(index);
    }
    if (m_scroll->widget()->isAncestorOf(now))
        m_scroll->ensureWidgetVisible(now, 0, 0);
}

// With three rows, Up on row 0 gives -1: the choice is cleared and the search field takes the
// keys. Down on row 2 gives 3 and nothing moves. A neighbour being renamed or recoloured is not
// entered either. The model's index follows through focusChanged().
void TagPickerPopover::moveKeysFromRow(TagPickerRowView* row, int delta) {
    const QList<Tag> shown = m_model->filteredTags();
    const int at = int(shown.indexOf(row->tag()));
    if (at < 0)
        return;
    const int to = at + delta;
    if (to < 0) {
        m_model->setFocusedIndex(std::nullopt);
        m_search->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (to >= shown.size())
        return;
    if (TagPickerRowView* next = m_rows.value(shown.at(to).id); next && next->mode() == TagPickerRowView::Mode::normal)
        next->setFocus(Qt::OtherFocusReason);
}

void TagPickerPopover::typeIntoSearch(QKeyEvent* event) {
    // OtherFocusReason, because QLineEdit selects its whole text when focused by Tab, and the
    // typed letter would then replace the query instead of extending it.
    m_search->setFocus(Qt::OtherFocusReason);
    QKeyEvent again(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                    ushort(event->count()));
    QCoreApplication::sendEvent(m_search, &again);
}

void TagPickerPopover::scrollToFocused(std::optional<int> index) {
    if (!index)
        return;
    const QList<Tag> shown = m_model->filteredTags();
    if (*index < 0 || *index >= shown.size())
        return;
    // The lookup can come back empty if the index changes before refresh() has built the row;
    // there is nothing to scroll to then.
    if (TagPickerRowView* row = m_rows.value(shown.at(*index).id)) {
        m_scroll->ensureWidgetVisible(row, 0, 0);
        // The keys stay in the search field; a screen reader hears the row
        // the arrows chose, as in a list.
        if (m_search->hasFocus()) {
            QAccessibleEvent chosen(row, QAccessible::Focus);
            QAccessible::updateAccessibility(&chosen);
        }
    }
}

bool TagPickerPopover::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps these keys from the line edit and its parents; any other key falls
    // through and is typed. Keys resent by typeIntoSearch() pass here too.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            m_model->moveDown();
            return true;
        case Qt::Key_Up:
            m_model->moveUp();
            return true;
        case Qt::Key_Escape:
            m_model->escape();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_model->submit();
            return true;
        default:
            break;
        }
    }
    if (watched == m_search && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The menu key and Shift+F10 mean the highlighted row, as the arrows
        // chose it; the field's own menu stays for the pointer.
        const QList<Tag> shown = m_model->filteredTags();
        const std::optional<int> index = m_model->focusedIndex();
        if (index && *index >= 0 && *index < shown.size()) {
            if (TagPickerRowView* row = m_rows.value(shown.at(*index).id)) {
                // The menu opens at the row's lower left corner, given once in the row's
                // coordinates and once on the screen. The focus is still in the search field,
                // which the row notes for its Delete action.
                QContextMenuEvent forRow(QContextMenuEvent::Keyboard, QPoint(0, row->height()),
                                         row->mapToGlobal(QPoint(0, row->height())));
                QCoreApplication::sendEvent(row, &forRow);
                return true;
            }
        }
    }
    // The fill and outline of the search row depend on whether the field has the focus, but Qt
    // repaints only the field itself.
    if (watched == m_search && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_searchRow->update();
    if (event->type() == QEvent::Paint && (watched == m_searchRow || watched == m_notice)) {
        auto* widget = static_cast<QWidget*>(watched);
        QPainter painter(widget);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half the 1-point pen, so the outline is not cut at the edge: in a widget 244
        // wide the path runs from 0.5 to 243.5 and the stroke from 0 to 244.
        const QRectF box = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = ContinuousShape::roundedRect(box, 6);
        if (watched == m_notice) {
            painter.fillPath(shape, Theme::accentWash().resolved());
        } else {
            const bool focused = m_search->hasFocus();
            painter.fillPath(shape, (focused ? Theme::surface() : Theme::subtleSurface()).resolved());
            // The focus ring's role, not the lime highlight: lime cannot be
            // seen on the light surface.
            painter.setPen(QPen((focused ? Theme::focusRing() : Theme::wash()).resolved(), 1));
            painter.drawPath(shape);
        }
        // The event goes on to the widget, which this painting only precedes.
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

// The layout decides the height alone; the width is the constant whatever the contents ask for.
QSize TagPickerPopover::sizeHint() const { return QSize(kWidth, QWidget::sizeHint().height()); }

} // namespace vantle
