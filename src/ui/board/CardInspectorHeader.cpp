/*
 * Builds the top of the card inspector and keeps it in step with the card, its tags and its agent
 * session. Tag edits go to the store, are read back from the database into the model, and then
 * rebuild the chip row, which is fitted to the present width. The run button's look depends on
 * whether the command is found and whether the card's session is running, so changes to either
 * lead to refreshRunButton(). A click on it opens the run panel, or the set-up sheet while the
 * command is missing.
 */
#include "CardInspectorHeader.h"

#include "BoardIconButton.h"
#include "CardInspectorHeaderRules.h"
#include "DueDateButton.h"
#include "TagPickerPopover.h"

#include "agents/AgentSessionRegistry.h"
#include "agents/HarnessDefinition.h"
#include "agents/HarnessDetector.h"
#include "model/DatabaseManager.h"
#include "store/BoardStore.h"
#include "ui/agents/ACPRunPanel.h"
#include "ui/agents/ComposerDrafts.h"
#include "ui/agents/HarnessSetupSheet.h"
#include "ui/components/CloseButton.h"
#include "ui/components/Fonts.h"
#include "ui/components/LabelColor.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/Popover.h"
#include "ui/components/PropertyButton.h"
#include "ui/components/Sheet.h"
#include "ui/components/Symbols.h"
#include "ui/components/TagChip.h"
#include "ui/components/Theme.h"
#include "ui/components/ThemeBinding.h"
#include "vault/FolderManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vantle {

namespace {

// The meeting line under a lime wash, led by the waveform symbol.
class SourceLine : public QLabel {
public:
    static constexpr int kSymbolSize = 8;
    static constexpr int kSpacing = 5;
    static constexpr int kPadding = 16;

    explicit SourceLine(QWidget* parent) : QLabel(parent) {
        symbol = new QLabel(this);
        symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
        const int box = int(std::ceil(Symbols::boxSize(kSymbolSize)));
        symbol->setFixedSize(box, box);
        // The left margin keeps the text clear of the symbol, which is a child placed by hand:
        // with a box of 10 the text starts at 16 + 10 + 5 = 31.
        setContentsMargins(kPadding + box + kSpacing, 4, kPadding, 4);
    }

    void setColor(const ThemeColor& color) {
        colorLabel(this, color);
        ThemeBinding::symbol(symbol, QStringLiteral("waveform"), kSymbolSize, QFont::Normal, color);
    }

    QLabel* symbol = nullptr;
    std::function<void()> onTap;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // No layout holds the symbol, so it is centred again at each new height.
        symbol->move(kPadding, (height() - symbol->height()) / 2);
    }
    void paintEvent(QPaintEvent* event) override {
        // The temporary painter ends with this statement, before QLabel opens its own on the same
        // widget; the wash has to come first to lie under the text.
        QPainter(this).fillRect(rect(), Theme::accentWash().resolved());
        QLabel::paintEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // An empty onTap makes the line inert, which is how refresh() turns clicks off when there
        // is no file.
        if (onTap && event->button() == Qt::LeftButton)
            onTap();
    }
};

} // namespace

