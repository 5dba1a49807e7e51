/*
 * Builds the tool rows, the folded manual section and, on first use, the modal with a tool's
 * set-up details. The choices live in m_state; refreshRows() pushes the tools' present status into
 * the rows, and refreshManual() pushes the selected tool and its command into the picker and the
 * command block. Opening details stores the harness in m_state before the binding turns true,
 * because the modal's content is made from that state. Dismissal turns the binding false, which
 * clears the harness and checks the rows again.
 */
#include "ClaudeCodeSetupView.h"

#include "HarnessPresentation.h"
#include "HarnessSetupGlowContent.h"
#include "RoundedPanel.h"
#include "SetupBlocks.h"
#include "ServerProblemLine.h"
#include "SetupCommands.h"
#include "StatusBadge.h"
#include "SymbolView.h"
#include "ThemedLabel.h"

#include "mcp/LocalMCPServer.h"
#include "store/BoardStore.h"
#include "store/MCPServerKeeper.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/BlurModalModifier.h"
#include "ui/components/BoolBinding.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace vantle {

// One tool: symbol, name over status line, badge, and "Set up" unless ready.
class HarnessToolRow : public QWidget {
public:
    // Leaves the status line and badge blank; the row is complete only after setStatus(), which
    // the screen's constructor reaches through refreshRows().
    HarnessToolRow(const HarnessDefinition& harness, QWidget* parent) : QWidget(parent), m_harness(harness) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* symbol = new SymbolView(harnessSymbol(harness), 18, QFont::Medium, Theme::textPrimary(), this);
        // One width for all symbols, so the names line up from row to row though the glyphs differ
        // in width.
        symbol->setFixedWidth(24);
        row->addWidget(symbol, 0, Qt::AlignVCenter);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(
            new ThemedLabel(harness.label, Fonts::system(14, QFont::DemiBold), Theme::textPrimary(), this));
        m_status = new ThemedLabel(QString(), Fonts::system(13), Theme::textSecondary(), this);
        m_status->setWordWrap(true);
        column->addWidget(m_status);
        row->addLayout(column, 1);
        m_badge = new StatusBadge(this);
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
        m_setUp = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Set up"), this);
        // The button reads "Set up" in each row, so the tool's label is added for screen readers
        // to tell the buttons apart.
        m_setUp->setAccessibleDescription(harness.label);
        row->addWidget(m_setUp, 0, Qt::AlignVCenter);
    }

    // Words and colours come from the shared presentation of the status, while the button's
    // visibility follows offersSetUp(). Safe to repeat: each call replaces what the last one set.
    void setStatus(const HarnessStatus& status) {
        const HarnessPresentation look = HarnessPresentation::of(status);
        m_status->setFullText(look.rowStatusLine);
        m_badge->setBadge(look.badgeWord, look.rowBadgeFill, look.rowBadgeText);
        m_setUp->setVisible(ClaudeCodeSetupState::offersSetUp(status));
    }

    const HarnessDefinition& harness() const { return m_harness; }
    QAbstractButton* setUpButton() const { return m_setUp; }
    QString badgeWord() const { return m_badge->word(); }
    QString statusLine() const { return m_status->fullText(); }

private:
    HarnessDefinition m_harness;
    ThemedLabel* m_status;
    StatusBadge* m_badge;
    QAbstractButton* m_setUp;
};

// One segment of the tool picker: the tool's label on the surface colour
// while selected, on nothing otherwise. A change of selection fades the fill
// and the label's colour over 0.15 s (instant when motion is reduced).
class PickerSegment : public InteractiveButton {
public:
    // The check state drives m_selection, the animation writes m_selected, and painting reads
    // m_selected alone. The check itself flips at once, while its look follows over the fade.
    PickerSegment(const QString& text, QWidget* parent)
        : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_text(text) {
        setFont(Fonts::system(13, QFont::DemiBold));
        setAccessibleName(text);
        AccessibleRole::set(this, QAccessible::RadioButton);
        setCheckable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(&m_selection, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_selected = value.toReal();
            update();
        });
        connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
            // A fade still under way is stopped first, so it cannot overwrite the value set below.
            m_selection.stop();
            // Not yet on screen: nothing to fade from.
            if (!isVisible()) {
                m_selected = checked ? 1 : 0;
                return update();
            }
            Animation::easeInOut(0.15).motionAdapted().applyTo(m_selection);
            // Starts from the value now on screen, not from 0 or 1: a fade reversed at 0.4 goes on
            // from 0.4 without a jump.
            m_selection.setStartValue(m_selected);
            m_selection.setEndValue(checked ? 1.0 : 0.0);
            m_selection.start();
        });
    }

