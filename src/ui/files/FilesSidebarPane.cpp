/*
 * Builds the sidebar of the files screen: a header with an add menu, a search row, chips for the
 * filtering tags, and a stack that shows either the folder outline or the search results. User
 * input goes into the shared screen state, and the state's signals come back to updateSearch and
 * updateFilter, which bring the widgets in line with it. The event filter adds the keyboard paths
 * between the search field, the results and the editor. Adding folders and files is left to
 * callbacks that the owner may set.
 */
#include "FilesSidebarPane.h"

#include "FileTreeOutlineView.h"
#include "FilesScreenState.h"
#include "RowHoverFade.h"
#include "SearchResultMenu.h"
#include "SearchResultsModel.h"
#include "SidebarMotion.h"
#include "TagFilterControls.h"
#include "ViewKeysRow.h"
#include "ui/board/TagPickerPopover.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Divider.h"
#include "ui/components/Fonts.h"
#include "ui/components/MoveToMenu.h"
#include "ui/components/Popover.h"
#include "ui/components/SymbolButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/TagChip.h"
#include "ui/components/Theme.h"
#include "ui/components/ThemeBinding.h"
#include "ui/components/TypingHold.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace vantle {

namespace {

// The rounded field behind the search symbol, text and clear button.
// The search field's capsule: the field is borderless inside it, so the
// capsule shows the ring while the field has the keys.
class SearchCapsule : public QWidget {
public:
    using QWidget::QWidget;
    void setField(QWidget* field) { m_field = field; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addPath(ContinuousShape::roundedRect(QRectF(rect()), kRadius));
        p.fillPath(path, Theme::ink().withOpacity(0.035).resolved());
        // The capsule gets no event when the field's focus changes, so the pane's event filter
        // asks it to repaint.
        if (m_field && m_field->hasFocus())
            Theme::paintFocusRing(p, QRectF(rect()), kRadius);
    }

private:
    static constexpr qreal kRadius = 6;
    // Not owned; it turns null if the field is destroyed first.
    QPointer<QWidget> m_field;
};

// The icon is fixed to the theme color and pixel ratio of this moment. The add menu stays current
// because it is filled again before it shows.
QIcon symbolIcon(const QString& name, const QWidget* widget) {
    return QIcon(Symbols::pixmap(name, 13, QFont::Normal, Theme::textPrimary().resolved(),
                                 widget->devicePixelRatioF()));
}

void setTextColor(QWidget* widget, const ThemeColor& color) {
    // Labels draw their text with WindowText, input fields with Text, so both roles are bound.
    ThemeBinding::paletteRole(widget, QPalette::WindowText, color);
    ThemeBinding::paletteRole(widget, QPalette::Text, color);
}

} // namespace

