#include "CardDetailInspector.h"

#include "ActivityFeedText.h"
#include "BoardIconButton.h"
#include "CardInspectorHeaderRules.h"
#include "DueDateButton.h"
#include "LinkedFileRow.h"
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
#include "ui/components/Sheet.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/TagChip.h"
#include "ui/components/Theme.h"
#include "ui/editor/FilePickerSheet.h"
#include "ui/editor/core/EditorScheduler.h"
#include "vault/FolderManager.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace vantle {

namespace {

QLabel* heading(const QString& text, const ThemeColor& color, QWidget* parent) {
    auto* label = new QLabel(text.toUpper(), parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = Fonts::system(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    colorLabel(label, color);
    return label;
}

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
    edit->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return edit;
}

// A rounded card with a fill and an inner stroke, as the empty state and
// the context block have.
class RoundedBox : public QWidget {
public:
    RoundedBox(qreal strokeWidth, QWidget* parent) : QWidget(parent), m_strokeWidth(strokeWidth) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(m_strokeWidth / 2, m_strokeWidth / 2, -m_strokeWidth / 2,
                                                   -m_strokeWidth / 2);
        const QPainterPath shape = ContinuousShape::roundedRect(box, 10);
        painter.fillPath(shape, Theme::subtleSurface().resolved());
        painter.strokePath(shape, QPen(Theme::wash().resolved(), m_strokeWidth));
    }

private:
    qreal m_strokeWidth;
};

// The meeting line under a lime wash.
class SourceLine : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter(this).fillRect(rect(), Theme::accentWash().resolved());
        QLabel::paintEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (onTap && event->button() == Qt::LeftButton)
            onTap();
    }
};

} // namespace

CardDetailInspector::CardDetailInspector(BoardStore& store, const Card& card, std::function<void()> onClose,
                                         QWidget* parent)
    : QWidget(parent), m_store(store), m_ownScheduler(std::make_unique<TimerScheduler>()) {
    m_model = new CardInspectorModel(store, card, *m_ownScheduler, std::move(onClose), this);
    build();
}

CardDetailInspector::CardDetailInspector(BoardStore& store, const Card& card, std::function<void()> onClose,
                                         EditorScheduler& scheduler, QWidget* parent)
    : QWidget(parent), m_store(store) {
    m_model = new CardInspectorModel(store, card, scheduler, std::move(onClose), this);
    build();
}

CardDetailInspector::~CardDetailInspector() {
    // Going away writes what is still waiting, while the scheduler lives.
    m_model->saveNow();
    delete m_model;
    m_model = nullptr;
    if (m_runPanel)
        m_runPanel->deleteLater();
    if (m_harnessSetup)
        m_harnessSetup->window()->deleteLater();
}

void CardDetailInspector::setCommandFinder(std::function<std::optional<QString>(const QString&)> find) {
    m_find = std::move(find);
    refreshRunButton();
}

