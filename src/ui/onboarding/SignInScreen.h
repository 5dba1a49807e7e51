#pragma once

#include <QWidget>

namespace vantle {

class OnboardingState;
class StyledButton;
class ThemedLabel;

// The last screen: sign in to the hosted service in the browser, or skip;
// either ends the first run. A failed attempt shows its error line above
// the buttons.
class SignInScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Sign in to unlock\nintegrations";
    static constexpr const char* kSubtitle = "Sync your board.\nUnlock Claude Chat.";
    static constexpr const char* kSignIn = "Sign in with browser";
    static constexpr const char* kSkip = "Skip for now";

    SignInScreen(OnboardingState& state, QWidget* parent = nullptr);

    StyledButton* signInButton() const { return m_signIn; }
    StyledButton* skipButton() const { return m_skip; }
    // The error line; hidden while there is none.
    ThemedLabel* errorLine() const { return m_error; }

private:
    StyledButton* m_signIn;
    StyledButton* m_skip;
    ThemedLabel* m_error;
};

} // namespace vantle
