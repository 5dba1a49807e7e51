/*
 * Shows a searchable list of files to link to a card, with one FilePickerState behind the search
 * field, the list model and the sheet. Typing, arrow keys, clicks and hovering call into the
 * state, and its signals come back to refresh, repaint or scroll the rows. The model keeps a copy
 * of the filtered files but asks the state for checkmarks, focus and hover on each query, so a
 * change of those needs just a repaint. Showing the sheet starts a load, and once files are there
 * the search field gets the keyboard.
 */
#include "ui/editor/FilePickerSheet.h"

#include "ui/components/Sheet.h"

#include "ui/components/Appearance.h"
#include "ui/components/BlurredOverlay.h"
#include "ui/components/ButtonStyle.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Divider.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/editor/PlainLabel.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace vantle {

namespace file_picker_detail {

// The values start above Qt::UserRole, so they cannot collide with Qt's own roles.
enum Role { FileIdRole = Qt::UserRole + 1, AttachedRole, FocusedRole, HoveredRole };

// The filtered files as rows; a change of the filter resets the rows, a
// change of checkmarks or highlight repaints them.
class FileListModel : public QAbstractListModel {
public:
    explicit FileListModel(FilePickerState& state, QObject* parent) : QAbstractListModel(parent), m_state(state) {}

    // Compares the ids in order. The same ids mean a repaint, which leaves the view's scroll
    // position alone; an added, removed or moved file means a reset. A renamed title under the
    // same id still shows, because the new entries replace the old ones either way.
    void refresh() {
        QList<FileEntry> next = m_state.filteredFiles();
        bool sameRows = next.size() == m_rows.size();
        for (qsizetype i = 0; sameRows && i < next.size(); ++i)
            sameRows = next.at(i).id == m_rows.at(i).id;
        if (sameRows) {
            m_rows = std::move(next);
            repaintAll();
            return;
        }
        beginResetModel();
        m_rows = std::move(next);
        endResetModel();
    }
    void repaintAll() {
        // An empty list has no first or last row to name in the signal.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    }
    // The row is not checked, so pass one from a valid index of this model. The reference holds
    // until the next refresh().
    const FileEntry& file(int row) const { return m_rows.at(row); }

    // The list is flat: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const FileEntry& entry = m_rows.at(index.row());
        const bool attached = m_state.isAttached(entry.id);
        switch (role) {
        case Qt::DisplayRole: return entry.title;
        case Qt::ToolTipRole: return FilePickerState::toolTip(attached);
        case Qt::AccessibleTextRole: return FilePickerState::accessibleName(entry, attached);
        case FileIdRole: return entry.id;
        case AttachedRole: return attached;
        case FocusedRole: return m_state.focusedIndex() == index.row();
        // With nothing hovered the optional is empty and equals no id.
        case HoveredRole: return m_state.hoveredId() == entry.id;
        default: return {};
        }
    }

private:
    // Not owned; the sheet creates the state before the model and hands the same one to the search
    // field.
    FilePickerState& m_state;
    QList<FileEntry> m_rows;
};

// One file row: symbol, title over path, checkmark when linked, on a wash
// when focused or hovered.
class FileRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int kOuterInset = 4;
    static constexpr int kHorizontalPadding = 12;
    static constexpr int kVerticalPadding = 8;
    // The gap belongs to the row's own height: sizeHint() adds it and paint() cuts it off the
    // bottom, so the wash of one row never touches the next.
    static constexpr int kRowSpacing = 2;
    static constexpr int kItemSpacing = 8;
    static constexpr qreal kCornerRadius = 6;

