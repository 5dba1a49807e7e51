/*
 * Draws a tag's row in its three modes and the colour swatches, and turns clicks and keys on them
 * into calls on the model. A row does not switch its own mode: the model's change comes back
 * through the popover's refresh() as a call of show(), which sets tag, mode and look together.
 * Most actions have two routes. With the pointer they call the model directly; with the keys
 * inside the row they go through the popover's actByKeys(), which moves the focus once the action
 * is done. Dot, highlight, check mark and focus ring are painted on the row itself, in room the
 * layout leaves free.
 */
#include "TagPickerParts.h"
#include "TagPickerPopover.h"

#include "BoardIconButton.h"

#include "model/TagPalette.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/ElidedLabel.h"
#include "ui/components/Fonts.h"
#include "ui/components/HexColorCache.h"
#include "ui/components/LabelColor.h"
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

namespace vantle {

namespace tagpicker {

// The returned row belongs to `parent` and the swatches belong to the row; the list only borrows
// the pointers. It is appended to without being cleared and must not be null.
QWidget* swatchRow(QWidget* parent, const std::function<void(const QString&)>& onPick,
                   QList<TagColorSwatch*>* swatches) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(6);
    for (const QString& color : tagPalette()) {
        auto* swatch = new TagColorSwatch(color, row);
        // The callback and the colour are copied into each connection, as both references end
        // before a click can come. The row is the context, so the connections end with it.
        QObject::connect(swatch, &QAbstractButton::clicked, row, [onPick, color] { onPick(color); });
        layout->addWidget(swatch);
        *swatches << swatch;
    }
    layout->addStretch();
    return row;
}

bool keysWithin(const QWidget* part) {
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf() is false for the widget itself, hence the separate comparison. No focus or a
    // null part gives false.
    return focus && part && (focus == part || part->isAncestorOf(focus));
}

void plainLineEdit(QLineEdit* field) {
    field->setFrame(false);
    // Turns off the focus ring macOS draws by itself; the popover and the row paint their own
    // round these fields.
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
}

} // namespace tagpicker

// ---- Swatch ----

TagColorSwatch::TagColorSwatch(const QString& color, QWidget* parent, int side)
    : QAbstractButton(parent), m_color(color), m_side(side) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click leaves the keys where they are.
    setFocusPolicy(Qt::TabFocus);
    // The colour text serves as the spoken name until a caller sets a better one, as the row does
    // for its recolour button in show().
    setAccessibleName(color);
}

