/*
 * Builds the wordmark, the tagline and the "Get started" button as three separate parts and hands
 * them to a BreathStaggerStack, which fills the whole screen. A click on the button goes straight
 * to the state.
 */
#include "WelcomeScreen.h"

#include "BreathStaggerStack.h"
#include "OnboardingState.h"
#include "OnboardingWidgets.h"

#include "ui/agents/ThemedLabel.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"
#include "ui/components/VantleGlyphMark.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantle {

WelcomeScreen::WelcomeScreen(OnboardingState& state, QWidget* parent) : QWidget(parent) {
    // The wordmark: the name, then the glyph 12 pt lower, top-aligned.
    auto* wordmark = new QWidget(this);
    auto* row = new QHBoxLayout(wordmark);
    row->setContentsMargins(onboarding::kSideInset, 0, onboarding::kSideInset, 0);
    row->setSpacing(8);
    auto* name = onboarding::text(QStringLiteral("vantle"), 108, QFont::ExtraBold, -6, Theme::textPrimary(), wordmark);
    // text() turns wrapping on; the name must stay on one line at this size.
    name->setWordWrap(false);
    row->addWidget(name, 0, Qt::AlignTop);
    auto* glyphBox = new QWidget(wordmark);
    auto* glyphLayout = new QVBoxLayout(glyphBox);
    // Both parts of the row are aligned to the top, so this margin alone sets the glyph lower than
    // the name.
    glyphLayout->setContentsMargins(0, 12, 0, 0);
    glyphLayout->addWidget(new VantleGlyphMark(46, Theme::textPrimary(), glyphBox));
    row->addWidget(glyphBox, 0, Qt::AlignTop);
    // Takes up the spare width, keeping the glyph next to the name instead of spreading the two
    // across the column.
    row->addStretch();

    auto* tagline = onboarding::inset(
        onboarding::text(QString::fromUtf8(kTagline), 16, QFont::Normal, 0, Theme::textSecondary(), nullptr), this);

    // Created without a parent, since inset() moves it into its own box.
    m_button = onboarding::wideButton(QString::fromUtf8(kGetStarted), true, nullptr);
    auto* buttonBox = onboarding::inset(m_button, this);
    connect(m_button, &QAbstractButton::clicked, &state, &OnboardingState::getStarted);

    // Reduced motion is read once, here; a later change does not reach the stack through this
    // argument.
    m_stack = new BreathStaggerStack(wordmark, tagline, buttonBox, !state.reduceMotion(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

} // namespace vantle
