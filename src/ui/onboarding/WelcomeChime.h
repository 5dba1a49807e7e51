#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace vantle {

// The bundled welcome sound, played by the desktop's command-line sound
// player (PipeWire, PulseAudio or ALSA, whichever is installed).
class WelcomeChime {
public:
    static constexpr const char* kResource = ":/sounds/welcome-chime.wav";
    static constexpr const char* kPlayers[] = {"pw-play", "paplay", "aplay"};

    // Copies the sound out of the program's resources into the data folder
    // and finds a player. Blocking file work: run it off the GUI thread.
    // Returns a function that starts the player without waiting for it, or
    // an empty function when there is no player or no sound.
    static std::function<void()> load();

    // Makes the bundled sound readable; call on the GUI thread before load().
    static void registerResources();
    // The first of kPlayers found on PATH, or an empty text.
    static QString findPlayer();
    // Where the sound is written for the player.
    static QString soundPath();
};

} // namespace vantle