CardInspectorHeader::CardInspectorHeader(BoardStore& store, CardInspectorModel& model, QWidget* parent)
    : QWidget(parent), m_store(store), m_model(model) {
    // Asks for the current detector at each lookup instead of holding on to one.
    m_find = [](const QString& name) { return HarnessDetector::current().find(name); };
    m_harnessSetupFactory = [this](std::function<void()> onClose) -> QWidget* {
        return new HarnessSetupSheet(HarnessDefinition::claudeCode(), std::move(onClose), m_store, this);
    };

    QWidget* header = this;
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* source = new SourceLine(header);
    source->setTextFormat(Qt::PlainText);
    source->setFont(Fonts::system(11, QFont::Medium));
    m_sourceSymbol = source->symbol;
    // The file is looked up at the click, not when the handler is made. refresh() later replaces
    // this handler according to whether there is a file.
    source->onTap = [this] {
        if (const auto file = m_store.granolaSourceFile(m_model.card().id))
            m_store.setPendingFileToOpen(file->id);
    };
    m_sourceLine = source;
    layout->addWidget(m_sourceLine);

    auto* controls = new QWidget(header);
    m_controls = controls;
    // The controls' row, and below it the tags' own line for a row without
    // room for the chips at their whole names. Both in the one widget: the
    // tag row moves between them without changing parent, so its open
    // picker and the keys in it stay.
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    column->addLayout(row);
    m_row = row;
    m_line = new QHBoxLayout;
    m_line->setContentsMargins(0, 0, 0, 0);
    m_line->setSpacing(8);
    // The stretch keeps the tags at the left of their own line; placeTagRow() inserts them before
    // it.
    m_line->addStretch(1);
    column->addLayout(m_line);
    m_dueDate = new DueDateButton(
        [this](const std::optional<QString>& date) {
            m_model.pickDueDate(date);
            // The button takes its date back from the model, so it shows what the model holds
            // after the pick.
            m_dueDate->setDueDate(m_model.dueDate());
        },
        controls);
    row->addWidget(m_dueDate);
    m_tagRow = buildTagRow();
    // The tags sit directly after the due date and before the stretch, the place placeTagRow()
    // puts them back to.
    row->addWidget(m_tagRow);
    row->addStretch(1);

    m_runButton = new BoardIconButton(QStringLiteral("play.fill"), 12, QFont::Medium, Theme::textSecondary(),
                                      QSize(26, 26), controls);
    m_runButton->setAccessibleName(QStringLiteral("Run with Claude"));
    m_runButton->setFocusPolicy(Qt::TabFocus);
    connect(m_runButton, &QAbstractButton::clicked, this, &CardInspectorHeader::runClicked);
    row->addWidget(m_runButton);

    m_moreButton = new BoardIconButton(QStringLiteral("ellipsis"), 12, QFont::Medium, Theme::textSecondary(),
                                       QSize(26, 26), controls, ButtonStyle::menuHoverWash());
    m_moreButton->setAccessibleName(QStringLiteral("More actions"));
    m_moreButton->setFocusPolicy(Qt::TabFocus);
    m_moreButton->setAccessibleDescription(QStringLiteral("Opens card actions menu."));
    auto* menu = new QMenu(m_moreButton);
    QAction* deleteCard = menu->addAction(QStringLiteral("Delete card"));
    // The icon is a pixmap with its colour already painted in, so it is drawn by a function that
    // can be run again for another theme.
    ThemeBinding::follow(m_moreButton, QStringLiteral("menu icons"), [this, deleteCard] {
        deleteCard->setIcon(QIcon(Symbols::pixmap(QStringLiteral("trash"), 12, QFont::Normal,
                                                  Theme::danger().resolved(), devicePixelRatioF())));
    });
    connect(deleteCard, &QAction::triggered, &m_model, &CardInspectorModel::requestDelete);
    m_moreButton->setMenu(menu);
    row->addWidget(m_moreButton);

    m_closeButton = new CloseButton(controls);
    connect(m_closeButton, &QAbstractButton::clicked, &m_model, &CardInspectorModel::close);
    row->addWidget(m_closeButton);
    layout->addWidget(controls);

    connect(&m_store, &BoardStore::granolaSourceFileByCardChanged, this, &CardInspectorHeader::refresh);
    AgentSessionRegistry& sessions = AgentSessionRegistry::shared();
    // The registry serves many cards; a controller made for another one is of no interest here.
    connect(&sessions, &AgentSessionRegistry::controllerMade, this, [this](const QString& cardId) {
        if (cardId == m_model.card().id)
            watchSession();
    });
    // The card's controller may have been replaced, so the connection is checked before the button
    // is redrawn.
    connect(&sessions, &AgentSessionRegistry::revisionChanged, this, [this] {
        watchSession();
        refreshRunButton();
    });
    // Picks up a session that was already there before this header was made.
    watchSession();
}

// Moves the phase connection to the card's present controller, which may be none. It can be called
// at any time: an unchanged controller returns early, so its signal is not connected twice.
void CardInspectorHeader::watchSession() {
    ACPSessionController* session = AgentSessionRegistry::shared().existingController(m_model.card().id);
    if (session == m_session)
        return;
    // Drops just the connections from the old controller to this header; other listeners keep
    // theirs.
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session)
        connect(m_session, &ACPSessionController::phaseChanged, this, &CardInspectorHeader::refreshRunButton);
}

