#pragma once

#include "HarnessDefinition.h"
#include "HarnessStatus.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vantle {

// Looks for agent tools and their adapters wherever Homebrew, npm, nvm or a
// per-user installer may have put them, and rebuilds the PATH that the
// agent features' child processes get.
struct HarnessDetector {
    // The npm global bin folder handed to augmentedPATH: read from the user
    // defaults, explicitly none, or a given folder.
    struct NpmBinDir {
        enum class Source { fromDefaults, none, given };
        Source source = Source::fromDefaults;
        QString folder;

        static NpmBinDir fromDefaults() { return {}; }
        static NpmBinDir none() { return {Source::none, {}}; }
        static NpmBinDir given(QString folder) { return {Source::given, std::move(folder)}; }
    };

    std::function<bool(const QString&)> isExecutable;
    QString environmentPATH;
    QString home;
    std::optional<QString> npmGlobalBinDir;
    // Listed from `home` when absent.
    std::optional<QStringList> nvmBinDirs;
    // The machine-wide folders searched after the per-user ones.
    QStringList systemBinDirs = defaultSystemBinDirs();

    // The detector for this machine, read afresh (PATH, home, the stored npm folder).
    static HarnessDetector current();

    QStringList searchDirectories() const;
    std::optional<QString> find(const QString& name) const;
    HarnessStatus status(const HarnessDefinition& definition) const;

    static QStringList defaultSystemBinDirs();
    // A regular file (after links) that this process may execute.
    static bool fileIsExecutable(const QString& path);
    // The bin folders of every nvm-installed Node version, last-sorting name first.
    static QStringList nvmVersionBinDirs(const QString& home);

    // The PATH for a child process: the extra folders, npm's folder, the
    // per-user and machine-wide folders and the nvm folders, each once and
    // ahead of the given PATH, which follows unchanged.
    static QString augmentedPATH(const std::optional<QString>& currentPATH, const QString& home,
                                 const QStringList& extraDirs = {},
                                 const NpmBinDir& npmGlobalBinDir = NpmBinDir::fromDefaults(),
                                 const std::optional<QStringList>& nvmBinDirs = std::nullopt);

    // This process's environment with PATH replaced by augmentedPATH of
    // our PATH and home folder and `extraDirs`: the environment of the agent
    // features' child processes.
    static QProcessEnvironment childEnvironment(const QStringList& extraDirs = {});

    // The user-defaults key under which the adapter installer stores npm's folder.
    static const QString npmGlobalBinDirKey;
};

} // namespace vantle