void CardDetailInspector::build() {
    setObjectName(QStringLiteral("cardInspector"));
    setAccessibleName(QStringLiteral("Card inspector"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(kWidth);
    m_find = [](const QString& name) { return HarnessDetector::current().find(name); };
    m_harnessSetupFactory = [this](std::function<void()> onClose) -> QWidget* {
        return new HarnessSetupSheet(HarnessDefinition::claudeCode(), std::move(onClose), m_store, this);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 12, 24, 24);
    stack->setSpacing(24);

    // Title.
    m_title = growingEditor(24, QFont::Bold, QStringLiteral("Untitled task"), content);
    m_title->setAccessibleName(QStringLiteral("Card title"));
    QPalette selection = m_title->palette();
    selection.setColor(QPalette::Highlight, Theme::accentLime().resolved());
    selection.setColor(QPalette::HighlightedText, Theme::onAccent().resolved());
    m_title->setPalette(selection);
    m_title->installEventFilter(this);
    stack->addWidget(m_title);

    // Linked files.
    m_filesSection = new QWidget(content);
    auto* files = new QVBoxLayout(m_filesSection);
    files->setContentsMargins(0, 0, 0, 0);
    files->setSpacing(8);
    m_filesEmpty = new RoundedBox(1, m_filesSection);
    auto* empty = new QVBoxLayout(m_filesEmpty);
    empty->setContentsMargins(12, 12, 12, 12);
    empty->setSpacing(8);
    auto* emptyText = new QLabel(QStringLiteral("No files linked yet. Keep reference docs in Files so Claude can read "
                                                "them when working on this card."),
                                 m_filesEmpty);
    emptyText->setTextFormat(Qt::PlainText);
    emptyText->setWordWrap(true);
    emptyText->setFont(Fonts::system(13));
    colorLabel(emptyText, Theme::textSecondary());
    m_filesEmptyButton = new StyledButton(ButtonStyle::primary(ThemedButtonSize::compact), QString(), m_filesEmpty);
    m_filesEmptyButton->setFont(Fonts::system(13, QFont::DemiBold));
    connect(m_filesEmptyButton, &QAbstractButton::clicked, this, [this] {
        if (m_store.hasAnyFiles())
            openFilePicker();
        else
            m_store.setPendingSection(AppSection::files);
    });
    empty->addWidget(emptyText);
    empty->addWidget(m_filesEmptyButton, 0, Qt::AlignLeft);
    files->addWidget(m_filesEmpty);
    m_filesHeader = new QWidget(m_filesSection);
    auto* filesHeader = new QHBoxLayout(m_filesHeader);
    filesHeader->setContentsMargins(0, 0, 0, 0);
    filesHeader->setSpacing(4);
    m_filesHeading = heading(QString(), Theme::textTertiary(), m_filesHeader);
    m_attach = new StyledButton(ButtonStyle::interactivePlain(), QStringLiteral("Attach"), m_filesHeader);
    m_attach->setSymbol(QStringLiteral("paperclip"));
    m_attach->setFont(Fonts::system(13, QFont::Medium));
    connect(m_attach, &QAbstractButton::clicked, this, &CardDetailInspector::openFilePicker);
    filesHeader->addWidget(m_filesHeading);
    filesHeader->addStretch();
    filesHeader->addWidget(m_attach);
    files->addWidget(m_filesHeader);
    m_filesList = new QVBoxLayout;
    m_filesList->setSpacing(8);
    files->addLayout(m_filesList);
    stack->addWidget(m_filesSection);

    // Description.
    m_description = growingEditor(14, QFont::Normal, QStringLiteral("Add a description…"), content);
    m_description->setAccessibleName(QStringLiteral("Card description"));
    m_description->setTabChangesFocus(false);
    m_description->installEventFilter(this);
    stack->addWidget(m_description);

    // Context.
    m_contextBlock = new QWidget(content);
    m_contextBlock->setAccessibleName(QStringLiteral("Card context"));
    auto* contextLayout = new QVBoxLayout(m_contextBlock);
    contextLayout->setContentsMargins(0, 0, 0, 0);
    contextLayout->setSpacing(8);
    contextLayout->addWidget(heading(QStringLiteral("Context"), Theme::textTertiary(), m_contextBlock));
    auto* contextBox = new RoundedBox(0.5, m_contextBlock);
    auto* contextBoxLayout = new QVBoxLayout(contextBox);
    contextBoxLayout->setContentsMargins(12, 12, 12, 12);
    m_contextText = new QLabel(contextBox);
    m_contextText->setTextFormat(Qt::PlainText);
    m_contextText->setWordWrap(true);
    m_contextText->setFont(Fonts::system(14));
    m_contextText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    colorLabel(m_contextText, Theme::textSecondary());
    contextBoxLayout->addWidget(m_contextText);
    contextLayout->addWidget(contextBox);
    stack->addWidget(m_contextBlock);

    // Activity.
    m_activity = new QWidget(content);
    auto* activity = new QVBoxLayout(m_activity);
    activity->setContentsMargins(0, 16, 0, 0);
    activity->setSpacing(8);
    activity->addWidget(heading(QStringLiteral("Activity"), Theme::textSecondary(), m_activity));
    m_activityList = new QVBoxLayout;
    m_activityList->setSpacing(8);
    activity->addLayout(m_activityList);
    stack->addWidget(m_activity);
    stack->addStretch();
    m_scroll->setWidget(content);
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

    // Ctrl+D works wherever focus is inside the inspector.
    auto* due = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(due, &QShortcut::activated, m_model, &CardInspectorModel::requestDueDatePicker);

    connect(m_model, &CardInspectorModel::copiesChanged, this, &CardDetailInspector::refreshFromModel);
    connect(m_model, &CardInspectorModel::blurRequested, this, [this] {
        if (textFieldHasFocus())
            setFocus(Qt::OtherFocusReason);
    });
    connect(m_model, &CardInspectorModel::titleFocusRequested, this,
            [this] { m_title->setFocus(Qt::OtherFocusReason); });
    connect(m_model, &CardInspectorModel::dueDatePickerRequested, m_dueDate, &DueDateButton::openPicker);
    connect(&m_store, &BoardStore::cardsByColumnChanged, this, &CardDetailInspector::boardChanged);
    connect(&m_store, &BoardStore::linkedFilesByCardChanged, this, &CardDetailInspector::refreshFiles);
    connect(&m_store, &BoardStore::hasAnyFilesChanged, this, &CardDetailInspector::refreshFiles);
    connect(&m_store, &BoardStore::selectedCardActivityCacheChanged, this, &CardDetailInspector::refreshActivity);
    connect(&m_store, &BoardStore::granolaSourceFileByCardChanged, this, &CardDetailInspector::refreshHeader);

    refreshFromModel();
    refreshFiles();
    refreshActivity();
}

QWidget* CardDetailInspector::buildHeader() {
    auto* header = new QWidget(this);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* source = new SourceLine(header);
    source->setTextFormat(Qt::PlainText);
    source->setFont(Fonts::system(11, QFont::Medium));
    source->setContentsMargins(16, 4, 16, 4);
    source->onTap = [this] {
        if (const auto file = m_store.granolaSourceFile(m_model->card().id))
            m_store.setPendingFileToOpen(file->id);
    };
    m_sourceLine = source;
    layout->addWidget(m_sourceLine);

    auto* controls = new QWidget(header);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(16, 12, 16, 8);
    row->setSpacing(8);
    m_dueDate = new DueDateButton(
        [this](const std::optional<QString>& date) {
            m_model->pickDueDate(date);
            m_dueDate->setDueDate(m_model->dueDate());
        },
        controls);
    row->addWidget(m_dueDate);
    m_tagRow = buildTagRow();
    row->addWidget(m_tagRow);
    row->addStretch(1);

    m_runButton = new BoardIconButton(QStringLiteral("play.fill"), 12, QFont::Medium, Theme::textSecondary(),
                                      QSize(26, 26), controls);
    m_runButton->setAccessibleName(QStringLiteral("Run with Claude"));
    connect(m_runButton, &QAbstractButton::clicked, this, &CardDetailInspector::runClicked);
    row->addWidget(m_runButton);

    m_moreButton = new BoardIconButton(QStringLiteral("ellipsis"), 12, QFont::Medium, Theme::textSecondary(),
                                       QSize(26, 26), controls, ButtonStyle::menuHoverWash());
    m_moreButton->setAccessibleName(QStringLiteral("More actions"));
    m_moreButton->setAccessibleDescription(QStringLiteral("Opens card actions menu."));
    auto* menu = new QMenu(m_moreButton);
    QAction* deleteCard = menu->addAction(QStringLiteral("Delete card"));
    deleteCard->setIcon(QIcon(Symbols::pixmap(QStringLiteral("trash"), 12, QFont::Normal,
                                              Theme::danger().resolved(), devicePixelRatioF())));
    connect(deleteCard, &QAction::triggered, m_model, &CardInspectorModel::requestDelete);
    m_moreButton->setMenu(menu);
    row->addWidget(m_moreButton);

    m_closeButton = new CloseButton(controls);
    connect(m_closeButton, &QAbstractButton::clicked, m_model, &CardInspectorModel::close);
    row->addWidget(m_closeButton);
    layout->addWidget(controls);
    return header;
}

QWidget* CardDetailInspector::buildTagRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* label = new QWidget;
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(4);
    m_tagButtonIcon = new QLabel(label);
    m_tagButtonIcon->setPixmap(Symbols::pixmap(QStringLiteral("plus"), 12, QFont::DemiBold,
                                               Theme::textSecondary().resolved(), devicePixelRatioF()));
    m_tagButtonText = new QLabel(label);
    m_tagButtonText->setTextFormat(Qt::PlainText);
    m_tagButtonText->setFont(Theme::label13Medium());
    colorLabel(m_tagButtonText, Theme::textSecondary());
    labelRow->addWidget(m_tagButtonIcon);
    labelRow->addWidget(m_tagButtonText);
    m_tagButton = new PropertyButton(label, [this]() -> QWidget* {
        // The card as stored decides the check marks.
        QSet<QString> selected;
        try {
            if (const auto card = m_store.db().fetchCard(m_model->card().id)) {
                for (const Tag& tag : card->tags)
                    selected.insert(tag.id);
            }
        } catch (const std::exception&) {
        }
        TagPickerModel::Host host;
        const QString cardId = m_model->card().id;
        host.onToggleTag = [this, cardId](const Tag& tag) { m_store.toggleTag(cardId, tag.id); };
        host.onChange = [this] { refreshTagsFromDatabase(); };
        host.onDismiss = [this] { m_showManage.setValue(false); };
        m_tagPicker = new TagPickerPopover(m_store, selected, host);
        return m_tagPicker;
    }, row);
    m_tagButton->setPresentationBinding(&m_showManage);
    layout->addWidget(m_tagButton);
    return row;
}

void CardDetailInspector::refreshFromModel() {
    m_loading = true;
    if (m_title->toPlainText() != m_model->title())
        m_title->setPlainText(m_model->title());
    if (m_description->toPlainText() != m_model->description())
        m_description->setPlainText(m_model->description());
    m_loading = false;
    m_contextText->setText(m_model->context());
    m_contextBlock->setVisible(!m_model->context().isEmpty());
    m_dueDate->setDueDate(m_model->dueDate());
    refreshHeader();
    refreshTagRow();
    fitTextHeights();
}

void CardDetailInspector::refreshHeader() {
    const Card& card = m_model->card();
    const auto line = CardInspectorHeaderRules::sourceLine(card);
    m_sourceLine->setVisible(line.has_value());
    if (line) {
        const bool hasFile = m_store.granolaSourceFile(card.id).has_value();
        auto* source = static_cast<SourceLine*>(m_sourceLine);
        source->setText(*line);
        colorLabel(source, hasFile ? Theme::textPrimary() : Theme::textSecondary());
        source->setToolTip(hasFile ? QStringLiteral("Open transcript file")
                                   : QStringLiteral("Transcript file not available"));
        source->setCursor(hasFile ? Qt::PointingHandCursor : Qt::ArrowCursor);
        source->setEnabled(true);
        source->onTap = hasFile ? std::function<void()>([this] {
            if (const auto file = m_store.granolaSourceFile(m_model->card().id))
                m_store.setPendingFileToOpen(file->id);
        })
                                : std::function<void()>();
    }
    refreshRunButton();
}

int CardDetailInspector::visibleTagCount(const QList<TagChip*>& candidates) const {
    // The row keeps the due date and the buttons whole: chips that do not
    // fit beside them are counted in "+N" instead of being cut.
    const int count = int(candidates.size());
    if (width() <= 0)
        return count;
    const int fixed = 32 + m_dueDate->sizeHint().width() + m_runButton->sizeHint().width() +
                      m_moreButton->sizeHint().width() + m_closeButton->sizeHint().width() + 5 * 8;
    const int available = width() - fixed;
    const QFontMetrics metrics(Theme::label13Medium());
    for (int shown = count; shown > 0; --shown) {
        const int hidden = int(m_model->tags().size()) - shown;
        const int button = hidden > 0 ? metrics.horizontalAdvance(QStringLiteral("+") + QString::number(hidden)) + 16
                                      : metrics.horizontalAdvance(QStringLiteral("Add tag")) + 16 + 15 + 4;
        int needed = button;
        for (int i = 0; i < shown; ++i)
            needed += candidates.at(i)->sizeHint().width() + 8;
        if (needed <= available)
            return shown;
    }
    return 0;
}

void CardDetailInspector::refreshTagRow() {
    const QList<Tag>& tags = m_model->tags();
    auto* layout = static_cast<QHBoxLayout*>(m_tagRow->layout());
    const QList<Tag> candidates = tags.mid(0, CardInspectorHeaderRules::kVisibleTags);
    // Chips stay with their tag; only new tags get new chips.
    QList<TagChip*> chips;
    for (const Tag& tag : candidates) {
        TagChip* chip = nullptr;
        for (TagChip* existing : m_chips + m_hiddenChips) {
            if (existing->tag().id == tag.id)
                chip = existing;
        }
        if (!chip) {
            const QString tagId = tag.id;
            chip = new TagChip(tag, TagChip::Size::compact, [this, tagId] { removeTag(tagId); },
                               CardInspectorHeaderRules::kTagNameLength, m_tagRow);
        } else {
            chip->setTag(tag);
        }
        chips << chip;
    }
    for (TagChip* chip : m_chips + m_hiddenChips) {
        if (!chips.contains(chip)) {
            layout->removeWidget(chip);
            chip->hide();
            chip->deleteLater();
        }
    }
    const int shown = visibleTagCount(chips);
    for (int i = 0; i < chips.size(); ++i) {
        layout->removeWidget(chips.at(i));
        layout->insertWidget(i, chips.at(i));
        chips.at(i)->setVisible(i < shown);
    }
    m_chips = chips.mid(0, shown);
    m_hiddenChips = chips.mid(shown);

    const int hidden = int(tags.size()) - shown;
    if (hidden > 0) {
        m_tagButtonIcon->hide();
        m_tagButtonText->setText(QStringLiteral("+") + QString::number(hidden));
        m_tagButton->setAccessibilityText(QStringLiteral("All tags"));
        m_tagButton->setToolTip(CardInspectorHeaderRules::allTagsTooltip(tags));
    } else {
        m_tagButtonIcon->show();
        m_tagButtonText->setText(QStringLiteral("Add tag"));
        m_tagButton->setAccessibilityText(QStringLiteral("Add tag"));
        m_tagButton->setAccessibleDescription(QStringLiteral("Edit tags"));
        m_tagButton->setToolTip(QString());
    }
    // The pill sizes itself from its label, which it does not lay out
    // through a layout of its own: tell it the label changed.
    for (QWidget* w = m_tagButtonText->parentWidget(); w && w != m_tagButton; w = w->parentWidget()) {
        if (w->layout())
            w->layout()->invalidate();
    }
    m_tagButton->updateGeometry();
}

void CardDetailInspector::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Size changes made while hidden do not reach the layouts.
    m_tagButton->updateGeometry();
    refreshTagRow();
}

