#include "TagPickerPopover.h"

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

QWidget* makeSwatchRow(QWidget* parent, const std::function<void(const QString&)>& onPick,
                       QList<TagColorSwatch*>* swatches) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(6);
    for (const QString& color : tagPalette()) {
        auto* swatch = new TagColorSwatch(color, row);
        QObject::connect(swatch, &QAbstractButton::clicked, row, [onPick, color] { onPick(color); });
        layout->addWidget(swatch);
        *swatches << swatch;
    }
    layout->addStretch();
    return row;
}

// Whether the keyboard focus is on `part` or inside it.
bool keysWithin(const QWidget* part) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && part && (focus == part || part->isAncestorOf(focus));
}

// The 0.5-point rule above the create button.
class Hairline : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRectF(0, 0, width(), 0.5), Theme::wash().resolved());
    }
};

void plainLineEdit(QLineEdit* field) {
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
}

} // namespace

// ---- Swatch ----

TagColorSwatch::TagColorSwatch(const QString& color, QWidget* parent, int side)
    : QAbstractButton(parent), m_color(color), m_side(side) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click leaves the keys where they are.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(color);
}

void TagColorSwatch::setColorText(const QString& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TagColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (hasFocus()) {
        // The ring takes the edge; the colour shrinks inside it.
        Theme::paintFocusRing(painter, QRectF(rect()), m_side / 2.0);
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
    normal->setContentsMargins(6 + 8 + 6, 4, 6, 4); // room for the painted dot
    normal->setSpacing(6);
    m_name = new QLabel(m_normal);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(Fonts::system(14));
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    normal->addWidget(m_name, 1);
    // The menu's Rename… and Change color… as buttons, shown while the keys
    // are on the row.
    m_renameButton = new BoardIconButton(QStringLiteral("pencil"), 10, QFont::Normal, Theme::textSecondary(),
                                         QSize(18, 18), m_normal);
    m_renameButton->setFocusPolicy(Qt::TabFocus);
    m_renameButton->setToolTip(QStringLiteral("Rename…"));
    m_renameButton->hide();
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
        if (keysIn(this))
            deleteByKeys();
        else
            m_picker.model().deleteTag(m_tag);
    });
    normal->addWidget(m_trash);
    normal->addSpacing(8 + 2); // the painted check mark
    stack->addWidget(m_normal);

    m_rename = new QWidget(this);
    auto* rename = new QHBoxLayout(m_rename);
    rename->setContentsMargins(6, 4, 6, 4);
    m_renameField = new QLineEdit(m_rename);
    m_renameField->setPlaceholderText(QStringLiteral("Rename"));
    plainLineEdit(m_renameField);
    m_renameField->installEventFilter(this);
    connect(m_renameField, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_picker.model().setRenameDraft(text); });
    m_cancel = new StyledButton(ButtonStyle::tertiary(), QStringLiteral("Cancel"), m_rename);
    m_cancel->setLabelColor(Theme::textSecondary());
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (!keysIn(m_rename)) {
            m_picker.model().cancelRename();
            return;
        }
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

    m_swatches = makeSwatchRow(
        this,
        [this](const QString& color) {
            if (!keysIn(m_swatches)) {
                m_picker.model().applyColor(color);
                return;
            }
            const QString id = m_tag.id;
            TagPickerPopover& picker = m_picker;
            picker.actByKeys([&picker, color] { picker.model().applyColor(color); },
                             [&picker, id]() -> QWidget* { return picker.rowFor(id); });
        },
        &m_swatchButtons);
    stack->addWidget(m_swatches);

    auto* renameAction = new QAction(QStringLiteral("Rename…"), this);
    connect(renameAction, &QAction::triggered, this, [this] {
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
    m_actions = {renameAction, recolorAction, separator, deleteAction};

    show(tag, Mode::normal, false, false);
}

void TagPickerRowView::show(const Tag& tag, Mode mode, bool highlighted, bool selected) {
    m_tag = tag;
    const bool modeChanged = mode != m_mode;
    m_mode = mode;
    m_highlighted = highlighted;
    m_selected = selected;
    m_name->setText(tag.name);
    m_renameButton->setAccessibleName(QStringLiteral("Rename tag ") + tag.name);
    m_recolorButton->setAccessibleName(QStringLiteral("Change color of tag ") + tag.name);
    m_recolorButton->setColorText(tag.color);
    m_trash->setAccessibleName(QStringLiteral("Delete tag ") + tag.name);
    m_renameField->setAccessibleName(QStringLiteral("New name of tag ") + tag.name);
    m_cancel->setAccessibleName(QStringLiteral("Cancel rename"));
    m_normal->setVisible(mode == Mode::normal);
    m_rename->setVisible(mode == Mode::rename);
    m_swatches->setVisible(mode == Mode::recolor);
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
    if (here == m_keysHere)
        return;
    m_keysHere = here;
    m_renameButton->setVisible(here);
    m_recolorButton->setVisible(here);
    const bool hovered = m_picker.hoveredTagId() == m_tag.id;
    m_trash->setAttribute(Qt::WA_TransparentForMouseEvents, !hovered && !here);
    m_trash->setColor(hovered || here ? Theme::textSecondary() : ThemeColor::fixed(Qt::transparent));
    update();
}

QList<QWidget*> TagPickerRowView::tabStops() const {
    switch (m_mode) {
    case Mode::normal:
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

bool TagPickerRowView::keysIn(const QWidget* part) const { return keysWithin(part); }

void TagPickerRowView::beginRenameByKeys() {
    const Tag tag = m_tag;
    TagPickerPopover& picker = m_picker;
    picker.actByKeys([&picker, tag] { picker.model().beginRename(tag); }, [&picker, id = tag.id]() -> QWidget* {
        TagPickerRowView* row = picker.rowFor(id);
        return row ? row->renameField() : nullptr;
    });
    if (TagPickerRowView* row = picker.rowFor(tag.id); row && row->renameField()->hasFocus())
        row->renameField()->selectAll();
}

void TagPickerRowView::beginRecolorByKeys() {
    const Tag tag = m_tag;
    TagPickerPopover& picker = m_picker;
    picker.actByKeys([&picker, tag] { picker.model().beginRecolor(tag); }, [&picker, id = tag.id]() -> QWidget* {
        TagPickerRowView* row = picker.rowFor(id);
        return row && !row->swatches().isEmpty() ? row->swatches().first() : nullptr;
    });
}

void TagPickerRowView::deleteByKeys() {
    const Tag tag = m_tag;
    TagPickerPopover& picker = m_picker;
    const int at = std::max(0, int(picker.model().filteredTags().indexOf(tag)));
    // The row that takes its place, else the one before it, else the field.
    picker.actByKeys([&picker, tag] { picker.model().deleteTag(tag); }, [&picker, at]() -> QWidget* {
        const QList<Tag> shown = picker.model().filteredTags();
        if (shown.isEmpty())
            return nullptr;
        return picker.rowFor(shown.at(std::min(at, int(shown.size()) - 1)).id);
    });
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
    if (m_highlighted || m_picker.hoveredTagId() == m_tag.id)
        painter.fillRect(rect(), Theme::washStrong().resolved());
    painter.setPen(Qt::NoPen);
    painter.setBrush(HexColorCache::shared().color(m_tag.color));
    painter.drawEllipse(QRectF(6, height() / 2.0 - 4, 8, 8));
    if (m_selected) {
        const qreal box = Symbols::boxSize(8);
        Symbols::paint(painter, QRectF(width() - 6 - box, height() / 2.0 - box / 2, box, box),
                       QStringLiteral("checkmark"), 8, QFont::Normal, Theme::textPrimary().resolved());
    }
    if (hasFocus())
        Theme::paintFocusRing(painter, QRectF(rect()), 6);
}

void TagPickerRowView::keyPressEvent(QKeyEvent* event) {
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
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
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
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<QAction*> TagPickerRowView::menuActions() const { return m_actions; }

void TagPickerRowView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_mode == Mode::normal && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_picker.model().choose(m_tag);
}

void TagPickerRowView::enterEvent(QEnterEvent*) { m_picker.setHoveredTagId(m_tag.id); }

void TagPickerRowView::leaveEvent(QEvent*) {
    if (m_picker.hoveredTagId() == m_tag.id)
        m_picker.setHoveredTagId(std::nullopt);
}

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

// ---- Popover ----

TagPickerPopover::TagPickerPopover(BoardStore& store, const QSet<QString>& selectedTagIds, TagPickerModel::Host host,
                                   QWidget* parent)
    : TagPickerPopover(store, Defaults::standard(), selectedTagIds, std::move(host), parent) {}

TagPickerPopover::TagPickerPopover(BoardStore& store, Defaults& defaults, const QSet<QString>& selectedTagIds,
                                   TagPickerModel::Host host, QWidget* parent)
    : QWidget(parent) {
    m_model = new TagPickerModel(store, defaults, std::move(host), this);
    m_model->setSelectedTagIds(selectedTagIds);
    build();
    connect(m_model, &TagPickerModel::changed, this, &TagPickerPopover::refresh);
    connect(m_model, &TagPickerModel::focusedIndexChanged, this, &TagPickerPopover::scrollToFocused);
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    m_model->reloadTags();
    refresh();
    m_search->setFocus(Qt::PopupFocusReason);
    QTimer::singleShot(0, m_search, [search = m_search] { search->setFocus(Qt::PopupFocusReason); });
}

TagPickerPopover::~TagPickerPopover() {
    // The children's focus goes as they do: no longer this popover's to follow.
    disconnect(m_focusWatch);
}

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
    plainLineEdit(m_search);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, m_model, &TagPickerModel::setQuery);
    search->addWidget(glass);
    search->addWidget(m_search, 1);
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
    m_listLayout->addWidget(m_empty);

    m_createSection = new QWidget(list);
    auto* create = new QVBoxLayout(m_createSection);
    create->setContentsMargins(0, 0, 0, 0);
    create->setSpacing(0);
    auto* hairline = new Hairline(m_createSection);
    hairline->setFixedHeight(1);
    create->addWidget(hairline);
    create->addSpacing(2);
    m_createButton = new StyledButton(ButtonStyle::interactivePlain(), QString(), m_createSection);
    m_createButton->setFont(Fonts::system(14, QFont::Medium));
    m_createButton->setContentsMargins(6, 4, 6, 4);
    // The whole width takes the click; the words stay at the leading edge.
    m_createButton->setLabelAlignment(Qt::AlignLeft);
    m_createButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_createButton, &QAbstractButton::clicked, this, [this] {
        if (!m_createButton->hasFocus()) {
            m_model->beginCreateWithColor();
            return;
        }
        // By keys: on to the first colour.
        actByKeys([this] { m_model->beginCreateWithColor(); },
                  [this]() -> QWidget* { return m_createSwatchButtons.value(0); });
    });
    create->addWidget(m_createButton);
    m_createSwatches = makeSwatchRow(
        m_createSection,
        [this](const QString& color) {
            if (!keysWithin(m_createSwatches)) {
                m_model->createPendingWithColor(color);
                return;
            }
            // By keys: back to the search field, for the next name.
            actByKeys([this, color] { m_model->createPendingWithColor(color); }, [] { return nullptr; });
        },
        &m_createSwatchButtons);
    create->addWidget(m_createSwatches);
    m_listLayout->addWidget(m_createSection);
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
        actByKeys([this] { m_model->dismissHexNotice(); }, [] { return nullptr; });
    });
    notice->addWidget(m_noticeDismiss, 0, Qt::AlignTop);
    m_notice->installEventFilter(this);
    layout->addWidget(m_notice);
}

