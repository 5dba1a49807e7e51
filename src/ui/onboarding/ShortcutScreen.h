#pragma once

#include <QWidget>

namespace vantle {

class OnboardingState;
class ShortcutsFeatureView;
class StyledButton;

// The third screen: introduces the capture shortcut with its key caps;
// Continue opens once the flow's shortcut gate is open.
class ShortcutScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Capture anything,\ninstantly";
    static constexpr const char* kSubtitle = "Select text anywhere, hit the shortcut.\nIt lands as a note.";

    ShortcutScreen(OnboardingState& state, QWidget* parent = nullptr);

    StyledButton* continueButton() const { return m_continue; }
    ShortcutsFeatureView* feature() const { return m_feature; }

private:
    StyledButton* m_continue;
    ShortcutsFeatureView* m_feature;
};

} // namespace vantle
