/*
 * Puts the sign-in and skip buttons under a heading, with an error line above them that follows
 * the flow's message. The clicks go straight to the state; a message comes back through the flow's
 * signal, so this screen keeps no sign-in state of its own.
 */
#include "SignInScreen.h"

#include "OnboardingState.h"
#include "OnboardingWidgets.h"

#include "ui/agents/ThemedLabel.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QVBoxLayout>

namespace vantle {

SignInScreen::SignInScreen(OnboardingState& state, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(onboarding::heading(QString::fromUtf8(kTitle), QString::fromUtf8(kSubtitle), this));

    auto* actions = new QWidget(this);
    auto* actionsLayout = new QVBoxLayout(actions);
    actionsLayout->setContentsMargins(onboarding::kSideInset, 0, onboarding::kSideInset, 0);
    actionsLayout->setSpacing(12);
    // Starts empty; showError fills it in before the constructor ends.
    m_error = onboarding::text(QString(), 13, QFont::Normal, 0, Theme::dangerText(), actions);
    m_error->setObjectName(QStringLiteral("signInError"));
    m_signIn = onboarding::wideButton(QString::fromUtf8(kSignIn), true, actions);
    m_skip = onboarding::wideButton(QString::fromUtf8(kSkip), false, actions);
    actionsLayout->addWidget(m_error);
    actionsLayout->addWidget(m_signIn);
    actionsLayout->addWidget(m_skip);
    layout->addWidget(onboarding::actionsSlot(actions, this));

    const auto showError = [this, &state] {
        const std::optional<QString>& message = state.flow().errorMessage();
        m_error->setFullText(message.value_or(QString()));
        m_error->setAccessibleName(message.value_or(QString()));
        // Visibility depends on whether a message is set, not on its text. While hidden, the line
        // takes neither height nor spacing in the layout, so the buttons move up.
        m_error->setVisible(message.has_value());
    };
    // Picks up a message set before this screen was built, and hides the line when there is none.
    showError();
    connect(&state.flow(), &OnboardingFlow::errorMessageChanged, this, showError);
    connect(m_signIn, &QAbstractButton::clicked, &state, &OnboardingState::startSignIn);
    connect(m_skip, &QAbstractButton::clicked, &state, &OnboardingState::skipSignIn);
}

} // namespace vantle
