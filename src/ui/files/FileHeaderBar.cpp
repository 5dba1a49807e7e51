/*
 * Lays out the header above the editor and keeps it current. The setters store what changed and
 * then refresh either the status or the whole header, and signals from the screen state and its
 * store lead to the same update methods. Those methods derive the widgets from the stored entry,
 * the dirty and held flags and the shared state, so they can run again at any time. Share content
 * is made on demand, after the editor's text has been flushed.
 */
#include "FileHeaderBar.h"

#include "ContentButton.h"
#include "FileHeaderText.h"
#include "FileOperations.h"
#include "FileTagRow.h"
#include "FilesScreenState.h"
#include "SidebarMotion.h"
#include "ui/components/ButtonStyle.h"
#include "ui/components/ElidedLabel.h"
#include "ui/components/Fonts.h"
#include "ui/components/LabelColor.h"
#include "ui/components/MoveToMenu.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/Popover.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/ThemeBinding.h"
#include "vault/VaultPath.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace vantle {

namespace {

// Plain text format keeps a label from reading its text as markup.
QLabel* plainLabel(int size, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::system(size, weight));
    return label;
}

// The orange dot of unsaved edits.
class DirtyDot : public QWidget {
public:
    explicit DirtyDot(QWidget* parent) : QWidget(parent) {
        setFixedSize(6, 6);
        setAccessibleName(QStringLiteral("Unsaved changes"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::warning().resolved());
        painter.drawEllipse(QRectF(rect()));
    }
};

// Shows or hides `widget` by fading it; hidden once the fade out ends.
AnimatedValue* makeFade(QWidget* widget, QObject* parent) {
    // The fade starts at 0 to match a widget that the caller hides itself. It changes opacity
    // alone; visibility is left to the handler below and to fadeTo().
    auto* fade = new AnimatedValue(
        0.0, [widget](qreal opacity) { setWidgetOpacity(widget, opacity); }, parent);
    // A fade that settles at 1 leaves the widget shown. With the widget as context, the connection
    // ends when the widget is destroyed.
    QObject::connect(fade, &AnimatedValue::settled, widget, [widget](qreal opacity) {
        if (opacity == 0.0)
            widget->hide();
    });
    return fade;
}

// Compares with the fade's target, not its present opacity, so a repeated call in the middle of a
// fade does not restart it.
void fadeTo(QWidget* widget, AnimatedValue& fade, bool shown, bool animate) {
    const qreal target = shown ? 1.0 : 0.0;
    if (fade.target() == target)
        return;
    // A hidden widget paints nothing, so it must be shown before it fades in. On the way out it
    // stays visible until the fade settles.
    if (shown)
        widget->show();
    fade.moveTo(target, animate);
}

} // namespace

