/*
 * Keeps the state of the first run and tells listeners about changes through signals. The
 * signalling setters ignore a value equal to the stored one and store a new one before they emit,
 * so a slot that reads the flow back sees the new state. Construction also starts the chime's
 * loader on the background pool, and a future watcher brings the result back to the flow's thread.
 */
#include "OnboardingFlow.h"

#include "WelcomeChime.h"
#include "platform/BackgroundPool.h"

#include <QPointer>
#include <QtConcurrent>

namespace vantle {

OnboardingFlow::OnboardingFlow(UserSession& session, ChimeLoader loader, QObject* parent)
    : QObject(parent), m_session(session) {
    // Comes before the load is started, so that the loader on its pool thread cannot run ahead of
    // the registration.
    WelcomeChime::registerResources();
    if (!loader)
        loader = [] { return WelcomeChime::load(); };
    // The flow may be gone when the lookup ends: the sound is then dropped.
    const QPointer<OnboardingFlow> self(this);
    auto future = QtConcurrent::run(BackgroundPool::instance(), std::move(loader));
    auto* watcher = new QFutureWatcher<Chime>(this);
    // The handler runs in the flow's thread, so it can write the members without a lock.
    connect(watcher, &QFutureWatcher<Chime>::finished, this, [self, watcher] {
        watcher->deleteLater();
        if (!self)
            return;
        self->m_welcomeChime = watcher->result();
        // An empty chime counts as loaded too: the flag falls and the signal goes out even when
        // there is no sound.
        self->m_welcomeChimeLoading = false;
        emit self->welcomeChimeLoaded();
    });
    // Set only after connecting, so that a loader that ends quickly cannot finish unheard.
    watcher->setFuture(future);
}

const std::array<OnboardingFlow::Screen, OnboardingFlow::kScreenCount>& OnboardingFlow::screens() {
    static const std::array<Screen, kScreenCount> all{Screen::welcome, Screen::claude, Screen::shortcuts,
                                                      Screen::signIn};
    return all;
}

// Depends on the enum counting from 0 in display order: signIn is 3 and gives 4.
int OnboardingFlow::number(Screen screen) { return int(screen) + 1; }

QString OnboardingFlow::title(Screen screen) {
    switch (screen) {
    case Screen::welcome:
        return QStringLiteral("Welcome");
    case Screen::claude:
        return QStringLiteral("Claude");
    case Screen::shortcuts:
        return QStringLiteral("Shortcuts");
    case Screen::signIn:
        return QStringLiteral("Sign in");
    }
    // Reached only for a value outside the enum. Having no default case lets the compiler warn
    // when a new screen has no title.
    return {};
}

void OnboardingFlow::setScreen(Screen screen) {
    if (screen == m_screen)
        return;
    m_screen = screen;
    emit screenChanged(screen);
}

void OnboardingFlow::setErrorMessage(std::optional<QString> message) {
    // No message and an empty message are different values here, so going from one to the other is
    // announced.
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void OnboardingFlow::setClaudeReady(bool ready) {
    if (ready == m_claudeReady)
        return;
    m_claudeReady = ready;
    emit claudeReadyChanged(ready);
}

void OnboardingFlow::setShortcutsReady(bool ready) {
    if (ready == m_shortcutsReady)
        return;
    m_shortcutsReady = ready;
    emit shortcutsReadyChanged(ready);
}

} // namespace vantle