void TagColorSwatch::setColorText(const QString& color) {
    // show() calls this at each refresh, so an unchanged colour must not cost a repaint.
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TagColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a point in on each side leaves room for the 1-point outline: with a side of 18 the disc
    // is 17 wide and its stroke just reaches the edge.
    QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (hasFocus()) {
        // The ring takes the edge; the colour shrinks inside it.
        Theme::paintFocusRing(painter, QRectF(rect()), m_side / 2.0);
        // Ring, gap and then half the outline's width, so the stroke around the smaller disc does
        // not run into the gap.
        const qreal inset = Theme::kFocusRingWidth + Theme::kFocusRingGapWidth + 0.5;
        disc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(HexColorCache::shared().color(m_color));
    painter.drawEllipse(disc);
    painter.setPen(QPen(Theme::wash().withOpacity(0.3).resolved(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc);
}

void TagColorSwatch::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}

void TagColorSwatch::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

// ---- Row ----

TagPickerRowView::TagPickerRowView(TagPickerPopover& picker, const Tag& tag, QWidget* parent)
    : QWidget(parent), m_picker(picker), m_tag(tag) {
    setAttribute(Qt::WA_Hover);
    // The list's Tab stop is one row (the popover decides which); a click
    // leaves the keys in the search field.
    setFocusPolicy(Qt::TabFocus);
    AccessibleRole::set(this, QAccessible::ListItem);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_normal = new QWidget(this);
    auto* normal = new QHBoxLayout(m_normal);
    // The dot covers 6 to 14 from the left edge and the name starts at 20, six points after it.
    // paintEvent() places the dot by the same numbers, so the two change together.
    normal->setContentsMargins(6 + 8 + 6, 4, 6, 4); // room for the painted dot
    normal->setSpacing(6);
    // A long name is elided: the row's buttons and check mark stay inside
    // the popover's fixed width.
    m_name = new ElidedLabel(Qt::ElideRight, m_normal);
    m_name->setFont(Fonts::system(14));
    // Clicks on the name fall through to the row, whose mouseReleaseEvent() chooses the tag.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    normal->addWidget(m_name, 1);
    // The menu's Rename… and Change color… as buttons, shown while the keys
    // are on the row.
    m_renameButton = new BoardIconButton(QStringLiteral("pencil"), 10, QFont::Normal, Theme::textSecondary(),
                                         QSize(18, 18), m_normal);
    m_renameButton->setFocusPolicy(Qt::TabFocus);
    m_renameButton->setToolTip(QStringLiteral("Rename…"));
    // Has to agree with m_keysHere starting as false: setKeysHere() returns early when nothing
    // changes and would not hide the button later.
    m_renameButton->hide();
    // No pointer route is needed here, as the button is visible only while the keys are on the
    // row.
    connect(m_renameButton, &QAbstractButton::clicked, this, [this] { beginRenameByKeys(); });
    normal->addWidget(m_renameButton);
    m_recolorButton = new TagColorSwatch(tag.color, m_normal, 18);
    m_recolorButton->setToolTip(QStringLiteral("Change color…"));
    m_recolorButton->hide();
    connect(m_recolorButton, &QAbstractButton::clicked, this, [this] { beginRecolorByKeys(); });
    normal->addWidget(m_recolorButton);
    m_trash = new BoardIconButton(QStringLiteral("trash"), 10, QFont::Normal, Theme::textSecondary(), QSize(18, 18),
                                  m_normal);
    m_trash->setFocusPolicy(Qt::TabFocus);
    m_trash->setToolTip(QStringLiteral("Delete tag"));
    connect(m_trash, &QAbstractButton::clicked, this, [this] {
        // Asks about the whole row, not just this button: wherever in the row the keys are, they
        // lose their place when it goes.
        if (keysIn(this))
            deleteByKeys();
        else
            m_picker.model().deleteTag(m_tag);
    });
    normal->addWidget(m_trash);
    // checkMarkRect() measures from the row's right edge and knows nothing of this layout, so a
    // change to one needs a look at the other.
    normal->addSpacing(8 + 2); // the painted check mark
    stack->addWidget(m_normal);

    m_rename = new QWidget(this);
    auto* rename = new QHBoxLayout(m_rename);
    rename->setContentsMargins(6, 4, 6, 4);
    m_renameField = new QLineEdit(m_rename);
    m_renameField->setPlaceholderText(QStringLiteral("Rename"));
    tagpicker::plainLineEdit(m_renameField);
    m_renameField->installEventFilter(this);
    // textEdited fires for the user's typing only, so the setText() in show() does not echo the
    // draft back to the model.
    connect(m_renameField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_picker.model().setRenameDraft(text); });
    m_cancel = new StyledButton(ButtonStyle::tertiary(), QStringLiteral("Cancel"), m_rename);
    m_cancel->setLabelColor(Theme::textSecondary());
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        // Asks about the field as well as the button: Cancel clicked while the keys are in the
        // field hides that field too, and they need a new place.
        if (!keysIn(m_rename)) {
            m_picker.model().cancelRename();
            return;
        }
        // The lambdas hold the id and the popover, not this row. The target is looked up after the
        // action, when another row, or none, may stand for the tag.
        const QString id = m_tag.id;
        TagPickerPopover& picker = m_picker;
        picker.actByKeys([&picker] { picker.model().cancelRename(); }, [&picker, id]() -> QWidget* {
            TagPickerRowView* row = picker.rowFor(id);
            return row ? row->renameButton() : nullptr;
        });
    });
    rename->addWidget(m_renameField, 1);
    rename->addWidget(m_cancel);
    stack->addWidget(m_rename);

    m_swatches = tagpicker::swatchRow(
        this,
        [this](const QString& color) {
            if (!keysIn(m_swatches)) {
                m_picker.model().applyColor(color);
                return;
            }
            const QString id = m_tag.id;
            TagPickerPopover& picker = m_picker;
            // Back on the row itself, since its swatches are hidden once it returns to normal
            // mode. If the tag is no longer listed, rowFor() gives nullptr and the search field
            // takes the keys.
            picker.actByKeys([&picker, color] { picker.model().applyColor(color); },
                             [&picker, id]() -> QWidget* { return picker.rowFor(id); });
        },
        &m_swatchButtons);
    stack->addWidget(m_swatches);

    auto* renameAction = new QAction(QStringLiteral("Rename…"), this);
    connect(renameAction, &QAction::triggered, this, [this] {
        // Both menu flags are set in contextMenuEvent() before the menu opens, and describe the
        // latest opening.
        if (m_menuByKeys)
            beginRenameByKeys();
        else
            m_picker.model().beginRename(m_tag);
    });
    auto* recolorAction = new QAction(QStringLiteral("Change color…"), this);
    connect(recolorAction, &QAction::triggered, this, [this] {
        if (m_menuByKeys)
            beginRecolorByKeys();
        else
            m_picker.model().beginRecolor(m_tag);
    });
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    auto* deleteAction = new QAction(QStringLiteral("Delete tag"), this);
    connect(deleteAction, &QAction::triggered, this, [this] {
        // From the search field's Shift+F10 the keys stay there.
        if (m_menuByKeys && m_menuFromRow)
            deleteByKeys();
        else
            m_picker.model().deleteTag(m_tag);
    });
    // The row owns the actions and lends the same ones to each menu it opens, so they outlive a
    // menu that deletes itself on closing.
    m_actions = {renameAction, recolorAction, separator, deleteAction};

    // Comes last because show() touches all the children made above. It also hides the rename
    // field and the swatches for the first time.
    show(tag, Mode::normal, false, false);
}

