#pragma once

#include "ShellContext.h"

#include <QMainWindow>

namespace vantle {

class AppShellView;
class MenuCommands;

// The window "main": the shell once onboarding is done (at least 1100 × 700),
// else the first-run flow; 1400 × 820 at first. Its menu bar carries the
// menu commands. Closing it only hides it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kId = "main";

    MainWindow(ShellContext context, MenuCommands& commands, bool forceOnboarding, QWidget* parent = nullptr);

    // The shell, once shown (nullptr while the first-run flow shows).
    AppShellView* shell() const { return m_shell; }
    // Opens the window or brings it forward.
    void present();

private:
    // The shell or the first-run flow, as the session's onboarding flag says.
    void chooseContent();

    ShellContext m_context;
    bool m_forceOnboarding;
    AppShellView* m_shell = nullptr;
    QWidget* m_onboarding = nullptr;
};

} // namespace vantle