protected:
    QSize contentSizeHint() const override {
        // The text is drawn centred, so the added 24 and 8 come out as 12 on each side and 4 above
        // and below.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text) + 24, metrics.height() + 8};
    }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        // Held to 0 to 1, since the value serves both as an opacity and as a blend factor.
        const qreal selected = std::clamp<qreal>(m_selected, 0, 1);
        if (selected > 0) {
            painter.save();
            // Multiplied into the painter's opacity, so one already in force still counts. The
            // save and restore around it keep the fade from the label, which is drawn afterwards.
            painter.setOpacity(painter.opacity() * selected);
            painter.fillPath(ContinuousShape::roundedRect(rect, 6), Theme::surface().resolved());
            painter.restore();
        }
        painter.setFont(font());
        // Uses the same fraction as the fill, so text and background change in step.
        painter.setPen(mix(Theme::textSecondary().resolved(), Theme::textPrimary().resolved(), selected));
        painter.drawText(rect, Qt::AlignCenter, m_text);
    }

private:
    // Blends each channel in a straight line, alpha included: from 0.2 to 0.6 at t = 0.5 gives
    // 0.4. It does not clamp t; the caller has done so.
    static QColor mix(const QColor& from, const QColor& to, qreal t) {
        return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                                from.greenF() + (to.greenF() - from.greenF()) * t,
                                from.blueF() + (to.blueF() - from.blueF()) * t,
                                from.alphaF() + (to.alphaF() - from.alphaF()) * t);
    }

    QString m_text;
    // 0 is unselected, 1 selected, and values between occur during a fade.
    qreal m_selected = 0;
    QVariantAnimation m_selection;
};