// Takes over the tag and state from refresh(). It can be called at any time with unchanged values,
// so it must not disturb a rename in progress.
void TagPickerRowView::show(const Tag& tag, Mode mode, bool highlighted, bool selected) {
    m_tag = tag;
    // Compared before m_mode is overwritten; the rename field below needs to know whether the mode
    // has just begun.
    const bool modeChanged = mode != m_mode;
    m_mode = mode;
    m_highlighted = highlighted;
    m_selected = selected;
    m_name->setFullText(tag.name);
    m_renameButton->setAccessibleName(QStringLiteral("Rename tag ") + tag.name);
    m_recolorButton->setAccessibleName(QStringLiteral("Change color of tag ") + tag.name);
    m_recolorButton->setColorText(tag.color);
    m_trash->setAccessibleName(QStringLiteral("Delete tag ") + tag.name);
    m_renameField->setAccessibleName(QStringLiteral("New name of tag ") + tag.name);
    m_cancel->setAccessibleName(QStringLiteral("Cancel rename"));
    m_normal->setVisible(mode == Mode::normal);
    m_rename->setVisible(mode == Mode::rename);
    m_swatches->setVisible(mode == Mode::recolor);
    // The draft is written on entering the mode or when it differs from the field. While the user
    // types the two are equal and the field is left alone, because setText() would throw the
    // cursor to the end.
    if (mode == Mode::rename && (modeChanged || m_renameField->text() != m_picker.model().renameDraft()))
        m_renameField->setText(m_picker.model().renameDraft());
    const bool hovered = m_picker.hoveredTagId() == tag.id;
    // Visible and clickable only under the pointer, or with the keys on the
    // row.
    m_trash->setAttribute(Qt::WA_TransparentForMouseEvents, !hovered && !m_keysHere);
    m_trash->setColor(hovered || m_keysHere ? Theme::textSecondary() : ThemeColor::fixed(Qt::transparent));
    setAccessibleName(tag.name);
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    update();
}

void TagPickerRowView::setKeysHere(bool here) {
    // The popover calls this for all its rows at each move of the focus within it, and for most of
    // them nothing changes.
    if (here == m_keysHere)
        return;
    m_keysHere = here;
    m_renameButton->setVisible(here);
    m_recolorButton->setVisible(here);
    const bool hovered = m_picker.hoveredTagId() == m_tag.id;
    // The same rule as in show(), repeated because a move of the keys does not have to bring a
    // refresh. The two must stay alike.
    m_trash->setAttribute(Qt::WA_TransparentForMouseEvents, !hovered && !here);
    m_trash->setColor(hovered || here ? Theme::textSecondary() : ThemeColor::fixed(Qt::transparent));
    update();
}

