#pragma once

#include "OnboardingFlow.h"
#include "store/BrowserSignIn.h"

#include "agents/HarnessDefinition.h"

#include <QEasingCurve>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace vantle {

class BoardStore;
class DelayScheduler;
class LocalMCPServer;
class UserSession;

// What the first run calls outside itself; tests replace each.
struct OnboardingServices {
    // The browser sign-in; empty: AuthService::shared().
    BrowserSignIn::SignInCall signIn;
    // Empty: a loader of the bundled sound.
    OnboardingFlow::ChimeLoader chimeLoader;
    // Null: the event loop's timers.
    DelayScheduler* delays = nullptr;
    // Registers the local MCP server with the agent's command-line tool;
    // its result is not shown. Empty: LocalServerRegistrar.
    std::function<void(LocalMCPServer&)> registerServer;
    // Whether motion is reduced; empty: ReduceMotion::shared().
    std::function<bool()> reduceMotion;
};

// The rules of the first run without widgets: what each screen's buttons
// and keys do, when Continue is enabled, the timed gates, the chime, the
// sign-in and the agent-tool detail sheet. The onboarding view draws it.
class OnboardingState : public QObject {
    Q_OBJECT
public:
    using Screen = OnboardingFlow::Screen;

    // Continue of the agent-tool and shortcut screens opens at the latest
    // this long after the screen appears.
    static constexpr int kReadinessWaitMs = 2000;
    // The sign-in screen's Return and Escape take effect this long after it
    // appears.
    static constexpr int kSignInArmDelayMs = 300;
    static constexpr const char* kConnectionFailed = "Connection failed. Check your internet and try again.";

    enum class Key { returnKey, escape };

    using Services = OnboardingServices;

    // How one screen replaces another.
    struct Transition {
        int insertOffset = 0; // x where the new screen starts, in points
        int removeOffset = 0; // x where the old one ends
        int insertMs = 0;
        int removeMs = 0;
        QEasingCurve insertCurve;
        QEasingCurve removeCurve;
    };

    OnboardingState(UserSession& session, BoardStore& store, Services services = {}, QObject* parent = nullptr);

    OnboardingFlow& flow() { return *m_flow; }
    const OnboardingFlow& flow() const { return *m_flow; }
    UserSession& session() const { return m_session; }
    BoardStore& store() const { return m_store; }
    BrowserSignIn& signInRunner() { return *m_signIn; }
    bool reduceMotion() const;

    bool isAuthenticating() const { return m_authenticating; }
    bool signInShortcutsArmed() const { return m_signInShortcutsArmed; }
    const std::optional<HarnessDefinition>& harnessDetail() const { return m_harnessDetail; }
    int harnessRefresh() const { return m_harnessRefresh; }

    // "01 · WELCOME": the label in the top-left corner.
    static QString screenLabel(int number, const QString& title);
    QString currentScreenLabel() const;

    // The screen's content came on screen: starts its appearance work (the
    // chime, a readiness wait, the arming of the sign-in keys).
    void screenAppeared();
    // The screen's content left (replaced, or hidden by the sign-in wait):
    // its pending wait ends as if it had run out.
    void screenLeft();

    // Whether the primary button of the current screen takes a click.
    bool continueEnabled() const;

    // The buttons.
    void getStarted();
    void continueFromAgentTools();
    void skipAgentTools();
    void continueFromShortcuts();
    void startSignIn();
    void skipSignIn();
    // The wait's Cancel: back on the sign-in screen, nothing stored.
    void cancelSignIn();
    // Sets the session's onboardingCompleted; the shell leaves the flow.
    void completeOnboarding();

    // Return or Escape on the current screen. Returns whether a button
    // answered it.
    bool pressKey(Key key);

    // The agent-tool tiles report whether a tool is ready.
    void toolReadinessChanged(bool ready);
    void openHarnessDetail(const HarnessDefinition& harness);
    // The sheet was dismissed (close button or a click outside).
    void harnessDetailDismissed();
    // The sheet's install changed a tool's status.
    void harnessStatusChanged();

    // The screen change animation, as chosen when a step is taken.
    Transition transition() const;
    static Transition transitionFor(bool reduceMotion);

    // Runs the browser sign-in; resolves when it has ended.
    QCoro::Task<void> signIn();

signals:
    void authenticatingChanged(bool authenticating);
    void signInShortcutsArmedChanged(bool armed);
    void harnessDetailChanged();
    void harnessRefreshChanged(int refresh);
    // An install in the sheet should stop (the sheet went away).
    void cancelAdapterInstall();
    // A registration of the local MCP server was started.
    void serverRegistrationStarted();

private:
    void go(Screen screen);
    void playWelcomeChimeOnce();
    void welcomeChimeLoaded();
    void setArmed(bool armed);
    void setAuthenticating(bool authenticating);
    // Starts a wait that ends by calling `done` once, after `ms` or when the
    // screen leaves, whichever comes first.
    void startAppearanceWait(int ms, std::function<void()> done);

    UserSession& m_session;
    BoardStore& m_store;
    Services m_services;
    DelayScheduler* m_delays;
    std::unique_ptr<OnboardingFlow> m_flow;
    std::unique_ptr<BrowserSignIn> m_signIn;
    bool m_authenticating = false;
    bool m_signInShortcutsArmed = false;
    std::optional<HarnessDefinition> m_harnessDetail;
    int m_harnessRefresh = 0;
    // The welcome screen came up while its chime was still loading: it
    // sounds when the load ends, unless the flow has moved on by then.
    bool m_chimeAwaitingLoad = false;
    // The pending appearance wait's end, run once.
    std::shared_ptr<std::function<void()>> m_pendingWait;
};

} // namespace vantle
