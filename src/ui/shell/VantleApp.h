#pragma once

#include "AppShellState.h"
#include "ShellContext.h"
#include "StartupTask.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>

class QSystemTrayIcon;

namespace vantle {

class AboutWindow;
class BoardStore;
class Defaults;
class ForcedOnboardingWindow;
class MainWindow;
class MenuBarMenu;
class MenuCommands;
class SettingsWindow;
class SingleInstance;
class SnippetCapture;
class SyncEngine;
class TrayHost;
class UpdaterController;
class UserSession;

// The composition root of the desktop program: the defaults migration, the
// long-lived objects (board store, session, sync engine, updater), the
// scenes (main window "main", tray item, settings, about), the launch work
// and the quit work.
class VantleApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        QStringList arguments;
        // Replaces the local server's port (tests); 0 keeps the standard one.
        quint16 mcpPort = 0;
        StartupTask::Registrar registrar; // empty: the agent tool's registration
        StartupTask::Timing timing;
        // How long the quit waits for the keychain work still queued.
        std::chrono::milliseconds keychainWaitAtQuit{5000};
    };

    // The longest the late launch work waits for the main window's first frame.
    static constexpr int kLateWorkDelayMs = 1000;

    static constexpr const char* kSyncForcedOffKey = "syncForcedOff_2026_07_28";

    // Stops the process with the fatal message when no board can be made.
    explicit VantleApp(Options options, QObject* parent = nullptr);
    ~VantleApp() override;

    // Once sync was forced off it stays the user's choice: the first launch
    // writes syncEnabled false and the marker; later launches write nothing.
    static void migrateDefaults(Defaults& defaults);

    // The launch work: appearance, the main window brought forward (or, with
    // "-ForceOnboarding", the first run in a window of its own), then,
    // once it has painted its first frame, slash-command file and scheme
    // handler in the background, the updater and the start-up task.
    void launch();
    // Raises the main window (the reopen notification's answer).
    void openMainWindow();
    void openSettings();
    void openAbout();
    // Takes no more agent calls and stops every agent session, lets the
    // keychain work still queued (a sign-out's deletions, a sign-in's
    // tokens) finish, for at most keychainWaitAtQuit, then ends the event
    // loop on its next turn, so the stops' own queued work runs first.
    void quit();
    // Hands a second launch's request over: a vantle:// URL goes to the
    // waiting sign-in, and the main window comes forward.
    void attachSingleInstance(SingleInstance& instance);

    BoardStore& store() const { return *m_store; }
    UserSession& session() const { return *m_session; }
    UpdaterController& updater() const { return *m_updater; }
    MainWindow* mainWindow() const;
    SettingsWindow* settingsWindow() const;
    QWidget* aboutWindow() const;
    // The first run's own window of a "-ForceOnboarding" launch, else null.
    ForcedOnboardingWindow* forcedOnboardingWindow() const;
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    MenuBarMenu* trayMenu() const { return m_trayMenu; }
    MenuCommands& menuCommands() const { return *m_commands; }
    // Whether the start-up task has finished its awaited part.
    bool startupDone() const { return m_startupDone; }

signals:
    void startupFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startLateWork();
    void launchMainWindow();
    // The main window while it shows (the parent of the update dialog).
    QWidget* visibleMainWindow() const;
    void makeTray();
    void refreshTrayIcon();
    // Picks the glyph's colour for the panel the item is docked in.
    void matchTrayGlyphToPanel();
    void chooseFolder();
    QCoro::Task<void> runStartup();
    void endAfterKeychainWork();

    Options m_options;
    std::unique_ptr<BoardStore> m_store;
    std::unique_ptr<UserSession> m_session;
    std::unique_ptr<SyncEngine> m_syncEngine;
    std::unique_ptr<UpdaterController> m_updater;
    std::unique_ptr<AppShellState> m_shellState;
    SnippetCapture* m_capture = nullptr;
    std::unique_ptr<ShellContext> m_context;
    std::unique_ptr<MenuCommands> m_commands;
    QPointer<MainWindow> m_mainWindow;
    QPointer<SettingsWindow> m_settings;
    QPointer<QWidget> m_about;
    QPointer<ForcedOnboardingWindow> m_forcedOnboarding;
    QSystemTrayIcon* m_tray = nullptr;
    MenuBarMenu* m_trayMenu = nullptr;
    TrayHost* m_trayHost = nullptr;
    QColor m_trayGlyph;
    bool m_startupDone = false;
    bool m_launched = false;
    bool m_lateWorkStarted = false;
    bool m_quitting = false;
};

} // namespace vantle
