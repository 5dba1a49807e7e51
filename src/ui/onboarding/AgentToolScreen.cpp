#include "AgentToolScreen.h"

#include "OnboardingState.h"
#include "OnboardingWidgets.h"

#include "ui/agents/HarnessTilesView.h"
#include "ui/components/StyledButton.h"

#include <QVBoxLayout>

namespace vantle {

AgentToolScreen::AgentToolScreen(OnboardingState& state, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(onboarding::heading(QString::fromUtf8(kTitle), QString::fromUtf8(kSubtitle), this));

    // Made afresh with the screen: Claude Code, then Codex.
    m_tiles = new HarnessTilesView(
        state.harnessRefresh(), [&state](bool ready) { state.toolReadinessChanged(ready); },
        [&state](const HarnessDefinition& harness) { state.openHarnessDetail(harness); }, HarnessDefinition::all(),
        this);
    auto* tilesBox = new QWidget(this);
    auto* tilesLayout = new QVBoxLayout(tilesBox);
    tilesLayout->setContentsMargins(32, 16, 32, 16);
    tilesLayout->addWidget(m_tiles, 0, Qt::AlignHCenter);
    layout->addWidget(tilesBox);
    connect(&state, &OnboardingState::harnessRefreshChanged, m_tiles, &HarnessTilesView::setRefreshToken);

    auto* buttons = new QWidget(this);
    auto* buttonsLayout = new QVBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(4);
    m_continue = onboarding::wideButton(QStringLiteral("Continue"), true, nullptr);
    buttonsLayout->addWidget(onboarding::inset(m_continue, buttons));
    m_skip = onboarding::plainTextButton(QStringLiteral("Skip"), buttons);
    buttonsLayout->addWidget(m_skip, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);

    const auto follow = [this, &state] { m_continue->setEnabled(state.flow().claudeReady()); };
    follow();
    connect(&state.flow(), &OnboardingFlow::claudeReadyChanged, this, follow);
    connect(m_continue, &QAbstractButton::clicked, &state, &OnboardingState::continueFromAgentTools);
    connect(m_skip, &QAbstractButton::clicked, &state, &OnboardingState::skipAgentTools);
}

} // namespace vantle