    FileRowDelegate(FileListModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    static QFont titleFont() { return Fonts::system(14); }
    static QFont pathFont() { return Fonts::system(11); }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Two lines with one pixel between them. Font heights of 17 and 13 would give 31, and the
        // row would be 31 + 16 + 2 = 49 high. The result ignores the index, which the list's
        // uniform item sizes depend on.
        const int text = QFontMetrics(titleFont()).height() + 1 + QFontMetrics(pathFont()).height();
        return {FilePickerSheet::kSide, text + 2 * kVerticalPadding + kRowSpacing};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view uses one painter for its rows, so font, pen and render hint must not leak into
        // the next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect).adjusted(kOuterInset, 0, -kOuterInset, -kRowSpacing);
        if (index.data(FocusedRole).toBool() || index.data(HoveredRole).toBool())
            painter->fillPath(ContinuousShape::roundedRect(row, kCornerRadius), Theme::washStrong().resolved());
        const QRectF content = row.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
        const qreal docBox = Symbols::boxSize(12);
        Symbols::paint(*painter, QRectF(content.left(), content.center().y() - docBox / 2, docBox, docBox),
                       QStringLiteral("doc.text"), 12, QFont::Normal, Theme::textSecondary().resolved());
        // The right limit of the text: it moves left when a checkmark is drawn, so a long title is
        // elided before the mark instead of running under it.
        qreal right = content.right();
        if (index.data(AttachedRole).toBool()) {
            const qreal box = Symbols::boxSize(13);
            Symbols::paint(*painter, QRectF(right - box, content.center().y() - box / 2, box, box),
                           QStringLiteral("checkmark"), 13, QFont::DemiBold, Theme::successText().resolved());
            right -= box + kItemSpacing;
        }
        // Taken from the model directly, as no role carries the relative path.
        const FileEntry& entry = m_model.file(index.row());
        const qreal textLeft = content.left() + docBox + kItemSpacing;
        const qreal width = std::max<qreal>(0, right - textLeft);
        const QFontMetricsF titleMetrics(titleFont());
        const QFontMetricsF pathMetrics(pathFont());
        // Centres the pair of lines, with the same one-pixel gap that sizeHint() counts.
        const qreal top = content.center().y() - (titleMetrics.height() + 1 + pathMetrics.height()) / 2;
        painter->setFont(titleFont());
        painter->setPen(Theme::textPrimary().resolved());
        painter->drawText(QRectF(textLeft, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(entry.title, Qt::ElideRight, width));
        painter->setFont(pathFont());
        painter->setPen(Theme::textTertiary().resolved());
        // Elided in the middle, so that the start of the path and the file name at its end stay
        // readable.
        painter->drawText(QRectF(textLeft, top + titleMetrics.height() + 1, width, pathMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          pathMetrics.elidedText(entry.relativePath, Qt::ElideMiddle, width));
        painter->restore();
    }

private:
    FileListModel& m_model;
};

// The search field: Up, Down and Return drive the list; Escape goes on to
// the sheet's presenter.
class SearchField : public QLineEdit {
public:
    SearchField(FilePickerState& state, QWidget* parent) : QLineEdit(parent), m_state(state) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Down: m_state.moveDown(); event->accept(); return;
        case Qt::Key_Up: m_state.moveUp(); event->accept(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter on the keypad arrives with KeypadModifier, so it has to be let through too.
            // Accepting the key here keeps it from travelling up to the sheet, where Return means
            // "Done".
            if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
                m_state.submit();
                event->accept();
                return;
            }
            break;
        default: break;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    FilePickerState& m_state;
};

// The list, inset 4 points at top and bottom.
class FileList : public QListView {
public:
    // The bottom margin is 2 because the last row already ends in its own gap of 2, which makes 4
    // in sight.
    explicit FileList(QWidget* parent) : QListView(parent) { setViewportMargins(0, 4, 0, 4 - 2); }
};

// One symbol as a widget of fixed size, for use in a layout. Its colour is resolved while
// painting, so a repaint is enough after a change of scheme.
class SymbolMark : public QWidget {
public:
    SymbolMark(QString name, qreal pointSize, ThemeColor color, QWidget* parent)
        : QWidget(parent), m_name(std::move(name)), m_pointSize(pointSize), m_color(std::move(color)) {
        // Rounded up to whole pixels, so that a box of 14.2 gets 15 and is not clipped.
        const int side = int(std::ceil(Symbols::boxSize(pointSize)));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, QRectF(rect()), m_name, m_pointSize, QFont::Normal, m_color.resolved());
    }

private:
    QString m_name;
    qreal m_pointSize;
    ThemeColor m_color;
};

} // namespace file_picker_detail

using namespace file_picker_detail;