FilesSidebarPane::FilesSidebarPane(FilesScreenState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(makeSearchRow());

    m_chips = new QWidget(this);
    auto* chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(12, 0, 12, 8);
    chips->setSpacing(4);
    m_chips->setVisible(false);
    column->addWidget(m_chips);
    column->addWidget(new Divider(this));

    m_stack = new QStackedWidget(this);
    m_outlinePage = new QWidget(m_stack);
    auto* outlineLayout = new QVBoxLayout(m_outlinePage);
    outlineLayout->setContentsMargins(0, 4, 0, 4);
    m_outline = new FileTreeOutlineView(state, m_outlinePage);
    outlineLayout->addWidget(m_outline);
    // Added first, so the outline is page 0 and the results are page 1. updateSearch and
    // showsResults rely on that order.
    m_stack->addWidget(m_outlinePage);
    m_outlineFade = new AnimatedValue(
        1.0, [this](qreal opacity) { setWidgetOpacity(m_outlinePage, opacity); }, this);

    auto* resultsPage = new QWidget(m_stack);
    auto* resultsLayout = new QVBoxLayout(resultsPage);
    resultsLayout->setContentsMargins(0, 8, 0, 8);
    resultsLayout->setSpacing(0);
    m_noMatches = new QLabel(QStringLiteral("No matches"), resultsPage);
    m_noMatches->setFont(Fonts::system(13));
    m_noMatches->setContentsMargins(12, 12, 12, 12);
    setTextColor(m_noMatches, Theme::textSecondary());
    resultsLayout->addWidget(m_noMatches);
    m_results = new QListView(resultsPage);
    m_resultsModel = new SearchResultsModel(state, m_results);
    m_results->setModel(m_resultsModel);
    auto* resultDelegate = new SearchResultDelegate(state, m_results);
    // The delegate gets functions instead of values, so it reads the focus flag and the hover
    // strength as they are when it asks.
    resultDelegate->focusByKeys = [this] { return m_resultsFocusByKeys; };
    // Hover is tracked by file id, not by row number, since a new query can put another file in
    // the same row.
    m_resultsHover = new RowHoverFade(
        m_results, [](const QModelIndex& index) { return index.data(SearchResultsModel::IdRole).toString(); });
    resultDelegate->hoverStrength = [this](const QString& id) { return m_resultsHover->strength(id); };
    m_results->setItemDelegate(resultDelegate);
    m_results->installEventFilter(this);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setMouseTracking(true);
    // Lets the view measure one row and use that size for the rest, so the delegate must give rows
    // the same height.
    m_results->setUniformItemSizes(true);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->setStyleSheet(QStringLiteral("QListView { background: transparent; outline: 0; }"));
    m_results->viewport()->setAutoFillBackground(false);
    m_results->setAccessibleName(QStringLiteral("Search results"));
    new ViewKeysRow(m_results);
    resultsLayout->addWidget(m_results, 1);
    // With the list hidden, "No matches" stays at the top of the pane.
    resultsLayout->addStretch(0);
    m_stack->addWidget(resultsPage);
    column->addWidget(m_stack, 1);

    // Results can be dragged out, but nothing can be dropped on the list.
    m_results->setDragDropMode(QAbstractItemView::DragOnly);
    m_results->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_results, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // The row actions and shareContent are read when the menu is requested, so shareContent
        // may be set after construction.
        showSearchResultMenu(m_results, *m_resultsModel, m_state, m_outline->rowActions(), position, shareContent);
    });
    // A click opens the result for typing, as Return does.
    connect(m_results, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (const FileEntry* entry = m_resultsModel->entryAt(index.row())) {
            // Copied first: selectFile emits signals whose handlers may change the results, and
            // the entry pointer might not outlive that.
            const QString id = entry->id;
            m_state.selectFile(*entry);
            m_state.giveEditorKeys(id);
        }
    });
    // Which file is open is kept in the state, so a change there does not by itself make the list
    // repaint.
    connect(&state, &FilesScreenState::selectedFileIdChanged, m_results->viewport(),
            [this] { m_results->viewport()->update(); });
    // One search leads here twice: first when the query changes, which swaps the page, and again
    // when the worker's matches arrive, which settles the list and "No matches".
    connect(&state, &FilesScreenState::searchQueryChanged, this, [this] { updateSearch(); });
    connect(&state, &FilesScreenState::filteredEntriesChanged, this, [this] { updateSearch(); });
    connect(&state, &FilesScreenState::filterTagIdsChanged, this, [this] { updateFilter(); });
    // A reload replaces the tags too, so the chips are made again from the new ones.
    connect(&state, &FilesScreenState::fileDataChanged, this, [this] { updateFilter(); });
    // The field also reports its own focus to the state. The hasFocus check and the state's test
    // for an unchanged value keep the two from calling each other in circles.
    connect(&state, &FilesScreenState::searchFieldFocusChanged, this, [this](bool focused) {
        if (focused && !m_search->hasFocus())
            m_search->setFocus(Qt::ShortcutFocusReason);
    });
    // A signal of its own, since searchFieldFocusChanged is not sent when the state already counts
    // the field as focused.
    connect(&state, &FilesScreenState::searchFocusRequested, this, [this] {
        if (!m_search->hasFocus())
            m_search->setFocus(Qt::ShortcutFocusReason);
        // What was typed after the command, held while the screen came. Keys
        // that go on past the field (a Tab to the outline, End, Right) need
        // the outline's rows: on the screen's first showing they come with
        // its first read.
        if (m_state.appliedSnapshots() > 0)
            TypingHold::shared().release();
        else
            connect(&m_state, &FilesScreenState::snapshotApplied, this, [] { TypingHold::shared().release(); },
                    Qt::SingleShotConnection);
    });
    // The state may already hold a query or a filter. These calls come last because they use
    // widgets and animations created above.
    updateSearch();
    updateFilter();
}

