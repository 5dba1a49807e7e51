/*
 * Gets the bundled sound to an external player, which needs a real file because it cannot read the
 * program's resources. load() finds a player, refreshes the copy on disk if needed and returns a
 * closure that starts the player; a failure on the way gives an empty function, so callers must
 * test it before calling.
 */
#include "WelcomeChime.h"

#include "platform/AppPaths.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

// Resources of a static library must be registered by name, outside any
// namespace.
static void registerBundledResources() { Q_INIT_RESOURCE(vantle); }

namespace vantle {

void WelcomeChime::registerResources() { registerBundledResources(); }

QString WelcomeChime::findPlayer() {
    // The list's order is the preference: with both pw-play and aplay installed, pw-play is taken.
    for (const char* name : kPlayers) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString WelcomeChime::soundPath() { return AppPaths::dataDir() + QStringLiteral("/sounds/welcome-chime.wav"); }

std::function<void()> WelcomeChime::load() {
    const QString player = findPlayer();
    if (player.isEmpty())
        return {};
    QFile bundled(QString::fromLatin1(kResource));
    if (!bundled.open(QIODevice::ReadOnly))
        return {};
    const QByteArray sound = bundled.readAll();
    const QString path = soundPath();
    QFile existing(path);
    // The whole content is compared, so a missing, cut short or outdated copy is written again and
    // a matching one is left alone.
    const bool current = existing.open(QIODevice::ReadOnly) && existing.readAll() == sound;
    if (!current) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile replaces the target only on commit, so a failed write leaves the earlier file
        // as it was.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(sound) != sound.size() || !out.commit()) {
            Log::info(QStringLiteral("[onboarding] Could not write the welcome sound to ") + path);
            return {};
        }
    }
    return [player, path] {
        // Detached: the chime plays on its own and nothing waits for it.
        if (!QProcess::startDetached(player, {path}))
            Log::info(QStringLiteral("[onboarding] Could not start the sound player"));
    };
}

} // namespace vantle
