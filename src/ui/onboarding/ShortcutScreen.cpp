/*
 * Lays out the capture shortcut's introduction, with the heading on top, the feature view in a
 * padded box and Continue in the actions slot. The flow decides whether Continue is enabled, and a
 * click goes straight to the state.
 */
#include "ShortcutScreen.h"

#include "OnboardingState.h"
#include "OnboardingWidgets.h"

#include "ui/capture/ShortcutsFeatureView.h"
#include "ui/components/StyledButton.h"

#include <QVBoxLayout>

namespace vantle {

ShortcutScreen::ShortcutScreen(OnboardingState& state, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(onboarding::heading(QString::fromUtf8(kTitle), QString::fromUtf8(kSubtitle), this));

    auto* featureBox = new QWidget(this);
    auto* featureLayout = new QVBoxLayout(featureBox);
    featureLayout->setContentsMargins(12, 12, 12, 12);
    m_feature = new ShortcutsFeatureView(featureBox);
    featureLayout->addWidget(m_feature);
    layout->addWidget(featureBox);

    m_continue = onboarding::wideButton(QStringLiteral("Continue"), true, nullptr);
    layout->addWidget(onboarding::actionsSlot(onboarding::inset(m_continue, this), this));
    const auto follow = [this, &state] { m_continue->setEnabled(state.flow().shortcutsReady()); };
    // The signal reports only later changes, so the first call sets the button from the gate as it
    // stands now.
    follow();
    connect(&state.flow(), &OnboardingFlow::shortcutsReadyChanged, this, follow);
    connect(m_continue, &QAbstractButton::clicked, &state, &OnboardingState::continueFromShortcuts);
}

} // namespace vantle