FilePickerSheet::FilePickerSheet(BoardStore& store, const QString& cardId, QWidget* parent)
    : FilePickerSheet(store, cardId, FilePickerWrites{}, parent) {}

// The state is a child of the sheet and goes away with it.
FilePickerSheet::FilePickerSheet(BoardStore& store, const QString& cardId, FilePickerWrites writes, QWidget* parent)
    : QWidget(parent), m_state(new FilePickerState(store, cardId, std::move(writes), this)) {
    setFixedSize(kSide, kSide);
    // Leaves the corners outside the rounded shape of paintEvent() see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    m_title = plainLabel(QStringLiteral("Attach files"), Fonts::system(14, QFont::Bold), this);
    auto* done = new StyledButton(ButtonStyle::interactivePlain(), QStringLiteral("Done"), this);
    done->setFont(Fonts::system(14));
    m_done = done;
    header->addWidget(m_title);
    header->addStretch();
    header->addWidget(m_done);
    column->addLayout(header);
    column->addWidget(new Divider(this));

    // Two pages, one for having no files at all and one for searching them; rowsChanged() picks
    // between them.
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    m_empty = new QWidget(m_pages);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(8);
    empty->addStretch();
    m_emptyTitle = plainLabel(QStringLiteral("No files yet"), Fonts::system(14), m_empty);
    m_emptyHint = plainLabel(QStringLiteral("Add a folder in Files to see notes here"), Fonts::system(11), m_empty);
    for (QLabel* label : {m_emptyTitle, m_emptyHint}) {
        label->setAlignment(Qt::AlignCenter);
        empty->addWidget(label);
    }
    empty->addStretch();
    m_pages->addWidget(m_empty);

    m_browser = new QWidget(m_pages);
    auto* browser = new QVBoxLayout(m_browser);
    browser->setContentsMargins(0, 0, 0, 0);
    browser->setSpacing(0);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 8);
    searchRow->setSpacing(8);
    m_search = new SearchField(*m_state, m_browser);
    m_search->setPlaceholderText(QStringLiteral("Search files"));
    m_search->setAccessibleName(QStringLiteral("Search files"));
    m_search->setFont(Fonts::system(14));
    m_search->setFrame(false);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    searchRow->addWidget(new SymbolMark(QStringLiteral("magnifyingglass"), 12, Theme::textSecondary(), m_browser));
    searchRow->addWidget(m_search, 1);
    browser->addLayout(searchRow);
    browser->addWidget(new Divider(m_browser));

    m_noMatches = plainLabel(QStringLiteral("No matches"), Fonts::system(11), m_browser);
    m_noMatches->setContentsMargins(16, 12 + 4, 16, 12);
    m_noMatches->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    browser->addWidget(m_noMatches);

    m_model = new FileListModel(*m_state, this);
    m_list = new FileList(m_browser);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new FileRowDelegate(*m_model, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // A click on a row must not take the keyboard from the search field, which drives the list
    // with the arrow keys.
    m_list->setFocusPolicy(Qt::NoFocus);
    // Without tracking, entered() would come only while a mouse button is held.
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(true);
    // The highlight and checkmarks come from the model's roles; a selection of the view's own
    // would be a second, competing state.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // entered() reports the pointer coming onto a row but not its leaving the list, which
    // eventFilter() catches.
    m_list->viewport()->installEventFilter(this);
    browser->addWidget(m_list, 1);
    // Takes up the free room while the list is hidden, so that "No matches" stays at the top.
    browser->addStretch();
    m_pages->addWidget(m_browser);
    m_pages->setCurrentWidget(m_empty);

    connect(m_done, &QAbstractButton::clicked, this, &FilePickerSheet::doneClicked);
    connect(m_search, &QLineEdit::textChanged, m_state, &FilePickerState::setSearchText);
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            m_state->toggle(m_model->file(index.row()));
    });
    connect(m_list, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
        if (index.isValid())
            m_state->setHoveredId(m_model->file(index.row()).id);
    });
    connect(m_state, &FilePickerState::rowsChanged, this, &FilePickerSheet::rowsChanged);
    connect(m_state, &FilePickerState::loaded, this, &FilePickerSheet::loaded);
    // Both the row left and the row entered change their look, so the whole list is repainted.
    connect(m_state, &FilePickerState::hoveredIdChanged, m_model, &FileListModel::repaintAll);
    connect(m_state, &FilePickerState::focusedIndexChanged, this, [this](std::optional<int> index) {
        m_model->repaintAll();
        // The index counts in the state's list, while the model's copy changes only in refresh(),
        // so it is checked against the model's own row count before scrolling.
        if (index && *index < m_model->rowCount())
            m_list->scrollTo(m_model->index(*index), QAbstractItemView::EnsureVisible);
    });
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &FilePickerSheet::recolor);
    // The signals report later changes only, so the first colours and the first page are set by
    // hand. Both calls touch widgets made above and have to come last.
    recolor();
    rowsChanged();
}

