#include "CardDetailInspector.h"

#include "ui/components/AccessibleRole.h"

#include "ActivityFeedText.h"
#include "BoardIconButton.h"
#include "CardInspectorHeaderRules.h"
#include "DueDateButton.h"
#include "InspectorSection.h"
#include "LinkedFileRow.h"
#include "OutsideChangeNotice.h"
#include "TagPickerPopover.h"

#include "agents/ACPSessionController.h"
#include "agents/AgentSessionRegistry.h"
#include "agents/HarnessDefinition.h"
#include "agents/HarnessDetector.h"
#include "mcp/LocalMCPServer.h"
#include "model/DatabaseManager.h"
#include "platform/Clock.h"
#include "store/BoardStore.h"
#include "ui/agents/ACPRunPanel.h"
#include "ui/agents/HarnessSetupSheet.h"
#include "ui/components/CloseButton.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/KeyedRows.h"
#include "ui/components/LabelColor.h"
#include "ui/components/PointerOnHover.h"
#include "ui/components/Popover.h"
#include "ui/components/PropertyButton.h"
#include "ui/components/ScreenTabOrder.h"
#include "ui/components/ShadowUnderlay.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/TagChip.h"
#include "ui/components/Theme.h"
#include "ui/components/ThemeBinding.h"
#include "ui/editor/FilePickerSheet.h"
#include "ui/editor/core/EditorScheduler.h"
#include "vault/FolderManager.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vantle {

namespace {

// A plain-text editor without chrome whose height follows its wrapped text.
QTextEdit* growingEditor(int pointSize, QFont::Weight weight, const QString& placeholder, QWidget* parent) {
    auto* edit = new QTextEdit(parent);
    edit->setAcceptRichText(false);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setFont(Fonts::system(pointSize, weight));
    edit->setPlaceholderText(placeholder);
    edit->setTabChangesFocus(true);
    edit->viewport()->setAutoFillBackground(false);
    QPalette clear = edit->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(clear);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return edit;
}

// The hairline over the title's bottom edge: half a point of the wash.
class TitleRule : public QWidget {
public:
    explicit TitleRule(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Theme::wash().resolved());
    }
};

} // namespace

CardDetailInspector::CardDetailInspector(BoardStore& store, const Card& card, std::function<void()> onClose,
                                         QWidget* parent)
    : QWidget(parent), m_store(store), m_ownScheduler(std::make_unique<TimerScheduler>()) {
    m_scheduler = m_ownScheduler.get();
    m_model = new CardInspectorModel(store, card, *m_ownScheduler, std::move(onClose), this);
    build();
}

CardDetailInspector::CardDetailInspector(BoardStore& store, const Card& card, std::function<void()> onClose,
                                         EditorScheduler& scheduler, QWidget* parent)
    : QWidget(parent), m_store(store), m_scheduler(&scheduler) {
    m_model = new CardInspectorModel(store, card, scheduler, std::move(onClose), this);
    build();
}

CardDetailInspector::~CardDetailInspector() {
    // Going away writes what is still waiting, while the scheduler lives.
    m_model->saveNow();
    // The scheduler may go before the feed, a child widget.
    m_activity->stopRefreshing();
    delete m_model;
    m_model = nullptr;
}

void CardDetailInspector::setHarnessSetupFactory(HarnessSetupFactory factory) {
    m_header->setHarnessSetupFactory(std::move(factory));
}

void CardDetailInspector::setCommandFinder(std::function<std::optional<QString>(const QString&)> find) {
    m_header->setCommandFinder(std::move(find));
}

