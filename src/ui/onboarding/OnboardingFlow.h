#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace vantle {

class UserSession;

// The first run's model: which screen is up, the two flags that enable the
// Continue buttons of the agent-tool and shortcut screens, the error line of
// the sign-in screen and the welcome chime. The screens change it; it has
// no rules of its own. One flow lives as long as one onboarding view.
class OnboardingFlow : public QObject {
    Q_OBJECT
public:
    enum class Screen { welcome, claude, shortcuts, signIn };
    static constexpr int kScreenCount = 4;

    // Plays the loaded chime (the sound player runs on its own).
    using Chime = std::function<void()>;
    // Finds the chime; runs off the GUI thread. An empty result: no sound.
    using ChimeLoader = std::function<Chime()>;

    // Starts loading the chime in the background; an empty loader loads the
    // bundled sound.
    explicit OnboardingFlow(UserSession& session, ChimeLoader loader = {}, QObject* parent = nullptr);

    static const std::array<Screen, kScreenCount>& screens();
    // The position plus one: welcome 1 … sign-in 4.
    static int number(Screen screen);
    static QString title(Screen screen);

    Screen screen() const { return m_screen; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool didPlayWelcomeChime() const { return m_didPlayWelcomeChime; }
    bool claudeReady() const { return m_claudeReady; }
    bool shortcutsReady() const { return m_shortcutsReady; }
    // The loaded chime; empty until loading has finished or without a sound.
    const Chime& welcomeChime() const { return m_welcomeChime; }
    // Whether the background load is still running.
    bool isWelcomeChimeLoading() const { return m_welcomeChimeLoading; }
    UserSession& session() const { return m_session; }

    void setScreen(Screen screen);
    void setErrorMessage(std::optional<QString> message);
    void setDidPlayWelcomeChime(bool played) { m_didPlayWelcomeChime = played; }
    void setClaudeReady(bool ready);
    void setShortcutsReady(bool ready);

signals:
    void screenChanged(OnboardingFlow::Screen screen);
    void errorMessageChanged();
    void claudeReadyChanged(bool ready);
    void shortcutsReadyChanged(bool ready);
    void welcomeChimeLoaded();

private:
    UserSession& m_session;
    Screen m_screen = Screen::welcome;
    std::optional<QString> m_errorMessage;
    bool m_didPlayWelcomeChime = false;
    bool m_claudeReady = false;
    bool m_shortcutsReady = false;
    Chime m_welcomeChime;
    bool m_welcomeChimeLoading = true;
};

} // namespace vantle