// The run panel and the set-up sheet are shown in windows of their own, so they are taken down
// with the header. For the set-up content that means its window, not just the content.
CardInspectorHeader::~CardInspectorHeader() {
    if (m_runPanel)
        m_runPanel->deleteLater();
    if (m_harnessSetup)
        m_harnessSetup->window()->deleteLater();
}

void CardInspectorHeader::setCommandFinder(std::function<std::optional<QString>(const QString&)> find) {
    m_find = std::move(find);
    // Readiness is judged with the finder, so the button's look may change at once.
    refreshRunButton();
}

// Makes the row that holds the chips and, last in it, the tag button. The chips are put in by
// refreshTagRow(), and the button's words by showChips().
QWidget* CardInspectorHeader::buildTagRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* label = new QWidget;
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(4);
    m_tagButtonIcon = new QLabel(label);
    ThemeBinding::symbol(m_tagButtonIcon, QStringLiteral("plus"), 12, QFont::DemiBold,
                         Theme::textSecondary());
    m_tagButtonText = new QLabel(label);
    m_tagButtonText->setTextFormat(Qt::PlainText);
    m_tagButtonText->setFont(Theme::label13Medium());
    colorLabel(m_tagButtonText, Theme::textSecondary());
    labelRow->addWidget(m_tagButtonIcon);
    labelRow->addWidget(m_tagButtonText);
    m_tagButton = new PropertyButton(
        label,
        [this]() -> QWidget* {
            // The card as stored decides the check marks.
            QSet<QString> selected;
            // A failed read leaves the set empty: the picker still opens, with nothing checked.
            try {
                if (const auto card = m_store.db().fetchCard(m_model.card().id)) {
                    for (const Tag& tag : card->tags)
                        selected.insert(tag.id);
                }
            } catch (const std::exception&) {
            }
            TagPickerModel::Host host;
            const QString cardId = m_model.card().id;
            // The merge question keeps onChange in the store, where it can
            // outlive this header (the card deleted meanwhile).
            const QPointer<CardInspectorHeader> self(this);
            // Holds the store and the card's id, not this header, so the toggle does not depend on
            // the header still being there.
            host.onToggleTag = [store = &m_store, cardId](const Tag& tag) {
                store->toggleTag(cardId, tag.id);
            };
            host.onChange = [self] {
                if (self)
                    self->refreshTagsFromDatabase();
            };
            host.onDismiss = [self] {
                if (self)
                    self->m_showManage.setValue(false);
            };
            // Each card's search is its own: another card's picker starts empty.
            host.queryDraftKey = QStringLiteral("tagSearch:card:") + cardId;
            m_tagPicker = new TagPickerPopover(m_store, selected, host);
            return m_tagPicker;
        },
        row);
    // The button and the picker share this flag: onDismiss closes the picker by setting it to
    // false.
    m_tagButton->setPresentationBinding(&m_showManage);
    layout->addWidget(m_tagButton);
    return row;
}

// Brings the meeting line and the run button up to date with the card. Tags are not touched here;
// refreshTagRow() does those.
void CardInspectorHeader::refresh() {
    const Card& card = m_model.card();
    const auto line = CardInspectorHeaderRules::sourceLine(card);
    m_sourceLine->setVisible(line.has_value());
    if (line) {
        const bool hasFile = m_store.granolaSourceFile(card.id).has_value();
        // The cast holds because the constructor makes m_sourceLine as a SourceLine and nothing
        // here replaces it.
        auto* source = static_cast<SourceLine*>(m_sourceLine);
        source->setText(*line);
        source->setColor(hasFile ? Theme::textPrimary() : Theme::textSecondary());
        source->setToolTip(hasFile ? QStringLiteral("Open transcript file")
                                   : QStringLiteral("Transcript file not available"));
        source->setCursor(hasFile ? Qt::PointingHandCursor : Qt::ArrowCursor);
        source->setEnabled(true);
        // Asks the store again at the click, since the file may have changed or gone since this
        // refresh.
        source->onTap = hasFile ? std::function<void()>([this] {
            if (const auto file = m_store.granolaSourceFile(m_model.card().id))
                m_store.setPendingFileToOpen(file->id);
        })
                                : std::function<void()>();
    }
    refreshRunButton();
}