void CardDetailInspector::build() {
    // Closed or its card deleted, the inspector hands the keyboard back to
    // the board: to the card's tile, or to the tile that took its place.
    // A confirmation answered after the inspector went (its card deleted
    // elsewhere meanwhile) finds it gone and moves no focus.
    m_model->setFocusReturn(
        [self = QPointer<CardDetailInspector>(this)](const QString& cardId, const QString& columnId) {
            if (self)
                focusTileLater(self->window(), cardId, columnId);
        });
    setObjectName(QStringLiteral("cardInspector"));
    setAccessibleName(QStringLiteral("Card inspector"));
    AccessibleRole::set(this, QAccessible::Pane);
    // It holds the keys when a field lets them go (Escape still closes it),
    // but draws no focus: Tab goes to its controls, not to it.
    setFocusPolicy(Qt::ClickFocus);
    setMinimumWidth(kWidth);
    m_shadow = ShadowUnderlay::attach(this, Theme::shadowInspector(), &CardDetailInspector::shape);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new CardInspectorHeader(m_store, *m_model, this);
    connect(m_header, &CardInspectorHeader::harnessSetupRequested, this,
            &CardDetailInspector::harnessSetupRequested);
    layout->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setAccessibleName(QStringLiteral("Card inspector"));
    AccessibleRole::set(m_scroll, QAccessible::Pane);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the body's controls are the stops
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(m_scroll);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 12, 24, 24);
    stack->setSpacing(24);

    // The card deleted elsewhere while it was typed into (shown until the
    // inspector goes).
    m_goneNotice = new QLabel(content);
    m_goneNotice->setTextFormat(Qt::PlainText);
    m_goneNotice->setWordWrap(true);
    m_goneNotice->setFont(Fonts::system(13));
    colorLabel(m_goneNotice, Theme::warning());
    m_goneNotice->hide();
    stack->addWidget(m_goneNotice);

    // Title.
    m_title = growingEditor(24, QFont::Bold, QStringLiteral("Untitled task"), content);
    m_title->setAccessibleName(QStringLiteral("Card title"));
    QPalette selection = m_title->palette();
    selection.setColor(QPalette::Highlight, Theme::accentLime().resolved());
    selection.setColor(QPalette::HighlightedText, Theme::onAccent().resolved());
    m_title->setPalette(selection);
    m_title->installEventFilter(this);
    m_titleRule = new TitleRule(m_title);
    m_titleRule->hide();
    m_titleNotice = new OutsideChangeNotice(QStringLiteral("title"), m_title, content);
    stack->addLayout(fieldWithNotice(m_title, m_titleNotice));

    // Linked files.
    m_files = new LinkedFilesSection(m_store, m_model->card().id, content);
    connect(m_files, &LinkedFilesSection::attachRequested, this, &CardDetailInspector::openFilePicker);
    stack->addWidget(m_files);

    // Description.
    m_description = growingEditor(14, QFont::Normal, QString::fromUtf8(kDescriptionPlaceholder), content);
    m_description->setAccessibleName(QStringLiteral("Card description"));
    ThemeBinding::paletteRole(m_description, QPalette::PlaceholderText, Theme::textSecondary());
    m_description->setTabChangesFocus(false);
    m_description->installEventFilter(this);
    m_descriptionNotice = new OutsideChangeNotice(QStringLiteral("description"), m_description, content);
    stack->addLayout(fieldWithNotice(m_description, m_descriptionNotice));

    // Context.
    m_contextBlock = new QWidget(content);
    m_contextBlock->setAccessibleName(QStringLiteral("Card context"));
    auto* contextLayout = new QVBoxLayout(m_contextBlock);
    contextLayout->setContentsMargins(0, 0, 0, 0);
    contextLayout->setSpacing(8);
    contextLayout->addWidget(
        inspectorHeading(QStringLiteral("Context"), Theme::textTertiary(), m_contextBlock));
    auto* contextBox = new RoundedBox(0.5, m_contextBlock);
    auto* contextBoxLayout = new QVBoxLayout(contextBox);
    contextBoxLayout->setContentsMargins(12, 12, 12, 12);
    m_contextText = new QLabel(contextBox);
    m_contextText->setTextFormat(Qt::PlainText);
    m_contextText->setWordWrap(true);
    // A word longer than the box is cut at its edge rather than widening
    // the inspector (a label breaks lines only between words).
    QSizePolicy contextPolicy = m_contextText->sizePolicy();
    contextPolicy.setHorizontalPolicy(QSizePolicy::Ignored);
    m_contextText->setSizePolicy(contextPolicy);
    m_contextText->setMinimumWidth(1);
    m_contextText->setFont(Fonts::system(14));
    m_contextText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    colorLabel(m_contextText, Theme::textSecondary());
    contextBoxLayout->addWidget(m_contextText);
    contextLayout->addWidget(contextBox);
    stack->addWidget(m_contextBlock);

    // Activity.
    m_activity = new ActivityFeedView(*m_scheduler, content);
    stack->addWidget(m_activity);
    stack->addStretch();
    m_scroll->setWidget(content);
    // The scroll area turns its widget's own fill on; the body shows the
    // inspector's surface behind it, as the header does.
    content->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    connect(m_title, &QTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_model->setTitle(m_title->toPlainText());
        fitTextHeights();
    });
    connect(m_description, &QTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_model->setDescription(m_description->toPlainText());
        fitTextHeights();
    });

    using Field = CardInspectorModel::TextField;
    connect(m_model, &CardInspectorModel::outsideChangesChanged, this, &CardDetailInspector::refreshNotices);
    connect(m_model, &CardInspectorModel::removedElsewhereChanged, this, [this] {
        const std::optional<QString>& copy = m_model->keptCopyPath();
        m_goneNotice->setText(QStringLiteral("This card was deleted elsewhere. What you type here is kept in ") +
                              (copy ? *copy : QStringLiteral("a note in your notes folder")) + u'.');
        m_goneNotice->setVisible(m_model->isRemovedElsewhere());
    });
    connect(m_titleNotice, &OutsideChangeNotice::showTheirs, this, [this] { showTheirs(Field::title); });
    connect(m_titleNotice, &OutsideChangeNotice::keepMine, this, [this] { keepMine(Field::title); });
    connect(m_descriptionNotice, &OutsideChangeNotice::showTheirs, this,
            [this] { showTheirs(Field::description); });
    connect(m_descriptionNotice, &OutsideChangeNotice::keepMine, this,
            [this] { keepMine(Field::description); });

    // Ctrl+D acts on the card whatever has focus in the window (a tile
    // just clicked, the inspector, a text field). Ctrl+Backspace deletes a
    // word in a text; elsewhere inside the inspector it asks to delete the
    // card (keyPressEvent), and from the rest of the window only on the
    // board: on the files screen it is the files' Move to Trash.
    auto* due = new QShortcut(dueDateKey(), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(due, &QShortcut::activated, m_model, &CardInspectorModel::requestDueDatePicker);
    auto* remove =
        new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(remove, &QShortcut::activated, m_model, &CardInspectorModel::requestDelete);
    const auto followSection = [this, remove] { remove->setEnabled(m_store.activeSection() != AppSection::files); };
    connect(&m_store, &BoardStore::activeSectionChanged, remove, followSection);
    followSection();

    connect(m_model, &CardInspectorModel::copiesChanged, this, &CardDetailInspector::refreshFromModel);
    connect(m_model, &CardInspectorModel::blurRequested, this, [this] {
        if (!textFieldHasFocus())
            return;
        // The keys go on to the control after the field, ringed, where a
        // second Escape closes the inspector; the panel itself shows nothing.
        const QList<QWidget*> controls = ScreenTabOrder::apply(this);
        const qsizetype at = controls.indexOf(m_title->hasFocus() ? m_title : m_description);
        for (qsizetype i = 1; i <= controls.size(); ++i) {
            QWidget* control = controls.at((at + i) % controls.size());
            if (control != m_title && control != m_description) {
                control->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        setFocus(Qt::OtherFocusReason);
    });
    connect(m_model, &CardInspectorModel::titleSubmitted, this, [this] {
        // The panel itself takes the keys: words typed after Return go
        // nowhere (with a sign), and no button after the title is pressed.
        if (m_title->hasFocus())
            setFocus(Qt::OtherFocusReason);
    });
    connect(m_model, &CardInspectorModel::titleFocusRequested, this,
            [this] { m_title->setFocus(Qt::OtherFocusReason); });
    connect(m_model, &CardInspectorModel::dueDatePickerRequested, m_header->dueDateButton(),
            &DueDateButton::openPicker);
    connect(&m_store, &BoardStore::cardsByColumnChanged, this, &CardDetailInspector::boardChanged);
    connect(&m_store, &BoardStore::linkedFilesByCardChanged, this, &CardDetailInspector::refreshFiles);
    connect(&m_store, &BoardStore::hasAnyFilesChanged, this, &CardDetailInspector::refreshFiles);
    connect(&m_store, &BoardStore::selectedCardActivityCacheChanged, this,
            &CardDetailInspector::refreshActivity);

    refreshFromModel();
    refreshFiles();
    refreshActivity();
}

QVBoxLayout* CardDetailInspector::fieldWithNotice(QTextEdit* field, OutsideChangeNotice* notice) {
    auto* pair = new QVBoxLayout;
    pair->setSpacing(4);
    pair->addWidget(field);
    pair->addWidget(notice);
    notice->hide();
    return pair;
}

void CardDetailInspector::replaceText(QTextEdit* field, const QString& text) {
    if (field->toPlainText() == text)
        return;
    if (!field->hasFocus()) {
        field->setPlainText(text);
        return;
    }
    // Never under the caret: one undoable edit, the caret where it was.
    const int caret = field->textCursor().position();
    QTextCursor all(field->document());
    all.select(QTextCursor::Document);
    all.insertText(text);
    QTextCursor placed = field->textCursor();
    placed.setPosition(std::min(caret, int(field->document()->characterCount()) - 1));
    field->setTextCursor(placed);
}

void CardDetailInspector::refreshNotices() {
    using Field = CardInspectorModel::TextField;
    m_titleNotice->setVisible(m_model->outsideChange(Field::title).has_value());
    m_descriptionNotice->setVisible(m_model->outsideChange(Field::description).has_value());
}

void CardDetailInspector::showTheirs(CardInspectorModel::TextField field) {
    const std::optional<QString> theirs = m_model->outsideChange(field);
    if (!theirs)
        return;
    QTextEdit* edit = field == CardInspectorModel::TextField::title ? m_title : m_description;
    const bool fromNotice = noticeOf(field)->isAncestorOf(QApplication::focusWidget());
    m_model->settleOutsideChange(field);
    // Typed in like the user's own edit, so Undo brings their text back.
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    all.insertText(*theirs);
    returnFocus(field, fromNotice);
}

void CardDetailInspector::keepMine(CardInspectorModel::TextField field) {
    const bool fromNotice = noticeOf(field)->isAncestorOf(QApplication::focusWidget());
    m_model->keepMine(field);
    returnFocus(field, fromNotice);
}

OutsideChangeNotice* CardDetailInspector::noticeOf(CardInspectorModel::TextField field) const {
    return field == CardInspectorModel::TextField::title ? m_titleNotice : m_descriptionNotice;
}

void CardDetailInspector::returnFocus(CardInspectorModel::TextField field, bool fromNotice) {
    // A click leaves the focus in the field (the notice forwards it there);
    // a key on the notice's button, which now hides, hands it to the field
    // the choice was about rather than to whatever comes next.
    if (fromNotice)
        (field == CardInspectorModel::TextField::title ? m_title : m_description)
            ->setFocus(Qt::OtherFocusReason);
}

void CardDetailInspector::refreshFromModel() {
    m_loading = true;
    replaceText(m_title, m_model->title());
    replaceText(m_description, m_model->description());
    m_loading = false;
    refreshNotices();
    m_contextText->setText(m_model->context());
    m_contextBlock->setVisible(!m_model->context().isEmpty());
    m_header->dueDateButton()->setDueDate(m_model->dueDate());
    m_header->refresh();
    m_header->refreshTagRow();
    fitTextHeights();
}

void CardDetailInspector::refreshFiles() {
    m_files->refresh();
}

QWidget* CardDetailInspector::activitySection() const {
    return m_activity;
}

QStringList CardDetailInspector::activitySentences() const {
    return m_activity->sentences();
}

void CardDetailInspector::refreshActivity() {
    const QList<CardEvent> events = m_model->activity();
    const bool shown = CardInspectorModel::showsActivity(events);
    m_activity->setVisible(shown);
    if (shown)
        m_activity->setEvents(events);
}

void CardDetailInspector::openFilePicker() {
    emit filePickerRequested();
    if (m_filePicker)
        return;
    // Over the whole window, as a sheet.
    m_filePicker = FilePickerSheet::present(m_store, m_model->card().id, window());
}

void CardDetailInspector::boardChanged() {
    // The card as the store publishes it: its reload drops a read that a
    // change made here overtook, so the snapshot never shows an older value,
    // and the GUI thread does not wait on the database.
    if (const auto shown = m_store.findCard(m_model->card().id))
        m_model->setCard(shown->card);
}

void CardDetailInspector::fitTextHeights() {
    for (QTextEdit* edit : {m_title, m_description}) {
        const int width = std::max(100, edit->viewport()->width());
        edit->document()->setTextWidth(width);
        const int text = int(std::ceil(edit->document()->size().height()));
        const int minimum = edit == m_description ? 80 : 0;
        edit->setFixedHeight(std::max(minimum, text + 2 * edit->frameWidth()));
    }
}

bool CardDetailInspector::textFieldHasFocus() const {
    return m_title->hasFocus() || m_description->hasFocus();
}

QPainterPath CardDetailInspector::shape(const QRectF& rect) {
    // Leading corners rounded; the trailing ones run past the edge, square.
    QPainterPath clip;
    clip.addRect(rect);
    return ContinuousShape::roundedRect(rect.adjusted(0, 0, 28, 0), 14).intersected(clip);
}

void CardDetailInspector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(QRectF(rect())), Theme::surface().resolved());
}

} // namespace vantle
