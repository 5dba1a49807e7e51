/*
 * Builds the agent tool screen from a heading, the tool tiles and two buttons, and wires them to
 * the onboarding state. Readiness travels from the tiles to the state, while the Continue button
 * follows the flow's claudeReady flag and not the tiles themselves. Clicks on either button go
 * straight to the state, so the screen makes no choice about what comes next. The tiles' callbacks
 * hold the state by reference, so it must outlive them.
 */
#include "AgentToolScreen.h"

#include "OnboardingState.h"
#include "OnboardingWidgets.h"

#include "ui/agents/HarnessTilesView.h"
#include "ui/components/StyledButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantle {

AgentToolScreen::AgentToolScreen(OnboardingState& state, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Heading and buttons keep to the 480 pt column; the tiles' glow may
    // reach past it.
    const auto column = [this](QWidget* content) {
        // The row may be as wide as the screen; only the content inside it is limited.
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        content->setParent(row);
        content->setMaximumWidth(kColumnWidth);
        // Expanding lets the content fill its row until the maximum stops it: a 400 wide row gives
        // it 400, a 900 wide one 480. Its vertical policy is kept.
        content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
        rowLayout->addWidget(content);
        return row;
    };
    layout->addWidget(column(onboarding::heading(QString::fromUtf8(kTitle), QString::fromUtf8(kSubtitle), nullptr)));

    // Made afresh with the screen: Claude Code, then Codex.
    m_tiles = new HarnessTilesView(
        state.harnessRefresh(), [&state](bool ready) { state.toolReadinessChanged(ready); },
        [&state](const HarnessDefinition& harness) { state.openHarnessDetail(harness); }, HarnessDefinition::all(),
        this);
    auto* tilesBox = new QWidget(this);
    auto* tilesLayout = new QVBoxLayout(tilesBox);
    // 32 on the sides inside the column, less the room the glow takes.
    tilesLayout->setContentsMargins(0, 16, 0, 16);
    tilesLayout->addWidget(m_tiles, 0, Qt::AlignHCenter);
    layout->addWidget(tilesBox);
    // The tiles get the current token when they are made; later ones reach them through this
    // connection.
    connect(&state, &OnboardingState::harnessRefreshChanged, m_tiles, &HarnessTilesView::setRefreshToken);

    // Needs no parent here, because column() puts it into a row of its own.
    auto* buttons = new QWidget(nullptr);
    auto* buttonsLayout = new QVBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(4);
    m_continue = onboarding::wideButton(QStringLiteral("Continue"), true, nullptr);
    buttonsLayout->addWidget(onboarding::inset(m_continue, buttons));
    m_skip = onboarding::plainTextButton(QStringLiteral("Skip"), buttons);
    buttonsLayout->addWidget(m_skip, 0, Qt::AlignHCenter);
    layout->addWidget(onboarding::actionsSlot(column(buttons), this));

    const auto follow = [this, &state] { m_continue->setEnabled(state.flow().claudeReady()); };
    // The signal comes only when the flag changes, so the button takes its first state from a
    // direct call; the flag may already be set when the screen is made.
    follow();
    // With the screen as context, the connection ends with it and the lambda cannot run on a
    // deleted button.
    connect(&state.flow(), &OnboardingFlow::claudeReadyChanged, this, follow);
    connect(m_continue, &QAbstractButton::clicked, &state, &OnboardingState::continueFromAgentTools);
    connect(m_skip, &QAbstractButton::clicked, &state, &OnboardingState::skipAgentTools);
}

} // namespace vantle