int CardInspectorHeader::controlRowWidth() const {
    // What the row needs as its layout will place it: its margins, one gap
    // between shown items (none beside the stretch, which is empty) and
    // each item's size as it is now, after a change of the chips shown or
    // of the button's words. The row's cached sizes of its items lag behind
    // such a change, so each is asked afresh.
    m_tagRow->layout()->invalidate();
    const QLayout* row = m_row;
    const QMargins margins = m_controls->layout()->contentsMargins();
    int width = margins.left() + margins.right();
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        // A hidden widget counts as empty too, so it adds neither width nor a gap.
        if (item->isEmpty())
            continue;
        QWidget* widget = item->widget();
        width += widget == m_tagRow ? m_tagRow->layout()->sizeHint().width()
                 : widget           ? widget->sizeHint().width()
                                    : item->sizeHint().width();
        ++shown;
    }
    // With a due date of 90, a tag row of 200 and three buttons of 26, the sum is 32 + 90 + 200 +
    // 78 = 400; four gaps of 8 make 432, which fits in 440. The max() keeps a row with nothing
    // shown from subtracting a gap.
    return width + std::max(0, shown - 1) * row->spacing();
}

// The width the tags need on their own line: the same side margins and the tag row alone, measured
// afresh because names and visibility change between calls.
int CardInspectorHeader::tagLineWidth() const {
    m_tagRow->layout()->invalidate();
    const QMargins margins = m_controls->layout()->contentsMargins();
    return margins.left() + margins.right() + m_tagRow->layout()->sizeHint().width();
}

// Moves the tag row between the controls' row and its own line, and does nothing when it is
// already in the right one.
void CardInspectorHeader::placeTagRow(bool inControls) {
    const bool there = m_row->indexOf(m_tagRow) >= 0;
    if (inControls != there) {
        // Taken out of both layouts without asking which holds it; removing a widget from a layout
        // that lacks it has no effect.
        m_row->removeWidget(m_tagRow);
        m_line->removeWidget(m_tagRow);
        if (inControls)
            m_row->insertWidget(m_row->indexOf(m_dueDate) + 1, m_tagRow);
        else
            m_line->insertWidget(0, m_tagRow);
        // Tab goes through the header as it reads: the tags after the
        // controls' row when they have a line of their own.
        QWidget::setTabOrder(inControls ? static_cast<QWidget*>(m_dueDate) : m_closeButton, m_tagRow);
    }
}

bool CardInspectorHeader::tagsOnOwnLine() const {
    return m_line->indexOf(m_tagRow) >= 0;
}

void CardInspectorHeader::fitControlRow() {
    // Each chip keeps its whole name (up to the name length): the due date,
    // both chips and the tag button stay in the row where it has the room;
    // else the tags take a line of their own below it, where the chips
    // shorten their names before "Add tag" is lost, and only where even
    // their shortest names lack the room does a chip go to "+N".
    for (TagChip* chip : std::as_const(m_chips))
        chip->setMaxNameLength(CardInspectorHeaderRules::kTagNameLength);
    // Starts from full names and all chips, because an earlier run at a smaller width may have
    // shortened or hidden some.
    int shown = int(m_chips.size());
    showChips(shown);
    placeTagRow(true);
    // Before the header has a width there is nothing to fit to, so the tags stay in the row;
    // showEvent() and resizeEvent() run the fitting again.
    if (width() <= 0 || controlRowWidth() <= width())
        return;
    placeTagRow(false);
    const auto fits = [this] { return tagLineWidth() <= width(); };
    // Shortening is tried before hiding. With two chips: shorten both; if the line is still too
    // wide, hide the second and shorten the first; if that fails, hide it as well. The count falls
    // each round, so the loop ends at zero chips at the latest, even if the button alone is too
    // wide.
    while (true) {
        TagChip::shortenToFit(m_chips.mid(0, shown), CardInspectorHeaderRules::kTagNameLength, fits);
        if (shown == 0 || fits())
            break;
        // Hiding a chip also changes the button's words, and with them the width measured in the
        // next round.
        showChips(--shown);
    }
}