void CardDetailInspector::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshTagRow();
}

void CardDetailInspector::removeTag(const QString& tagId) {
    // A chip can outlive its tag on the card (an agent took it off): taking
    // it off again must not put it back.
    try {
        const auto card = m_store.db().fetchCard(m_model->card().id);
        const bool carries =
            card && std::any_of(card->tags.begin(), card->tags.end(), [&](const Tag& t) { return t.id == tagId; });
        if (carries)
            m_store.toggleTag(m_model->card().id, tagId);
    } catch (const std::exception&) {
    }
    refreshTagsFromDatabase();
}

void CardDetailInspector::refreshTagsFromDatabase() {
    std::optional<Card> card;
    try {
        card = m_store.db().fetchCard(m_model->card().id);
    } catch (const std::exception&) {
        return;
    }
    if (!card)
        return;
    m_model->setTags(card->tags);
    refreshTagRow();
    if (m_tagPicker) {
        QSet<QString> ids;
        for (const Tag& tag : card->tags)
            ids.insert(tag.id);
        m_tagPicker->setSelectedTagIds(ids);
    }
}

void CardDetailInspector::refreshFiles() {
    const QString cardId = m_model->card().id;
    const QList<FileEntry> files = m_store.linkedFilesByCard().value(cardId);
    m_filesEmpty->setVisible(files.isEmpty());
    m_filesHeader->setVisible(!files.isEmpty());
    const bool anyFiles = m_store.hasAnyFiles();
    m_filesEmptyButton->setText(anyFiles ? QStringLiteral("Attach a file") : QStringLiteral("Open Files"));
    m_filesEmptyButton->setSymbol(anyFiles ? QStringLiteral("paperclip") : QStringLiteral("folder"));
    m_filesHeading->setText(QStringLiteral("Linked files · %1").arg(files.size()).toUpper());

    syncKeyedRows(
        m_filesList, m_fileRows, files, [](const FileEntry& file) { return file.id; },
        [&](const FileEntry& file) { return new LinkedFileRow(m_store, file, cardId, {}, m_filesSection); },
        [](LinkedFileRow* row, const FileEntry& file) { row->setFile(file); });
}