namespace {

// "Manual setup (advanced)" with a chevron that points down while unfolded.
class DisclosureButton : public InteractiveButton {
public:
    DisclosureButton(const QString& text, QWidget* parent)
        : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_text(text) {
        setFont(Fonts::system(13, QFont::DemiBold));
        setAccessibleName(text);
        // Pressed by a reader as by a click, which is what folds it.
        AccessibleRole::set(this, QAccessible::CheckBox);
        setCheckable(true);
    }

protected:
    QSize contentSizeHint() const override {
        const QFontMetrics metrics(font());
        // Chevron, gap and text side by side; the gap of 6 has to match the offset in
        // paintContent(), or the label would not fit the hinted width.
        return {int(Symbols::boxSize(11)) + 6 + metrics.horizontalAdvance(m_text), metrics.height()};
    }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        const QColor color = Theme::textSecondary().resolved();
        const qreal side = Symbols::boxSize(11);
        const QRectF chevron(rect.left(), rect.center().y() - side / 2, side, side);
        // Follows the check state, which setShowAdvanced() keeps equal to the visibility of the
        // manual card.
        Symbols::paint(painter, chevron, isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                       11, QFont::DemiBold, color);
        painter.setFont(font());
        painter.setPen(color);
        painter.drawText(rect.adjusted(side + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

// A 1 pt hairline in the wash colour.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::washStrong().resolved()); }
};

} // namespace

ClaudeCodeSetupView::ClaudeCodeSetupView(BoardStore& store, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_store(&store), m_onBack(std::move(onBack)), m_copiedText(new BoolBinding(false, this)),
      m_detailsPresented(new BoolBinding(false, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addLayout(setupHeader(
        QStringLiteral("AI tools"),
        QStringLiteral("vantle connects to the AI tools on this computer automatically \u2014 sessions from the "
                       "board, the terminal connector, and the /vantle command are all managed for you."),
        this));
    // Why the board's local server is not running, while it is not.
    m_serverProblem = new ServerProblemLine(&store.localServer(), this);
    column->addWidget(m_serverProblem);
    // A change of the server can change the command. While the section is folded this is skipped,
    // because unfolding reads the command again.
    connect(&store.localServer(), &MCPServerKeeper::changed, this, [this] {
        if (m_state.showAdvanced())
            refreshManual();
    });

    // The tools card.
    QVBoxLayout* tools = nullptr;
    RoundedPanel* toolsCard = setupCard(0, &tools, this);
    const QList<HarnessDefinition> harnesses = ClaudeCodeSetupState::harnesses();
    for (qsizetype i = 0; i < harnesses.size(); ++i) {
        // Separators go between rows and not before the first: two tools give one hairline with
        // spacing of 8 on either side.
        if (i > 0) {
            tools->addSpacing(8);
            tools->addWidget(new Hairline(toolsCard));
            tools->addSpacing(8);
        }
        auto* row = new HarnessToolRow(harnesses[i], toolsCard);
        // Keyed by the harness id, which the lookups at the end also use, so ids have to be
        // distinct for each row to be found and refreshed.
        m_rows.insert(harnesses[i].id, row);
        tools->addWidget(row);
        // The handler keeps its own copy of the harness, as the local list ends with the
        // constructor.
        connect(row->setUpButton(), &QAbstractButton::clicked, this,
                [this, harness = harnesses[i]] { openDetails(harness); });
    }
    column->addWidget(toolsCard);

    // The manual section, folded at first.
    auto* manual = new QWidget(this);
    auto* manualColumn = new QVBoxLayout(manual);
    manualColumn->setContentsMargins(4, 0, 4, 0);
    manualColumn->setSpacing(12);
    m_disclosure = new DisclosureButton(QStringLiteral("Manual setup (advanced)"), manual);
    manualColumn->addWidget(m_disclosure, 0, Qt::AlignLeft);
    QVBoxLayout* manualContent = nullptr;
    auto* manualCard = setupCard(12, &manualContent, manual);
    m_manualCard = manualCard;
    auto* explanation = new ThemedLabel(
        QStringLiteral("For remote machines, or Codex's own terminal config (the one piece vantle doesn't manage). "
                       "Claude Code on this computer needs none of this."),
        Fonts::system(13), Theme::textSecondary(), manualCard);
    explanation->setWordWrap(true);
    manualContent->addWidget(explanation);
    auto* picker = new RoundedPanel(Theme::subtleSurface(), 10, manualCard);
    AccessibleRole::set(picker, QAccessible::Grouping);
    picker->setAccessibleName(QStringLiteral("Tool"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(4, 4, 4, 4);
    segments->setSpacing(4);
    for (AISetupTool tool : aiSetupTool::allCases()) {
        auto* segment = new PickerSegment(aiSetupTool::label(tool), picker);
        segment->setObjectName(QStringLiteral("segment-") + aiSetupTool::rawValue(tool));
        m_segments.insert(tool, segment);
        segments->addWidget(segment, 1);
        // Connected to clicked and not to toggled: setChecked() in refreshManual() emits only
        // toggled, so a refresh does not come back here as a selection.
        connect(segment, &QAbstractButton::clicked, this, [this, tool] { selectTool(tool); });
    }
    manualContent->addWidget(picker);
    // Empty until refreshManual() supplies a command; the block and the message below it take
    // turns.
    m_command = new CopyableCommandBlock(QString(), m_copiedText, manualCard);
    manualContent->addWidget(m_command);
    m_serverMessage = new ThemedLabel(QStringLiteral("Server not running \u2014 restart vantle."), Fonts::system(13),
                                      Theme::textSecondary(), manualCard);
    manualContent->addWidget(m_serverMessage);
    manualColumn->addWidget(manualCard);
    column->addWidget(manual);
    column->addStretch(1);
    // Reads the state and not the button's check, which the click has already flipped.
    connect(m_disclosure, &QAbstractButton::clicked, this, [this] { setShowAdvanced(!m_state.showAdvanced()); });

    connect(m_detailsPresented, &BoolBinding::valueChanged, this, &ClaudeCodeSetupView::detailsPresentedChanged);

    // Takes the same path as a click, so that state, button and card begin in agreement.
    setShowAdvanced(false);
    refreshRows();
    refreshManual();
}

ClaudeCodeSetupView::~ClaudeCodeSetupView() = default;

// The copied flag is cleared only on a real change, so choosing the same tool again keeps its
// check mark.
void ClaudeCodeSetupView::selectTool(AISetupTool tool) {
    if (m_state.selectTool(tool))
        m_copiedText->setValue(false);
    // Needed even when the tool is unchanged: a click on the selected segment has just unchecked
    // it, and this puts the check back.
    refreshManual();
}

void ClaudeCodeSetupView::setShowAdvanced(bool show) {
    m_state.setShowAdvanced(show);
    m_disclosure->setChecked(show);
    m_manualCard->setVisible(show);
    // Catches up with server changes that were skipped while the section was folded.
    if (show)
        refreshManual();
}

void ClaudeCodeSetupView::openDetails(const HarnessDefinition& harness) {
    // Stored before the modal is presented, because the content factory below reads the harness
    // from the state.
    m_state.openDetails(harness);
    if (!m_modal) {
        // Made on first use, over the viewport of the scroll area the
        // profile puts this screen in (if any), so the card stays in sight
        // however far the screen is scrolled; readers find it there (a
        // scroll area shows them its viewport and bars only).
        QWidget* covered = this;
        // The nearest enclosing scroll area wins, and without one the screen itself is covered.
        // The search runs only when the modal is made, so the choice holds for later openings too.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QAbstractScrollArea*>(up)) {
                covered = scroll->viewport();
                break;
            }
        }
        // The factory reads the harness from m_state when it is called, so this one modal serves
        // whichever tool was opened last. Capturing the parameter instead would tie it to the
        // first tool.
        m_modal = new BlurModalModifier(
            covered, m_detailsPresented,
            [this]() -> QWidget* {
                // Both are dereferenced below: the harness is empty once the details have closed,
                // and the store pointer is checked here as in refreshManual().
                if (!m_state.setupHarness() || !m_store)
                    return nullptr;
                auto* content = new HarnessSetupGlowContent(*m_state.setupHarness(), *m_store);
                content->setAccessibleName(m_state.setupHarness()->label);
                return content;
            },
            this);
    }
    // Comes last, when both the harness and the modal that listens to the binding exist.
    m_detailsPresented->setValue(true);
}

void ClaudeCodeSetupView::detailsPresentedChanged(bool presented) {
    // Presenting is the screen's own doing; only a dismissal matters here.
    if (presented)
        return;
    m_state.closeDetails();
    // The tool's status may have changed while its details were open, so the rows ask for it anew.
    refreshRows();
}

void ClaudeCodeSetupView::refreshRows() {
    // Status is queried again for each row on every call. The const view keeps the loop from
    // detaching the shared container.
    for (HarnessToolRow* row : std::as_const(m_rows))
        row->setStatus(harnessStatus(row->harness()));
}

void ClaudeCodeSetupView::refreshManual() {
    for (auto it = m_segments.cbegin(); it != m_segments.cend(); ++it) {
        // Comparing with the single selected tool leaves at most one segment checked. Setting an
        // unchanged check emits nothing, so only segments that really change start a fade.
        it.value()->setChecked(it.key() == m_state.selectedTool());
        it.value()->update();
    }
    // A store that is gone counts as having no server. When no command results, the server message
    // appears in place of the block, whose old text stays hidden.
    const std::optional<QString> command =
        setupCommands::manualSetupCommand(m_state.selectedTool(), m_store ? m_store->mcpServer() : nullptr);
    m_command->setVisible(command.has_value());
    m_serverMessage->setVisible(!command);
    if (command)
        m_command->setCommand(*command);
}

// Checks the tools again when the application shows the screen, as they may have changed while it
// was hidden. Spontaneous events come from the window system, for instance when a minimised window
// is restored, and are passed over.
void ClaudeCodeSetupView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    refreshRows();
    if (m_state.showAdvanced())
        refreshManual();
}

// An id without a row gives null here, and an empty string from the two text lookups that follow.
QAbstractButton* ClaudeCodeSetupView::setUpButton(const QString& harnessId) const {
    HarnessToolRow* row = m_rows.value(harnessId);
    return row ? row->setUpButton() : nullptr;
}

QString ClaudeCodeSetupView::badgeWord(const QString& harnessId) const {
    HarnessToolRow* row = m_rows.value(harnessId);
    return row ? row->badgeWord() : QString();
}

QString ClaudeCodeSetupView::statusLine(const QString& harnessId) const {
    HarnessToolRow* row = m_rows.value(harnessId);
    return row ? row->statusLine() : QString();
}

// Null for a tool that has no segment.
QAbstractButton* ClaudeCodeSetupView::segment(AISetupTool tool) const { return m_segments.value(tool); }

} // namespace vantle