// Shows the first `shown` chips and gives the tag button its matching words. Hidden chips stay in
// m_chips, so a wider header can show them again without making new ones.
void CardInspectorHeader::showChips(int shown) {
    m_shownChips = shown;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setVisible(i < shown);
    const QList<Tag>& tags = m_model.tags();
    // Counted from the card's whole tag list, not the chips made, so tags beyond the chip limit
    // are included even when no chip is hidden.
    const int hidden = CardInspectorHeaderRules::hiddenTagCount(tags, shown);
    if (hidden > 0) {
        m_tagButtonIcon->hide();
        m_tagButtonText->setText(QStringLiteral("+") + QString::number(hidden));
        m_tagButton->setAccessibilityText(QStringLiteral("All tags"));
        m_tagButton->setAccessibleDescription(QString());
        m_tagButton->setToolTip(plainToolTip(CardInspectorHeaderRules::allTagsTooltip(tags)));
    } else {
        m_tagButtonIcon->show();
        m_tagButtonText->setText(QStringLiteral("Add tag"));
        m_tagButton->setAccessibilityText(QStringLiteral("Add tag"));
        m_tagButton->setAccessibleDescription(QStringLiteral("Edit tags"));
        m_tagButton->setToolTip(QString());
    }
    // Comes after the icon and the words are set, since both change the label's size.
    m_tagButton->labelChanged();
}

QString CardInspectorHeader::tagButtonText() const {
    return m_tagButtonText->text();
}

// Matches the chips to the model's first few tags, then fits them to the width. When tags A and B
// become B and C, the chip of B is kept, A's is removed, C gets a new one, and the order becomes
// B, C, tag button.
void CardInspectorHeader::refreshTagRow() {
    const QList<Tag>& tags = m_model.tags();
    auto* layout = static_cast<QHBoxLayout*>(m_tagRow->layout());
    const QList<Tag> shown = tags.mid(0, CardInspectorHeaderRules::kVisibleTags);
    // Chips stay with their tag; only new tags get new chips.
    QList<TagChip*> chips;
    for (const Tag& tag : shown) {
        TagChip* chip = nullptr;
        for (TagChip* existing : std::as_const(m_chips)) {
            if (existing->tag().id == tag.id)
                chip = existing;
        }
        if (!chip) {
            // Copied for the handler, which outlives this loop and the list that `tag` refers
            // into.
            const QString tagId = tag.id;
            chip = new TagChip(
                tag, TagChip::Size::compact, [this, tagId] { removeTag(tagId); },
                CardInspectorHeaderRules::kTagNameLength, m_tagRow);
        } else {
            // The id is the same, but the tag's other details may have changed.
            chip->setTag(tag);
        }
        chips << chip;
    }
    for (TagChip* chip : std::as_const(m_chips)) {
        if (!chips.contains(chip)) {
            layout->removeWidget(chip);
            chip->hide();
            // Deleted later, not now: the chip may be the one whose remove button led here through
            // removeTag(), with its handler still running.
            chip->deleteLater();
        }
    }
    for (int i = 0; i < chips.size(); ++i) {
        // Taking each chip out and putting it back at its index sets the order and leaves the tag
        // button behind the last chip.
        layout->removeWidget(chips.at(i));
        layout->insertWidget(i, chips.at(i));
    }
    m_chips = chips;
    fitControlRow();
}

void CardInspectorHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Size changes made while hidden do not reach the layouts.
    m_tagButton->updateGeometry();
    refreshTagRow();
}

void CardInspectorHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // What fits depends on the width, so chips that were shortened, hidden or moved to their own
    // line are tried again.
    refreshTagRow();
}

void CardInspectorHeader::removeTag(const QString& tagId) {
    // A chip can outlive its tag on the card (an agent took it off): taking
    // it off again must not put it back.
    try {
        // The store offers a toggle here, not a removal, so the stored card is checked first; a
        // card no longer there counts as not carrying the tag.
        const auto card = m_store.db().fetchCard(m_model.card().id);
        const bool carries = card && std::any_of(card->tags.begin(), card->tags.end(),
                                                 [&](const Tag& t) { return t.id == tagId; });
        if (carries)
            m_store.toggleTag(m_model.card().id, tagId);
    } catch (const std::exception&) {
    }
    // Runs even when nothing was toggled, so a chip whose tag was already gone disappears.
    refreshTagsFromDatabase();
}