QList<QLabel*> CardDetailInspector::activitySentences() const {
    QList<QLabel*> labels;
    for (int i = 0; i < m_activityList->count(); ++i) {
        if (QWidget* row = m_activityList->itemAt(i)->widget()) {
            if (auto* label = row->findChild<QLabel*>(QStringLiteral("sentence")))
                labels << label;
        }
    }
    return labels;
}

void CardDetailInspector::refreshActivity() {
    const QList<CardEvent> events = m_model->activity();
    const bool shown = CardInspectorModel::showsActivity(events);
    m_activity->setVisible(shown);
    if (!shown)
        return;
    const double now = Clock::now();
    auto fill = [&](QWidget* row, const CardEvent& event) {
        row->findChild<QLabel*>(QStringLiteral("icon"))
            ->setPixmap(Symbols::pixmap(ActivityFeedText::symbol(event.kind), 10, QFont::Normal,
                                        Theme::textSecondary().resolved(), devicePixelRatioF()));
        row->findChild<QLabel*>(QStringLiteral("sentence"))->setText(ActivityFeedText::sentence(event));
        row->findChild<QLabel*>(QStringLiteral("time"))->setText(ActivityFeedText::relativeTime(event.createdAt, now));
    };
    syncKeyedRows(
        m_activityList, m_activityRows, events, [](const CardEvent& event) { return event.id; },
        [&](const CardEvent& event) {
            auto* row = new QWidget(m_activity);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            auto* icon = new QLabel(row);
            icon->setObjectName(QStringLiteral("icon"));
            icon->setFixedWidth(14);
            icon->setAlignment(Qt::AlignCenter);
            auto* sentence = new QLabel(row);
            sentence->setObjectName(QStringLiteral("sentence"));
            sentence->setTextFormat(Qt::PlainText);
            sentence->setWordWrap(true);
            sentence->setFont(Fonts::system(13));
            colorLabel(sentence, Theme::textSecondary());
            auto* time = new QLabel(row);
            time->setObjectName(QStringLiteral("time"));
            time->setTextFormat(Qt::PlainText);
            time->setFont(Fonts::system(11));
            colorLabel(time, Theme::textSecondary());
            layout->addWidget(icon, 0, Qt::AlignTop);
            layout->addWidget(sentence, 1);
            layout->addSpacing(8);
            layout->addWidget(time, 0, Qt::AlignTop);
            fill(row, event);
            return row;
        },
        fill);
}

