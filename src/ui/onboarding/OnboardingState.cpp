/*
 * Turns buttons, keys, timers and the sign-in's outcome into changes of the first run. Each input
 * is checked against the flow's current screen, and the answer is a new screen, a ready flag, an
 * error message or the session's completed flag. A step only sets the screen in the flow; the view
 * hears of it and has to call screenLeft, then screenAppeared, so that the old wait ends and the
 * new one starts. Sign-in is a coroutine that can outlast this object, so it checks for that
 * before it touches a member again.
 */
#include "OnboardingState.h"

#include "DelayScheduler.h"

#include "account/UserSession.h"
#include "mcp/LocalMCPServer.h"
#include "store/BoardStore.h"
#include "ui/agents/LocalServerRegistrar.h"
#include "ui/effects/ReduceMotion.h"

#include <QPointer>

namespace vantle {

namespace {
// Used with both signs, so the new screen comes in from the right while the old one leaves to the
// left.
constexpr int kSlideOffset = 24;
} // namespace

// The initialisers read m_services, not the parameter, which has been moved from by then. This
// needs m_services declared before m_delays, m_flow and m_signIn.
OnboardingState::OnboardingState(UserSession& session, BoardStore& store, Services services, QObject* parent)
    : QObject(parent), m_session(session), m_store(store), m_services(std::move(services)),
      m_delays(m_services.delays ? m_services.delays : &DelayScheduler::system()),
      m_flow(std::make_unique<OnboardingFlow>(session, m_services.chimeLoader)),
      m_signIn(std::make_unique<BrowserSignIn>(session, store, m_services.signIn)) {
    // Filled in here so that toolReadinessChanged can call it without testing for empty.
    if (!m_services.registerServer) {
        // Not awaited: a failed registration is not shown here.
        m_services.registerServer = [](LocalMCPServer& server) { LocalServerRegistrar::start(&server); };
    }
    // The one source of m_authenticating: signIn itself never sets it.
    connect(m_signIn.get(), &BrowserSignIn::signingInChanged, this, &OnboardingState::setAuthenticating);
    connect(m_flow.get(), &OnboardingFlow::welcomeChimeLoaded, this, &OnboardingState::welcomeChimeLoaded);
}

bool OnboardingState::reduceMotion() const {
    return m_services.reduceMotion ? m_services.reduceMotion() : ReduceMotion::shared().isOn();
}

// Only the number goes through the format string; the title is appended, so a percent sign in it
// stays as it is.
QString OnboardingState::screenLabel(int number, const QString& title) {
    return QString::asprintf("%02d", number) + QStringLiteral(" \u00b7 ") + title.toUpper();
}

QString OnboardingState::currentScreenLabel() const {
    const Screen screen = m_flow->screen();
    return screenLabel(OnboardingFlow::number(screen), OnboardingFlow::title(screen));
}

void OnboardingState::screenAppeared() {
    // There is one slot for a pending wait, so an earlier one is ended before a new one can take
    // its place.
    screenLeft();
    switch (m_flow->screen()) {
    case Screen::welcome:
        playWelcomeChimeOnce();
        break;
    case Screen::claude:
        if (!m_flow->claudeReady())
            startAppearanceWait(kReadinessWaitMs, [this] { m_flow->setClaudeReady(true); });
        break;
    case Screen::shortcuts:
        if (!m_flow->shortcutsReady())
            startAppearanceWait(kReadinessWaitMs, [this] { m_flow->setShortcutsReady(true); });
        break;
    case Screen::signIn:
        // Back from a cancelled sign-in the keys are still armed from the first visit; they have
        // to wait out the 300 ms again.
        setArmed(false);
        // Armed also when the wait is cut short by the screen leaving.
        startAppearanceWait(kSignInArmDelayMs, [this] { setArmed(true); });
        break;
    }
}

// The slot is emptied before the callback runs, and the callback is taken out of its holder before
// it is called, so neither a second call nor the timer can run it again.
void OnboardingState::screenLeft() {
    const std::shared_ptr<std::function<void()>> pending = std::exchange(m_pendingWait, nullptr);
    if (pending && *pending)
        std::exchange(*pending, {})();
}

// m_pendingWait is the lasting owner and the timer holds a weak pointer: once the screen has left,
// the lock fails and the late timer does nothing. If the timer comes first, the holder stays but
// is empty, and screenLeft skips it.
void OnboardingState::startAppearanceWait(int ms, std::function<void()> done) {
    m_pendingWait = std::make_shared<std::function<void()>>(std::move(done));
    m_delays->after(ms, this, [weak = std::weak_ptr<std::function<void()>>(m_pendingWait)] {
        const std::shared_ptr<std::function<void()>> pending = weak.lock();
        if (pending && *pending)
            std::exchange(*pending, {})();
    });
}

void OnboardingState::playWelcomeChimeOnce() {
    // Reduced motion returns before the flag is set, so it does not use up the one chime.
    if (m_flow->didPlayWelcomeChime() || reduceMotion())
        return;
    m_flow->setDidPlayWelcomeChime(true);
    // The window comes up in the same turn as the flow is made, before the
    // sound has been found: the chime then sounds as soon as it is, while
    // the welcome screen is still up.
    if (m_flow->isWelcomeChimeLoading()) {
        m_chimeAwaitingLoad = true;
        return;
    }
    if (const OnboardingFlow::Chime& chime = m_flow->welcomeChime())
        chime();
}

void OnboardingState::welcomeChimeLoaded() {
    // The exchange comes first so that the request is cleared even when the screen has moved on.
    if (!std::exchange(m_chimeAwaitingLoad, false) || m_flow->screen() != Screen::welcome)
        return;
    if (const OnboardingFlow::Chime& chime = m_flow->welcomeChime())
        chime();
}

bool OnboardingState::continueEnabled() const {
    switch (m_flow->screen()) {
    case Screen::claude:
        return m_flow->claudeReady();
    case Screen::shortcuts:
        return m_flow->shortcutsReady();
    case Screen::welcome:
    case Screen::signIn:
        return true;
    }
    return true;
}

// Compares the enumerators' integer values, so Screen must list the screens in the order they are
// shown.
void OnboardingState::go(Screen screen) {
    // Forward only.
    if (int(screen) > int(m_flow->screen()))
        m_flow->setScreen(screen);
}

void OnboardingState::getStarted() {
    if (m_flow->screen() == Screen::welcome)
        go(Screen::claude);
}

void OnboardingState::continueFromAgentTools() {
    if (m_flow->screen() == Screen::claude && m_flow->claudeReady())
        go(Screen::shortcuts);
}

// Unlike Continue, this does not ask for readiness, so the screen can be left before its wait
// ends.
void OnboardingState::skipAgentTools() {
    if (m_flow->screen() == Screen::claude)
        go(Screen::shortcuts);
}

void OnboardingState::continueFromShortcuts() {
    if (m_flow->screen() == Screen::shortcuts && m_flow->shortcutsReady())
        go(Screen::signIn);
}

void OnboardingState::startSignIn() {
    if (m_flow->screen() != Screen::signIn || m_authenticating)
        return;
    // Runs to its end even when the onboarding goes away meanwhile.
    (void)signIn();
}

void OnboardingState::skipSignIn() {
    if (m_flow->screen() == Screen::signIn && !m_authenticating)
        completeOnboarding();
}

void OnboardingState::completeOnboarding() { m_flow->session().setOnboardingCompleted(true); }

void OnboardingState::cancelSignIn() {
    if (m_authenticating)
        m_signIn->cancel();
}

bool OnboardingState::pressKey(Key key) {
    // Tested before the switch because the flow is still on the sign-in screen during the wait,
    // where Escape would count as answered but cancel nothing.
    if (m_authenticating) {
        // Escape is the wait's Cancel.
        if (key != Key::escape)
            return false;
        cancelSignIn();
        return true;
    }
    const bool isReturn = key == Key::returnKey;
    switch (m_flow->screen()) {
    case Screen::welcome:
        if (!isReturn)
            return false;
        getStarted();
        return true;
    case Screen::claude:
        if (isReturn) {
            if (!m_flow->claudeReady())
                return false;
            continueFromAgentTools();
        } else {
            skipAgentTools();
        }
        return true;
    case Screen::shortcuts:
        if (!isReturn || !m_flow->shortcutsReady())
            return false;
        continueFromShortcuts();
        return true;
    case Screen::signIn:
        // A Return 200 ms after the screen appears goes unanswered; once the 300 ms wait has ended
        // it starts the sign-in.
        if (!m_signInShortcutsArmed)
            return false;
        if (isReturn)
            startSignIn();
        else
            skipSignIn();
        return true;
    }
    return false;
}

// A false report does not take readiness back. Each true one, given a server, queues a
// registration.
void OnboardingState::toolReadinessChanged(bool ready) {
    if (!ready)
        return;
    m_flow->setClaudeReady(true);
    LocalMCPServer* server = m_store.mcpServer();
    if (!server)
        return;
    emit serverRegistrationStarted();
    // Queued, so the caller returns before the registration starts; the server may be gone by
    // then, hence the QPointer.
    QMetaObject::invokeMethod(
        this,
        [this, server = QPointer<LocalMCPServer>(server)] {
            if (server)
                m_services.registerServer(*server);
        },
        Qt::QueuedConnection);
}

void OnboardingState::openHarnessDetail(const HarnessDefinition& harness) {
    m_harnessDetail = harness;
    emit harnessDetailChanged();
}

void OnboardingState::harnessDetailDismissed() {
    if (!m_harnessDetail)
        return;
    // Cleared before the signal: the view answers it by closing the sheet, which can call this
    // method again, and the check above then stops it.
    m_harnessDetail.reset();
    emit harnessDetailChanged();
    emit cancelAdapterInstall();
}

void OnboardingState::harnessStatusChanged() {
    ++m_harnessRefresh;
    emit harnessRefreshChanged(m_harnessRefresh);
}

OnboardingState::Transition OnboardingState::transition() const { return transitionFor(reduceMotion()); }

// Under reduced motion the offsets keep their default 0, so only the opacity changes. Otherwise
// the old screen is gone after 180 ms, 60 ms before the new one has settled.
OnboardingState::Transition OnboardingState::transitionFor(bool reduceMotion) {
    Transition t;
    if (reduceMotion) {
        // A cross-fade in the step animation of reduced motion.
        t.insertMs = t.removeMs = 200;
        t.insertCurve = t.removeCurve = QEasingCurve(QEasingCurve::InOutQuad);
        return t;
    }
    t.insertOffset = kSlideOffset;
    t.removeOffset = -kSlideOffset;
    t.insertMs = 240;
    t.removeMs = 180;
    t.insertCurve = QEasingCurve(QEasingCurve::OutQuad);
    t.removeCurve = QEasingCurve(QEasingCurve::InQuad);
    return t;
}

QCoro::Task<void> OnboardingState::signIn() {
    const QPointer<OnboardingState> self(this);
    // A message from an earlier try must not stay up during this one.
    m_flow->setErrorMessage(std::nullopt);
    QCoro::Task<BrowserSignIn::Outcome> run = m_signIn->run();
    const BrowserSignIn::Outcome outcome = co_await run;
    if (!self)
        co_return;
    switch (outcome.kind) {
    case BrowserSignIn::Outcome::Kind::signedIn:
        completeOnboarding();
        break;
    // No message: the person ended it, and the sign-in screen comes back as it was.
    case BrowserSignIn::Outcome::Kind::cancelled:
        break;
    case BrowserSignIn::Outcome::Kind::authFailed:
        m_flow->setErrorMessage(outcome.description);
        break;
    case BrowserSignIn::Outcome::Kind::otherFailed:
        m_flow->setErrorMessage(QString::fromUtf8(kConnectionFailed));
        break;
    }
}

void OnboardingState::setArmed(bool armed) {
    if (armed == m_signInShortcutsArmed)
        return;
    m_signInShortcutsArmed = armed;
    emit signInShortcutsArmedChanged(armed);
}

void OnboardingState::setAuthenticating(bool authenticating) {
    if (authenticating == m_authenticating)
        return;
    // Set before the signal, so a slot that asks isAuthenticating gets the new value.
    m_authenticating = authenticating;
    emit authenticatingChanged(authenticating);
}

} // namespace vantle
