#pragma once

#include <QWidget>

namespace vantle {

class HarnessTilesView;
class InteractiveButton;
class OnboardingState;
class StyledButton;

// The second screen: the agent tools found on this computer, with their
// tiles; Continue once a tool is ready (or the gate opens), Skip at once.
class AgentToolScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Connect your\nAI tool";
    static constexpr const char* kSubtitle =
        "vantle checks this computer for AI coding tools.\nAlready signed in? Already connected.";

    static constexpr int kColumnWidth = 480;

    AgentToolScreen(OnboardingState& state, QWidget* parent = nullptr);

    StyledButton* continueButton() const { return m_continue; }
    InteractiveButton* skipButton() const { return m_skip; }
    HarnessTilesView* tiles() const { return m_tiles; }

private:
    StyledButton* m_continue;
    InteractiveButton* m_skip;
    HarnessTilesView* m_tiles = nullptr;
};

} // namespace vantle