void CardDetailInspector::refreshRunButton() {
    const bool ready = CardInspectorHeaderRules::claudeCodeReady(m_find);
    const bool running = AgentSessionRegistry::shared().isRunning(m_model->card().id);
    const auto look = CardInspectorHeaderRules::runButton(ready, running);
    using Tone = CardInspectorHeaderRules::RunButton::Tone;
    m_runButton->setSymbol(look.symbol);
    m_runButton->setColor(look.tone == Tone::accent      ? Theme::accentText()
                          : look.tone == Tone::secondary ? Theme::textSecondary()
                                                         : Theme::textTertiary());
    m_runButton->setAccessibleDescription(look.hint);
    m_runButton->setToolTip(look.tooltip);
}

void CardDetailInspector::runClicked() {
    if (CardInspectorHeaderRules::claudeCodeReady(m_find)) {
        openRunPanel();
        return;
    }
    emit harnessSetupRequested();
    if (!m_harnessSetupFactory || m_harnessSetup)
        return;
    QPointer<CardDetailInspector> self(this);
    auto sheet = std::make_shared<QPointer<Sheet>>();
    QWidget* content = m_harnessSetupFactory([sheet] {
        if (*sheet)
            (*sheet)->finish();
    });
    if (!content)
        return;
    // Every way the sheet closes, its own close button and the window
    // manager's included, frees the run button again.
    *sheet = Sheet::present(content, window());
    m_harnessSetup = content;
    connect(*sheet, &Sheet::closed, this, [self] {
        if (!self)
            return;
        self->m_harnessSetup = nullptr;
        // Installed meanwhile: the run panel follows a moment later.
        if (CardInspectorHeaderRules::claudeCodeReady(self->m_find)) {
            QTimer::singleShot(400, self, [self] {
                if (self)
                    self->openRunPanel();
            });
        }
        self->refreshRunButton();
    });
}