QLineEdit* FilePickerSheet::searchField() const { return m_search; }

// Builds the sheet with default writes and wraps it in a dialog. The sheet does not close itself:
// "Done" is a signal, and here it ends the dialog.
FilePickerSheet* FilePickerSheet::present(BoardStore& store, const QString& cardId, QWidget* covered) {
    auto* sheet = new FilePickerSheet(store, cardId);
    Sheet* dialog = Sheet::present(sheet, covered, QStringLiteral("Attach files"));
    connect(sheet, &FilePickerSheet::doneClicked, dialog, &Sheet::finish);
    return sheet;
}

void FilePickerSheet::keyPressEvent(QKeyEvent* event) {
    // Return outside the search field presses "Done".
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit doneClicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FilePickerSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Read each time the sheet is shown.
    [](QPointer<FilePickerState> state) -> QCoro::Task<void> {
        // The state is a parameter because the coroutine keeps its parameters alive; a capture
        // would be gone with this temporary lambda after the first suspension.
        if (state) {
            auto loading = state->load();
            co_await loading;
        }
    }(m_state);
}

void FilePickerSheet::loaded() {
    // Without files the search field is on the hidden page and has no use for the focus.
    if (m_state->allFiles().isEmpty())
        return;
    // Queued: a load that ends at once must not lose the focus to whoever
    // presents the sheet and focuses it afterwards.
    QMetaObject::invokeMethod(
        m_search, [search = m_search] { search->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

void FilePickerSheet::rowsChanged() {
    // The page depends on the unfiltered files and the label on the filtered rows: five files and
    // a search that fits none show the browser with "No matches", not the empty page.
    m_pages->setCurrentWidget(m_state->allFiles().isEmpty() ? m_empty : m_browser);
    // Refreshed before the count below is read, which would otherwise be that of the old rows.
    m_model->refresh();
    const bool noMatches = m_model->rowCount() == 0;
    m_noMatches->setVisible(noMatches);
    m_list->setVisible(!noMatches);
}

bool FilePickerSheet::eventFilter(QObject* watched, QEvent* event) {
    // The hovered id is tested last and before it is dereferenced. The event is only watched and
    // still goes on to the viewport.
    if (watched == m_list->viewport() && event->type() == QEvent::Leave && m_state->hoveredId())
        m_state->clearHover(*m_state->hoveredId());
    return QWidget::eventFilter(watched, event);
}

void FilePickerSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel, so that the one-pixel outline around 0.5 covers 0 to 1 and is not cut
    // off at the widget's edge.
    const QPainterPath shape = ContinuousShape::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    painter.fillPath(shape, Theme::surface().resolved());
    painter.strokePath(shape, QPen(Theme::washStrong().resolved(), 1));
}

// Palettes hold colours already resolved, so they are filled again at each change of scheme;
// painted parts resolve theirs as they draw.
void FilePickerSheet::recolor() {
    setTextColor(m_title, Theme::textPrimary());
    setTextColor(m_emptyTitle, Theme::textSecondary());
    setTextColor(m_emptyHint, Theme::textTertiary());
    setTextColor(m_noMatches, Theme::textTertiary());
    setTextColor(m_search, Theme::textPrimary(), QPalette::Text);
    setTextColor(m_search, Theme::textTertiary(), QPalette::PlaceholderText);
    // Read back after the calls above, so that the new text colours survive. The clear base lets
    // the sheet's own surface show through the field, as it does below for the list.
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(palette);
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(listPalette);
    update();
}

} // namespace vantle