QWidget* FilesSidebarPane::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    auto* title = new QLabel(QStringLiteral("Files"), header);
    title->setFont(Fonts::system(14, QFont::Bold));
    setTextColor(title, Theme::textPrimary());
    row->addWidget(title);
    row->addStretch(1);
    m_addButton = new SymbolButton(QStringLiteral("plus"), 12, QFont::Bold, Theme::textPrimary(),
                                   QSize(24, 24), header, ButtonStyle::menuHoverWash());
    m_addButton->setAccessibleName(QStringLiteral("Add folder or file"));
    m_addMenu = new QMenu(m_addButton);
    // The folder tree can change between two openings, so the entries are built anew before the
    // menu shows.
    connect(m_addMenu, &QMenu::aboutToShow, this, [this] { fillAddMenu(); });
    fillAddMenu();
    m_addButton->setMenu(m_addMenu);
    row->addWidget(m_addButton);
    return header;
}

void FilesSidebarPane::fillAddMenu() {
    m_addMenu->clear();
    QAction* addFolder = m_addMenu->addAction(symbolIcon(QStringLiteral("folder.badge.plus"), this),
                                              QStringLiteral("Add folder"));
    // The callback is tested at the click, so it may be set after the menu was filled.
    connect(addFolder, &QAction::triggered, this, [this] {
        if (onAddFolder)
            onAddFolder();
    });
    const QList<DestinationFolder>& tree = m_state.destinationTree();
    const QIcon newFileIcon = symbolIcon(QStringLiteral("doc.badge.plus"), this);
    // A single folder without subfolders leaves nothing to choose, so the entry creates the file
    // there directly. With no folder it shows a message, and in the remaining cases, such as one
    // folder with two subfolders, it opens a submenu.
    if (tree.size() == 1 && tree.first().children.isEmpty()) {
        // The tree is a reference to the state's list, which a reload replaces, so the click
        // handler keeps its own copy of the path.
        const QString path = tree.first().absolutePath;
        QAction* newFile = m_addMenu->addAction(newFileIcon, QStringLiteral("New file"));
        connect(newFile, &QAction::triggered, this, [this, path] {
            if (onCreateFile)
                onCreateFile(path);
        });
    } else if (tree.isEmpty()) {
        QAction* newFile = m_addMenu->addAction(newFileIcon, QStringLiteral("New file"));
        connect(newFile, &QAction::triggered, this, [this] {
            m_state.store().showToast(QStringLiteral("Add a folder first"), ToastMessage::ToastType::error);
        });
    } else {
        QMenu* sub = m_addMenu->addMenu(newFileIcon, QStringLiteral("New file"));
        DestinationMenuItems::addTo(sub, tree, std::nullopt, [this](const DestinationFolder& folder) {
            if (onCreateFile)
                onCreateFile(folder.absolutePath);
        });
    }
}

QWidget* FilesSidebarPane::makeSearchRow() {
    m_searchRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_searchRow);
    row->setContentsMargins(12, 0, 12, 8);
    row->setSpacing(4);

    auto* capsule = new SearchCapsule(m_searchRow);
    auto* inside = new QHBoxLayout(capsule);
    inside->setContentsMargins(8, 4, 8, 4);
    inside->setSpacing(4);
    auto* glass = new QLabel(capsule);
    ThemeBinding::symbol(glass, QStringLiteral("magnifyingglass"), 12, QFont::Normal, Theme::textSecondary());
    inside->addWidget(glass);
    m_search = new QLineEdit(capsule);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search files"));
    m_search->setAccessibleName(QStringLiteral("Search files"));
    m_search->setFont(Fonts::system(13));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_search->installEventFilter(this);
    capsule->setField(m_search);
    inside->addWidget(m_search, 1);
    // The clear button fades in and out inside a holder of its own, since
    // the button keeps its own effect for presses.
    m_clearHolder = new QWidget(capsule);
    auto* holder = new QHBoxLayout(m_clearHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 12, QFont::Normal, Theme::textSecondary(),
                               QSize(14, 14), m_clearHolder);
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    holder->addWidget(m_clear);
    // A hidden holder takes no room in the layout, which leaves the full width to the text.
    m_clearHolder->setVisible(false);
    inside->addWidget(m_clearHolder);
    row->addWidget(capsule, 1);
    m_clearFade = new AnimatedValue(
        0.0, [this](qreal opacity) { setWidgetOpacity(m_clearHolder, opacity); }, this);
    // The holder is hidden when the fade-out has ended, not when it starts. A fade-in settles at 1
    // and leaves it visible.
    connect(m_clearFade, &AnimatedValue::settled, this, [this](qreal opacity) {
        if (opacity == 0.0)
            m_clearHolder->setVisible(false);
    });
    // The space below the search row, which updateFilter moves between 8 and 4. Margins are whole
    // pixels, so a step such as 5.6 is rounded to 6.
    m_padding = new AnimatedValue(
        8,
        [this](qreal padding) {
            m_searchRow->layout()->setContentsMargins(12, 0, 12, int(std::lround(padding)));
        },
        this);

    m_tagButton = new TagFilterButton(m_searchRow);
    row->addWidget(m_tagButton);

    // The new query comes back through updateSearch, which finds the same text in the field and
    // stops there.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_state.setSearchQuery(text); });
    // The state marks the change as animated while its signals run, and updateSearch reads that
    // mark to fade the outline in. The field itself is emptied there too.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_state.clearSearchAnimated(); });
    connect(m_tagButton, &QAbstractButton::clicked, this, [this] { openTagPicker(); });
    return m_searchRow;
}