// Reads the card's tags back and passes them to the model, the chips and an open picker. If the
// read fails or the card is gone, they stay as they were.
void CardInspectorHeader::refreshTagsFromDatabase() {
    std::optional<Card> card;
    try {
        card = m_store.db().fetchCard(m_model.card().id);
    } catch (const std::exception&) {
        return;
    }
    if (!card)
        return;
    // The model comes first, because refreshTagRow() takes its tags from there.
    m_model.setTags(card->tags);
    refreshTagRow();
    if (m_tagPicker) {
        QSet<QString> ids;
        for (const Tag& tag : card->tags)
            ids.insert(tag.id);
        // Keeps an open picker's check marks in step when a tag was removed by its chip.
        m_tagPicker->setSelectedTagIds(ids);
    }
}

void CardInspectorHeader::refreshRunButton() {
    const bool ready = CardInspectorHeaderRules::claudeCodeReady(m_find);
    const bool running = AgentSessionRegistry::shared().isRunning(m_model.card().id);
    const auto look = CardInspectorHeaderRules::runButton(ready, running);
    using Tone = CardInspectorHeaderRules::RunButton::Tone;
    m_runButton->setSymbol(look.symbol);
    m_runButton->setColor(look.tone == Tone::accent      ? Theme::accentText()
                          : look.tone == Tone::secondary ? Theme::textSecondary()
                                                         : Theme::textTertiary());
    m_runButton->setAccessibleDescription(look.hint);
    m_runButton->setToolTip(look.tooltip);
}

void CardInspectorHeader::runClicked() {
    if (CardInspectorHeaderRules::claudeCodeReady(m_find)) {
        openRunPanel();
        return;
    }
    // Sent even when no sheet follows, because there is no factory or one is already up.
    emit harnessSetupRequested();
    if (!m_harnessSetupFactory || m_harnessSetup)
        return;
    QPointer<CardInspectorHeader> self(this);
    // The close callback is needed to make the content, before the sheet exists, so both share a
    // holder that is filled in afterwards. It holds a weak pointer, so closing after the sheet has
    // gone does nothing.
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
        // Cleared first, so a later click can open the set-up again.
        self->m_harnessSetup = nullptr;
        // Installed meanwhile: the run panel follows a moment later.
        if (CardInspectorHeaderRules::claudeCodeReady(self->m_find)) {
            QTimer::singleShot(400, self, [self] {
                if (self)
                    self->openRunPanel();
            });
        }
        // Redrawn whether or not the command was found, as the lookup may now give another answer.
        self->refreshRunButton();
    });
}

void CardInspectorHeader::openRunPanel() {
    // One panel per header: a further click brings the open one to the front.
    if (m_runPanel) {
        m_runPanel->raise();
        m_runPanel->activateWindow();
        return;
    }
    // The folder paths are copied as they are at opening; a folder added later is not in this
    // panel's list.
    QStringList folders;
    for (const auto& folder : m_store.folderManager().folders())
        folders << folder.path;
    // A sheet of the main window, closed by its own button, Escape or the
    // window manager. Its runs take the local server as it is when they start.
    auto* panel = new ACPRunPanel(m_model.card(), AgentSessionRegistry::shared(), folders, std::nullopt);
    panel->keepDraftIn(ComposerDrafts::shared());
    panel->followServer(m_store.localServer());
    Sheet* sheet = Sheet::present(panel, window(), m_model.card().title);
    connect(panel, &ACPRunPanel::closeRequested, sheet, &Sheet::finish);
    // With this header as the receiver, the connection ends if the header is destroyed before the
    // sheet.
    connect(sheet, &QObject::destroyed, this, [this] { refreshRunButton(); });
    // Keeps the sheet, not the panel inside it, so raising it and the destructor's deletion act on
    // the whole window.
    m_runPanel = sheet;
    refreshRunButton();
}

} // namespace vantle