FileHeaderBar::FileHeaderBar(FilesScreenState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    // The block stands centred, at most 720 wide, with 24 and 12 around it.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 12, 24, 12);
    m_block = new QWidget(this);
    // This is the upper limit; resizeEvent() sets the exact width.
    m_block->setMaximumWidth(kMaxBlockWidth);
    outer->addWidget(m_block, 1, Qt::AlignHCenter);

    auto* column = new QVBoxLayout(m_block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    m_title = new ElidedLabel(Qt::ElideRight, m_block);
    m_title->setFont(Fonts::system(14, QFont::DemiBold));
    colorLabel(m_title, Theme::textPrimary());
    m_dot = new DirtyDot(m_block);
    // Hidden from the start because its fade begins at 0 and fadeTo() does nothing when asked for
    // the target it already has.
    m_dot->hide();
    m_dotFade = makeFade(m_dot, this);
    titleLine->addWidget(m_title);
    titleLine->addWidget(m_dot);
    titleLine->addStretch(1);
    m_path = new ElidedLabel(Qt::ElideMiddle, m_block);
    m_path->setFont(Fonts::system(11));
    colorLabel(m_path, Theme::textTertiary());
    titles->addLayout(titleLine);
    titles->addWidget(m_path);
    row->addLayout(titles, 1);

    m_status = plainLabel(11, QFont::Medium, m_block);
    m_status->hide();
    m_statusFade = makeFade(m_status, this);
    row->addWidget(m_status);

    auto* button = new ContentButton(ButtonStyle::menuHoverWash(), m_block);
    m_linked = button;
    auto* linkedContent = new QWidget(m_linked);
    // Clicks pass through the icon and label to the button beneath, which owns the menu.
    linkedContent->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* linkedRow = new QHBoxLayout(linkedContent);
    linkedRow->setContentsMargins(6, 3, 6, 3);
    linkedRow->setSpacing(4);
    auto* grid = new QLabel(linkedContent);
    ThemeBinding::symbol(grid, QStringLiteral("square.grid.2x2"), 12, QFont::Normal, Theme::textSecondary());
    m_linkedLabel = plainLabel(13, QFont::Medium, linkedContent);
    colorLabel(m_linkedLabel, Theme::textSecondary());
    linkedRow->addWidget(grid);
    linkedRow->addWidget(m_linkedLabel);
    button->setContentWidget(linkedContent);
    m_linked->setToolTip(QStringLiteral("Cards linked to this file"));
    m_linked->setCursor(Qt::PointingHandCursor);
    auto* menu = new QMenu(m_linked);
    // Filled each time it opens, so the list shows the links as they stand at that moment.
    connect(menu, &QMenu::aboutToShow, this, [this] { fillLinkedCardsMenu(); });
    m_linked->setMenu(menu);
    m_linked->hide();
    row->addWidget(m_linked);

    m_share =
        new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Share"), m_block);
    m_share->setSymbol(QStringLiteral("square.and.arrow.up"));
    m_share->setCursor(Qt::PointingHandCursor);
    connect(m_share, &QAbstractButton::clicked, this, [this] { showSharePopover(); });
    row->addWidget(m_share);
    column->addLayout(row);

    m_shareShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
    m_shareShortcut->setContext(Qt::WindowShortcut);
    // The shortcut's context is the whole window, so the handler has to check that the header
    // itself is on screen.
    connect(m_shareShortcut, &QShortcut::activated, this, [this] {
        if (isVisible())
            showSharePopover();
    });

    m_tagRow = new FileTagRow(state, m_block);
    column->addWidget(m_tagRow);

    connect(&state, &FilesScreenState::loadingChanged, this, [this] { updateStatus(); });
    connect(&state.store(), &BoardStore::linkedCardsByFileChanged, this, [this] { updateLinkedCards(); });
    connect(&state.store(), &BoardStore::fileSharesChanged, this, [this] { updateShareTooltip(); });
    // Runs last because it touches the widgets made above. With no entry yet it empties the texts
    // and keeps the linked-cards button hidden.
    refresh();
}

// Until this is called the pointer is null, and makeShareContent() skips the flush.
void FileHeaderBar::setOperations(FileOperations* operations) {
    m_operations = operations;
    m_tagRow->setOperations(operations);
}

void FileHeaderBar::setEntry(const std::optional<FileEntry>& entry) {
    // A missing entry on either side counts as another file. The same id with a new title or path
    // does not, so an open share popover survives such an update while the texts below still
    // refresh.
    const bool other = !entry || !m_entry || entry->id != m_entry->id;
    m_entry = entry;
    if (other && m_sharePopover)
        m_sharePopover->close();
    refresh();
}

void FileHeaderBar::setEditorDirty(bool dirty) {
    if (dirty == m_dirty)
        return;
    m_dirty = dirty;
    updateStatus();
}

void FileHeaderBar::setSaveHeld(bool held) {
    if (held == m_saveHeld)
        return;
    m_saveHeld = held;
    updateStatus();
}

void FileHeaderBar::refresh() {
    // The header declares these two as QLabel, but the constructor makes them ElidedLabel, which
    // the cast relies on. Changing the type there would break it.
    static_cast<ElidedLabel*>(m_title)->setFullText(m_entry ? m_entry->title : QString());
    static_cast<ElidedLabel*>(m_path)->setFullText(m_entry ? m_entry->relativePath : QString());
    m_path->setToolTip(
        m_entry ? plainToolTip(vaultpath::appendingPathComponent(m_entry->folderPath, m_entry->relativePath))
                : QString());
    m_tagRow->setEntry(m_entry);
    updateStatus();
    updateLinkedCards();
    updateShareTooltip();
}

void FileHeaderBar::updateStatus() {
    // A header that is not on screen asks for the end state without animation.
    const bool animate = isVisible();
    // The dot ignores the held flag: edits that are dirty and held keep the dot but give no
    // "Saving…". With no entry the dot goes too, whatever the dirty flag says.
    fadeTo(m_dot, *m_dotFade, m_dirty && m_entry, animate);
    const std::optional<QString> text =
        m_entry ? FileHeaderText::status(m_state.showLoadingIndicator(), m_state.loadingFileId(),
                                         m_dirty && !m_saveHeld, m_entry->id)
                : std::nullopt;
    // The last text stays while the line fades out.
    if (text) {
        m_status->setText(*text);
        // The colour follows the dirty flag and not the wording, so "Loading…" over unsaved edits
        // also takes the warning colour.
        colorLabel(m_status, m_dirty ? Theme::warningText() : Theme::textTertiary());
    }
    fadeTo(m_status, *m_statusFade, text.has_value(), animate);
}

void FileHeaderBar::updateLinkedCards() {
    // A file without links yields an empty list, so its count is 0 and the button hides, just as
    // it does with no entry.
    const qsizetype count = m_entry ? m_state.store().linkedCardsByFile().value(m_entry->id).size() : 0;
    m_linked->setVisible(count > 0);
    if (count > 0) {
        m_linkedLabel->setText(FileHeaderText::linkedLabel(count));
        m_linked->setAccessibleName(FileHeaderText::linkedAccessibleName(count));
        // The label's new width reaches the button's size hint.
        m_linkedLabel->updateGeometry();
        m_linkedLabel->parentWidget()->updateGeometry();
        m_linked->updateGeometry();
    }
}

void FileHeaderBar::fillLinkedCardsMenu() {
    QMenu* menu = m_linked->menu();
    // Cleared before the entry check, so no cards of an earlier file remain when none is open.
    menu->clear();
    if (!m_entry)
        return;
    const QIcon icon(Symbols::pixmap(QStringLiteral("square.grid.2x2"), 12, QFont::Normal,
                                     Theme::textSecondary().resolved(), devicePixelRatioF()));
    BoardStore* store = &m_state.store();
    for (const Card& card : m_state.store().linkedCardsByFile().value(m_entry->id)) {
        QAction* action =
            menu->addAction(icon, DestinationMenuItems::menuText(FileHeaderText::cardMenuTitle(card.title)));
        // The action keeps the card's id, not the loop's reference, which is gone by the time the
        // user picks it.
        connect(action, &QAction::triggered, this, [store, id = card.id] {
            store->setPendingSection(AppSection::board);
            store->selectCard(id);
        });
    }
}

void FileHeaderBar::updateShareTooltip() {
    // A share is looked up by folder path and relative path together, not by the entry's id.
    const bool shared = m_entry && m_state.store().fileShares().contains(
                                       FileSharePath{m_entry->folderPath, m_entry->relativePath});
    m_share->setToolTip(FileHeaderText::shareTooltip(shared));
}

// Returns null when no factory is set or the factory itself gives null. The content is made
// without a parent, so the caller has to give it a place.
QWidget* FileHeaderBar::makeShareContent(const FileEntry& entry) {
    // The published copy is read from disk: typed text goes there first.
    if (m_operations)
        m_operations->flushEditor();
    return m_shareFactory ? m_shareFactory(entry, nullptr) : nullptr;
}

void FileHeaderBar::showSharePopover() {
    // The QPointer turns null once the closed popover is deleted, which lets the next call open a
    // new one. Until then a second call does nothing.
    if (!m_entry || m_sharePopover)
        return;
    // Asking for the content already flushes the editor, even if no popover follows.
    QWidget* content = makeShareContent(*m_entry);
    if (!content)
        return;
    auto* popover = new Popover(m_share, content);
    connect(popover, &Popover::closed, popover, &QObject::deleteLater);
    m_sharePopover = popover;
    popover->showBelowAnchor();
}

void FileHeaderBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The 48 is the left and right margin of 24 each. A width of 600 gives a block of 552, 900
    // gives 852 capped to 720, and below 48 the result stays at 0.
    m_block->setFixedWidth(std::min(kMaxBlockWidth, std::max(0, width() - 48)));
}

void FileHeaderBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::surface().resolved());
}

} // namespace vantle
