#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace vantle {

class BoardStore;
class UserSession;

// The first run shown again on request ("-ForceOnboarding"), in a window of
// its own with its own account session and board store, so that going
// through it cannot disturb the program's running board. Nothing of the
// board's start-up runs for that store. The window closes itself once the
// first run is completed.
class ForcedOnboardingWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kArgument = "-ForceOnboarding";
    static constexpr int kWidth = 1400;
    static constexpr int kHeight = 820;

    // Stops the process with the store's fatal message when no board can be
    // made, as the program's own store does. `quit` is the program's Quit:
    // the window carries its own Ctrl+Q, since the program's commands are
    // made with a main window, and there may be none.
    explicit ForcedOnboardingWindow(std::function<void()> quit, QWidget* parent = nullptr);
    ~ForcedOnboardingWindow() override;

    UserSession& session() const { return *m_session; }
    BoardStore& store() const { return *m_store; }
    QWidget* onboarding() const { return m_onboarding; }

private:
    std::function<void()> m_quit;
    std::unique_ptr<UserSession> m_session;
    std::unique_ptr<BoardStore> m_store;
    QWidget* m_onboarding = nullptr;
};

} // namespace vantle