bool FilesSidebarPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_results) {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus that returns with the window or after a popup says nothing about mouse or
            // keys, so the flag keeps its value. After a click, switching windows and back leaves
            // it false.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_resultsFocusByKeys = reason != Qt::MouseFocusReason;
            // Keys that reach the list before the query's results would act
            // on the rows of the query before it; a click acts on the row
            // it was aimed at.
            if (reason != Qt::MouseFocusReason)
                m_state.settleFilteredEntries();
        } else if (event->type() == QEvent::KeyPress) {
            // Return, Enter and Space open the result the keys are on;
            // Return and Enter also hand the keys to its text, as in the
            // outline.
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool types = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const bool opens = types || key->key() == Qt::Key_Space;
            // Enter on the number pad carries the keypad modifier, which is ignored here. With
            // Ctrl, Shift or Alt held, the key goes on to the list.
            if (opens && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                if (const FileEntry* entry = m_resultsModel->entryAt(m_results->currentIndex().row())) {
                    const QString id = entry->id;
                    m_state.selectFile(*entry);
                    if (types)
                        m_state.giveEditorKeys(id);
                }
                // Taken even when no row is current, so the list does not act on the key as well.
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_search) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
            showsResults()) {
            // Down goes on into the results, the first one chosen: those of
            // the query typed, also when Down came before their filter
            // ended (keys held while the screen came arrive all at once).
            m_state.settleFilteredEntries();
            // Without a match the key stays with the field.
            if (m_resultsModel->rowCount() > 0) {
                // The Tab reason makes the branch above count this as focus by keys. Its own call
                // to settle the results then has nothing left to do. Row 0 is set afterwards, so
                // it replaces a current row left from before.
                m_results->setFocus(Qt::TabFocusReason);
                m_results->setCurrentIndex(m_resultsModel->index(0, 0));
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // First Escape empties the field, the next one leaves it.
            if (!m_state.searchQuery().isEmpty()) {
                m_state.clearSearchAnimated();
            } else {
                m_search->clearFocus();
                // Losing focus may have reported this already; the state ignores a repeated value.
                m_state.setSearchFieldFocused(false);
            }
            return true;
        }
        // The event is not consumed, since the field needs it for its own cursor.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            m_state.setSearchFieldFocused(event->type() == QEvent::FocusIn);
            m_search->parentWidget()->update(); // its capsule's ring
        }
    }
    return QWidget::eventFilter(watched, event);
}

TagPickerPopover* FilesSidebarPane::tagPicker() const {
    return m_picker.data();
}

bool FilesSidebarPane::showsResults() const {
    return m_stack->currentIndex() == 1;
}