void CardDetailInspector::openRunPanel() {
    if (m_runPanel) {
        m_runPanel->raise();
        m_runPanel->activateWindow();
        return;
    }
    QStringList folders;
    for (const auto& folder : m_store.folderManager().folders())
        folders << folder.path;
    std::optional<QJsonObject> server;
    if (LocalMCPServer* mcp = m_store.mcpServer())
        server = localMCPServerEntry(mcp->actualPort(), mcp->authToken());
    // A sheet of the main window, closed by its own button, Escape or the
    // window manager.
    auto* panel = new ACPRunPanel(m_model->card(), AgentSessionRegistry::shared(), folders, server);
    panel->resize(ACPRunPanel::kWidth, ACPRunPanel::kHeight);
    Sheet* sheet = Sheet::present(panel, window(), m_model->card().title);
    sheet->resize(ACPRunPanel::kWidth, ACPRunPanel::kHeight);
    connect(panel, &ACPRunPanel::closeRequested, sheet, &Sheet::finish);
    connect(sheet, &QObject::destroyed, this, [this] { refreshRunButton(); });
    m_runPanel = sheet;
    refreshRunButton();
}

void CardDetailInspector::openFilePicker() {
    emit filePickerRequested();
    if (m_filePicker)
        return;
    // Over the whole window, as a sheet.
    m_filePicker = FilePickerSheet::present(m_store, m_model->card().id, window());
}