QList<QWidget*> TagPickerRowView::tabStops() const {
    switch (m_mode) {
    case Mode::normal:
        // The list names the buttons even while they are hidden; the popover calls
        // setKeysHere(true) before it gives one the focus. The cast is needed because the method
        // is const and the list holds mutable widgets.
        return {const_cast<TagPickerRowView*>(this), m_renameButton, m_recolorButton, m_trash};
    case Mode::rename:
        return {m_renameField, m_cancel};
    case Mode::recolor: {
        QList<QWidget*> stops;
        for (TagColorSwatch* swatch : m_swatchButtons)
            stops << swatch;
        return stops;
    }
    }
    return {};
}

// Goes by the part a widget lies in, not by its visibility, so a Rename button that is still
// hidden counts as shown in normal mode. The row itself counts in normal mode only.
bool TagPickerRowView::showsInMode(const QWidget* widget) const {
    if (widget == this)
        return m_mode == Mode::normal;
    if (m_normal->isAncestorOf(widget))
        return m_mode == Mode::normal;
    if (m_rename->isAncestorOf(widget))
        return m_mode == Mode::rename;
    if (m_swatches->isAncestorOf(widget))
        return m_mode == Mode::recolor;
    return false;
}

bool TagPickerRowView::keysIn(const QWidget* part) const { return tagpicker::keysWithin(part); }

void TagPickerRowView::beginRenameByKeys() {
    // A copy, as the refresh that follows the action can assign m_tag anew while the lambdas still
    // need the tag.
    const Tag tag = m_tag;
    TagPickerPopover& picker = m_picker;
    picker.actByKeys([&picker, tag] { picker.model().beginRename(tag); }, [&picker, id = tag.id]() -> QWidget* {
        TagPickerRowView* row = picker.rowFor(id);
        return row ? row->renameField() : nullptr;
    });
    // Selected so that typing replaces the old name, but only if the field really got the keys;
    // they may have gone elsewhere. The row is looked up again, as above.
    if (TagPickerRowView* row = picker.rowFor(tag.id); row && row->renameField()->hasFocus())
        row->renameField()->selectAll();
}

void TagPickerRowView::beginRecolorByKeys() {
    const Tag tag = m_tag;
    TagPickerPopover& picker = m_picker;
    picker.actByKeys([&picker, tag] { picker.model().beginRecolor(tag); }, [&picker, id = tag.id]() -> QWidget* {
        TagPickerRowView* row = picker.rowFor(id);
        // An empty palette has no first swatch; nullptr sends the keys to the search field.
        return row && !row->swatches().isEmpty() ? row->swatches().first() : nullptr;
    });
}

void TagPickerRowView::deleteByKeys() {
    const Tag tag = m_tag;
    TagPickerPopover& picker = m_picker;
    // The position is noted before the deletion, when the tag can still be found; max() turns a -1
    // for an unlisted tag into 0.
    const int at = std::max(0, int(picker.model().filteredTags().indexOf(tag)));
    // The row that takes its place, else the one before it, else the field.
    picker.actByKeys([&picker, tag] { picker.model().deleteTag(tag); }, [&picker, at]() -> QWidget* {
        const QList<Tag> shown = picker.model().filteredTags();
        if (shown.isEmpty())
            return nullptr;
        // With A, B, C, deleting B (1) leaves A, C and min(1, 1) picks C. Deleting C (2) leaves A,
        // B and min(2, 1) picks B. If the list has not changed, the same position gives the tag
        // its keys back.
        return picker.rowFor(shown.at(std::min(at, int(shown.size()) - 1)).id);
    });
}

QRectF TagPickerRowView::checkMarkRect() const {
    const qreal box = Symbols::boxSize(8);
    // Six points from the right edge and centred in height: a box of 10 in a row 244 by 26 would
    // start at 228, 8.
    return QRectF(width() - 6 - box, height() / 2.0 - box / 2, box, box);
}

void TagPickerRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_mode == Mode::rename && m_renameField->hasFocus()) {
        // The field's focus shows as the search field's does.
        const QRectF box = QRectF(m_rename->geometry()).adjusted(2.5, 0.5, -2.5, -0.5);
        painter.setPen(QPen(Theme::focusRing().resolved(), 1));
        painter.drawPath(ContinuousShape::roundedRect(box, 6));
    }
    if (m_mode != Mode::normal)
        return;
    // Painted first, since the dot, the check mark and the focus ring lie on top of it. The
    // arrows' choice and the pointer look alike.
    if (m_highlighted || m_picker.hoveredTagId() == m_tag.id)
        painter.fillRect(rect(), Theme::washStrong().resolved());
    painter.setPen(Qt::NoPen);
    painter.setBrush(HexColorCache::shared().color(m_tag.color));
    painter.drawEllipse(QRectF(6, height() / 2.0 - 4, 8, 8));
    if (m_selected)
        Symbols::paint(painter, checkMarkRect(), QStringLiteral("checkmark"), 8, QFont::Normal,
                       Theme::textPrimary().resolved());
    if (hasFocus())
        Theme::paintFocusRing(painter, QRectF(rect()), 6);
}

void TagPickerRowView::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter carries KeypadModifier, as do the arrow keys on macOS; without the mask
    // they would fail the test for no modifiers.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (m_mode == Mode::normal && modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
            m_picker.moveKeysFromRow(this, -1);
            return;
        case Qt::Key_Down:
            m_picker.moveKeysFromRow(this, 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // A key held down chooses once. Its repeats still end here, or Space, which is
            // printable, would go on into the search field.
            if (!event->isAutoRepeat())
                m_picker.model().choose(m_tag);
            return;
        default:
            break;
        }
    }
    // A name typed on a row goes on in the search field.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !event->text().isEmpty() &&
        event->text().at(0).isPrint()) {
        m_picker.typeIntoSearch(event);
        return;
    }
    QWidget::keyPressEvent(event); // Escape reaches the popover, which closes
}

void TagPickerRowView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TagPickerRowView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

bool TagPickerRowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_renameField) {
        // The box round the field is painted by the row, so the row has to repaint when the field
        // gains or loses the focus.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        // Null for anything but a key press, which lets both tests below start with the pointer.
        const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
        if (key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Return commits, and goes no further (the field passes it on to
            // its parents, where the row would choose its tag); the keys
            // rest on the row again.
            const QString id = m_tag.id;
            TagPickerPopover& picker = m_picker;
            picker.actByKeys([&picker] { picker.model().commitRename(); },
                             [&picker, id]() -> QWidget* { return picker.rowFor(id); });
            return true;
        }
        if (key && key->key() == Qt::Key_Escape) {
            // Escape leaves the rename only, back on the row's Rename.
            const QString id = m_tag.id;
            TagPickerPopover& picker = m_picker;
            picker.actByKeys([&picker] { picker.model().cancelRename(); }, [&picker, id]() -> QWidget* {
                TagPickerRowView* row = picker.rowFor(id);
                return row ? row->renameButton() : nullptr;
            });
            // Taken here, so the same Escape does not travel on to the popover and close it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<QAction*> TagPickerRowView::menuActions() const { return m_actions; }

void TagPickerRowView::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget the press began on, even when the pointer has moved away,
    // so a press dragged off the row chooses nothing.
    if (m_mode == Mode::normal && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_picker.model().choose(m_tag);
}

void TagPickerRowView::enterEvent(QEnterEvent*) { m_picker.setHoveredTagId(m_tag.id); }

void TagPickerRowView::leaveEvent(QEvent*) {
    // Cleared only while it is still this row's: if the next row has been entered already, its
    // hover must stay.
    if (m_picker.hoveredTagId() == m_tag.id)
        m_picker.setHoveredTagId(std::nullopt);
}

// Reached by the pointer, by the menu key on the row, or by an event the popover passes on from
// the search field. popup() returns at once and the actions fire later, so how the menu was opened
// is stored in the two flags first.
void TagPickerRowView::contextMenuEvent(QContextMenuEvent* event) {
    if (m_mode != Mode::normal)
        return;
    m_menuByKeys = event->reason() == QContextMenuEvent::Keyboard;
    m_menuFromRow = keysIn(this);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(m_actions);
    menu->popup(event->globalPos());
}

} // namespace vantle
