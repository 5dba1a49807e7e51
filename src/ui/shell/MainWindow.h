#pragma once

#include "ShellContext.h"

#include <QMainWindow>
#include <QTimer>

namespace vantle {

class AppShellView;
class MenuCommands;

// The window "main": the shell once onboarding is done (at least 1100 × 700),
// else the first-run flow; 1400 × 820 at first, then where the user left it
// (its frame is kept in Defaults, as the desktop does not restore it). Its
// menu bar carries the menu commands. Closing it only hides it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kId = "main";
    static constexpr const char* kFrameKey = "mainWindowFrame";

    MainWindow(ShellContext context, MenuCommands& commands, bool forceOnboarding, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The shell, once shown (nullptr while the first-run flow shows).
    AppShellView* shell() const { return m_shell; }
    // Opens the window or brings it forward.
    void present();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The shell or the first-run flow, as the session's onboarding flag says.
    void chooseContent();
    void restoreFrame();
    void saveFrame();

    ShellContext m_context;
    bool m_forceOnboarding;
    AppShellView* m_shell = nullptr;
    QWidget* m_onboarding = nullptr;
    // Moves and resizes come in bursts; the frame is written once they settle.
    QTimer m_frameSave;
    // The frame the window had when it was last hidden: shown again there,
    // not where the window manager would place a new window.
    QByteArray m_hiddenFrame;
};

} // namespace vantle