void CardDetailInspector::boardChanged() {
    if (!m_store.findCard(m_model->card().id))
        return;
    // The card as stored: a reload that read the board before the last
    // write would briefly show older values.
    try {
        if (const auto stored = m_store.db().fetchCard(m_model->card().id))
            m_model->setCard(*stored);
    } catch (const std::exception&) {
    }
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

bool CardDetailInspector::textFieldHasFocus() const { return m_title->hasFocus() || m_description->hasFocus(); }

bool CardDetailInspector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_title && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            m_model->submitTitle();
            return true;
        }
    }
    if ((watched == m_title || watched == m_description) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            m_model->handleKey(Qt::Key_Escape, true);
            return true;
        }
    }
    if (watched == m_title && event->type() == QEvent::FocusIn) {
        // The caret goes to the end once the field has settled.
        QTimer::singleShot(0, m_title, [title = m_title] { title->moveCursor(QTextCursor::End); });
    }
    if (watched == m_description && event->type() == QEvent::FocusOut)
        m_model->descriptionFocusLost();
    if ((watched == m_title || watched == m_description) && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [self = QPointer<CardDetailInspector>(this)] {
            if (self)
                self->fitTextHeights();
        });
    return QWidget::eventFilter(watched, event);
}

void CardDetailInspector::keyPressEvent(QKeyEvent* event) {
    const bool textFocused = textFieldHasFocus();
    if (event->key() == Qt::Key_Backspace && (event->modifiers() & Qt::ControlModifier)) {
        if (!textFocused) {
            m_model->requestDelete();
            return;
        }
    } else if (m_model->handleKey(event->key(), textFocused) == CardInspectorModel::KeyResult::handled) {
        return;
    }
    QWidget::keyPressEvent(event);
}

void CardDetailInspector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leading corners rounded; the trailing ones run past the edge, square.
    painter.setClipRect(rect());
    painter.fillPath(ContinuousShape::roundedRect(QRectF(rect()).adjusted(0, 0, 28, 0), 14),
                     Theme::surface().resolved());
}

} // namespace vantle
