#pragma once

#include <QWidget>

namespace vantle {

class BreathStaggerStack;
class OnboardingState;
class StyledButton;

// The first screen: the wordmark with its glyph, the tagline and "Get
// started", revealed one after another.
class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTagline = "Local-first Kanban.\nBuilt for people who move.";
    static constexpr const char* kGetStarted = "Get started";

    WelcomeScreen(OnboardingState& state, QWidget* parent = nullptr);

    BreathStaggerStack* stack() const { return m_stack; }
    StyledButton* getStartedButton() const { return m_button; }

private:
    BreathStaggerStack* m_stack;
    StyledButton* m_button;
};

} // namespace vantle