TagPickerRowView* TagPickerPopover::rowFor(const QString& tagId) const { return m_rows.value(tagId); }

void TagPickerPopover::setHoveredTagId(const std::optional<QString>& id) {
    if (id == m_hoveredTagId)
        return;
    m_hoveredTagId = id;
    refresh();
}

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
        const auto mode = renaming && renaming->id == tag.id       ? TagPickerRowView::Mode::rename
                          : recoloring && recoloring->id == tag.id ? TagPickerRowView::Mode::recolor
                                                                   : TagPickerRowView::Mode::normal;
        row->show(tag, mode, m_model->focusedIndex() == i, m_model->selectedTagIds().contains(tag.id));
        const int at = 1 + i; // after the empty-state text
        if (m_listLayout->indexOf(row) != at) {
            m_listLayout->removeWidget(row);
            m_listLayout->insertWidget(at, row);
        }
        row->setVisible(true);
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        if (m_hoveredTagId == it.key())
            m_hoveredTagId.reset();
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
    if (m_search->text() != m_model->query())
        m_search->setText(m_model->query());
    update();
    if (nested)
        return;
    m_refreshing = false;
    if (!m_holdingKeys)
        placeKeys();
}

TagPickerRowView* TagPickerPopover::rowOf(QWidget* widget) const {
    for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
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
    const int at = int(stops.indexOf(QApplication::focusWidget()));
    QWidget* target = m_search;
    if (at >= 0)
        target = stops.at((at + (next ? 1 : -1) + int(stops.size())) % int(stops.size()));
    if (TagPickerRowView* row = rowOf(target); row && row->mode() == TagPickerRowView::Mode::normal)
        row->setKeysHere(true);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TagPickerPopover::actByKeys(const std::function<void()>& action, const std::function<QWidget*()>& target) {
    const QPointer<TagPickerPopover> self(this);
    const bool nested = m_holdingKeys;
    m_holdingKeys = true;
    action();
    if (!self || nested)
        return;
    m_holdingKeys = false;
    QWidget* focus = QApplication::focusWidget();
    // Gone elsewhere meanwhile (the popover closed for a question): left there.
    if (focus && !isAncestorOf(focus) && focus != this)
        return;
    QWidget* to = target ? target() : nullptr;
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
    if (!focus || !isAncestorOf(focus))
        return;
    const TagPickerRowView* row = rowOf(focus);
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
    for (TagPickerRowView* row : std::as_const(m_rows))
        row->setKeysHere(row == keyed);
    if (keyed) {
        // The row with the keys is the chosen row.
        const int index = int(m_model->filteredTags().indexOf(keyed->tag()));
        if (index >= 0 && m_model->focusedIndex() != index)
            m_model->setFocusedIndex(index);
    }
    if (m_scroll->widget()->isAncestorOf(now))
        m_scroll->ensureWidgetVisible(now, 0, 0);
}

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
                QContextMenuEvent forRow(QContextMenuEvent::Keyboard, QPoint(0, row->height()),
                                         row->mapToGlobal(QPoint(0, row->height())));
                QCoreApplication::sendEvent(row, &forRow);
                return true;
            }
        }
    }
    if (watched == m_search && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_searchRow->update();
    if (event->type() == QEvent::Paint && (watched == m_searchRow || watched == m_notice)) {
        auto* widget = static_cast<QWidget*>(watched);
        QPainter painter(widget);
        painter.setRenderHint(QPainter::Antialiasing);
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
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

QSize TagPickerPopover::sizeHint() const { return QSize(kWidth, QWidget::sizeHint().height()); }

} // namespace vantle