void FilesSidebarPane::updateSearch() {
    const QString& query = m_state.searchQuery();
    // setText moves the cursor to the end, so setting the same text again would make it jump while
    // typing in the middle of a word.
    if (m_search->text() != query)
        m_search->setText(query);
    // While the pane is not visible, changes take effect without animation.
    const bool shown = isVisible();
    // The target is compared, not the present opacity, so further typing does not restart a fade
    // that is under way.
    if (!query.isEmpty() && m_clearFade->target() != 1.0) {
        m_clearHolder->setVisible(true);
        m_clearFade->moveTo(1.0, shown);
    } else if (query.isEmpty() && m_clearFade->target() != 0.0) {
        m_clearFade->moveTo(0.0, shown);
    }
    // A query of spaces alone still shows the clear button but keeps the outline.
    const bool results = !query.trimmed().isEmpty();
    if (m_stack->currentIndex() != (results ? 1 : 0)) {
        m_stack->setCurrentIndex(results ? 1 : 0);
        // Typing swaps at once; clearing the search fades the outline in.
        if (!results && shown && m_state.isSearchChangeAnimated()) {
            // Jumps to transparent first, so that the fade starts from zero whatever the opacity
            // was.
            m_outlineFade->moveTo(0.0, false);
            m_outlineFade->moveTo(1.0);
        } else {
            // Ends a fade still running, so the outline is not left half transparent.
            m_outlineFade->moveTo(1.0, false);
        }
    }
    // Right after a query change these can still be the matches of the query before it; the call
    // that follows the worker's answer corrects the view.
    const bool none = m_state.filteredEntries().isEmpty();
    m_noMatches->setVisible(results && none);
    m_results->setVisible(!none);
}

void FilesSidebarPane::updateFilter() {
    const QSet<QString>& ids = m_state.filterTagIds();
    m_tagButton->setCount(int(ids.size()));
    // With chips below, the search row gives up half its bottom space.
    const qreal padding = ids.isEmpty() ? 8 : 4;
    if (m_padding->target() != padding)
        m_padding->moveTo(padding, isVisible());
    // The cast holds because the constructor gives the chip row a QHBoxLayout.
    auto* layout = static_cast<QHBoxLayout*>(m_chips->layout());
    // A chip may be the sender of the removal that got us here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, and until then the old chip would still be
            // painted beside the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item over to the caller. The stretch has no widget, so for it
        // this is the whole cleanup.
        delete item;
    }
    for (const Tag& tag : m_state.activeFilterTags()) {
        const QString id = tag.id;
        auto* chip = new TagChip(
            tag, TagChip::Size::compact,
            [this, id] {
                // Works on a copy, since setFilterTagIds compares the new set with the stored one.
                // Its signal leads back to updateFilter, which rebuilds the row, this chip
                // included.
                QSet<QString> ids = m_state.filterTagIds();
                ids.remove(id);
                m_state.setFilterTagIds(ids);
            },
            TagChip::kDefaultMaxNameLength, m_chips);
        layout->addWidget(chip);
    }
    // The loop above removed the earlier stretch as well. It keeps the chips together at the left.
    layout->addStretch(1);
    m_chips->setVisible(!ids.isEmpty());
    // Keeps the marks in an open picker in step when a tag is removed by its chip.
    if (m_picker)
        m_picker->setSelectedTagIds(ids);
}

void FilesSidebarPane::openTagPicker() {
    // Another press while the popover exists opens no second one.
    if (m_popover)
        return;
    TagPickerModel::Host host;
    // The picker keeps these callbacks, so they hold a guarded pointer and do nothing once the
    // pane is gone.
    const QPointer<FilesSidebarPane> self(this);
    // The popover stays open after a toggle; the chips follow the filter.
    host.onToggleTag = [self](const Tag& tag) {
        if (self)
            self->m_state.toggleFilterTag(tag.id);
    };
    host.onChange = [] {};
    host.onDismiss = [self] {
        if (self && self->m_popover)
            self->m_popover->close();
    };
    host.queryDraftKey = QStringLiteral("tagSearch:filter");
    // The picker starts from the filter as it is now; later changes reach it through updateFilter.
    auto* picker = new TagPickerPopover(m_state.store(), m_state.filterTagIds(), host);
    m_picker = picker;
    m_popover = new Popover(m_tagButton, picker);
    // The popover sends this signal itself, so it is deleted later rather than inside its own
    // call.
    connect(m_popover, &Popover::closed, m_popover, &QObject::deleteLater);
    m_popover->showBelowAnchor();
}

void FilesSidebarPane::paintEvent(QPaintEvent*) {
    // The color is looked up at each paint, so after a theme change a repaint is enough.
    QPainter(this).fillRect(rect(), Theme::appBackground().resolved());
}

} // namespace vantle
