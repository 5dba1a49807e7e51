/*
 * Finds out whether an agent's command-line tool and its adapter are installed, and builds the
 * PATH for child processes. current() takes a snapshot of PATH, home folder and stored npm folder;
 * status() then resolves each name through find(), which walks searchDirectories() in order.
 * augmentedPATH() has an order of its own: it puts added folders ahead of the existing PATH,
 * whereas the search looks through PATH first.
 */
#include "HarnessDetector.h"

#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace vantle {

const QString HarnessDetector::npmGlobalBinDirKey = QStringLiteral("harness.npmGlobalBinDir");

namespace {

// Empty entries are dropped, so "/a::/b" gives two folders; a shell would read the gap as the
// current folder.
QStringList pathEntries(const QString& path) { return path.split(QLatin1Char(':'), Qt::SkipEmptyParts); }

std::optional<QString> processPATH() {
    if (!qEnvironmentVariableIsSet("PATH"))
        return std::nullopt;
    return qEnvironmentVariable("PATH");
}

} // namespace

QStringList HarnessDetector::defaultSystemBinDirs() {
    return {QStringLiteral("/usr/local/bin"), QStringLiteral("/opt/homebrew/bin")};
}

HarnessDetector HarnessDetector::current() {
    HarnessDetector detector;
    detector.isExecutable = &HarnessDetector::fileIsExecutable;
    detector.environmentPATH = processPATH().value_or(QString());
    detector.home = QDir::homePath();
    detector.npmGlobalBinDir = Defaults::standard().string(npmGlobalBinDirKey);
    return detector;
}

QStringList HarnessDetector::searchDirectories() const {
    QStringList dirs = pathEntries(environmentPATH);
    if (npmGlobalBinDir)
        dirs.append(*npmGlobalBinDir);
    dirs.append(home + QStringLiteral("/.local/bin"));
    dirs.append(home + QStringLiteral("/.local/node/bin"));
    dirs.append(systemBinDirs);
    // A given list replaces the look at the disk even when it is empty; only an unset one has
    // nvm's folder read.
    dirs.append(nvmBinDirs ? *nvmBinDirs : nvmVersionBinDirs(home));
    return dirs;
}

std::optional<QString> HarnessDetector::find(const QString& name) const {
    // The folder order decides between several copies: the first executable match wins. The list
    // is rebuilt for each name, so newly installed nvm versions are noticed when nvmBinDirs is
    // unset.
    for (const QString& dir : searchDirectories()) {
        const QString candidate = dir + QLatin1Char('/') + name;
        if (isExecutable && isExecutable(candidate))
            return candidate;
    }
    return std::nullopt;
}

HarnessStatus HarnessDetector::status(const HarnessDefinition& definition) const {
    const auto cli = find(definition.cliCommand);
    // The tool is checked before its adapter, so an adapter found without the tool still counts as
    // cliMissing.
    if (!cli)
        return HarnessStatus::cliMissing();
    // Names are the outer loop and folders the inner one: the preferred adapter in the last folder
    // beats the second choice in the first.
    for (const QString& adapter : definition.adapterCommands) {
        if (const auto adapterPath = find(adapter))
            return HarnessStatus::ready(*cli, *adapterPath);
    }
    return HarnessStatus::adapterMissing(*cli);
}

bool HarnessDetector::fileIsExecutable(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // stat() follows symbolic links, so a link to a program passes. The test for a regular file is
    // needed because folders usually carry the execute bit as well.
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return ::access(native.constData(), X_OK) == 0;
}

QStringList HarnessDetector::nvmVersionBinDirs(const QString& home) {
    const QString base = home + QStringLiteral("/.nvm/versions/node");
    QStringList names =
        QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Plain string order, not version order: nvm's names sort as text.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a > b; });
    // Greatest text first: "v20.1.0" comes before "v18.3.0", but "v9.0.0" before both.
    QStringList dirs;
    for (const QString& name : names)
        dirs.append(base + QLatin1Char('/') + name + QStringLiteral("/bin"));
    return dirs;
}

QString HarnessDetector::augmentedPATH(const std::optional<QString>& currentPATH, const QString& home,
                                       const QStringList& extraDirs, const NpmBinDir& npmGlobalBinDir,
                                       const std::optional<QStringList>& nvmBinDirs) {
    // An unset or empty PATH is replaced by the basic system folders, so that a child can still
    // find ordinary commands.
    const QString base = currentPATH && !currentPATH->isEmpty() ? *currentPATH : QStringLiteral("/usr/bin:/bin");
    const QStringList existing = pathEntries(base);
    // Starting from the existing entries means a folder already on PATH keeps its place and is not
    // moved to the front.
    QSet<QString> seen(existing.begin(), existing.end());

    QStringList candidates = extraDirs;
    switch (npmGlobalBinDir.source) {
    case NpmBinDir::Source::fromDefaults:
        if (const auto stored = Defaults::standard().string(npmGlobalBinDirKey))
            candidates.append(*stored);
        break;
    case NpmBinDir::Source::given:
        candidates.append(npmGlobalBinDir.folder);
        break;
    case NpmBinDir::Source::none:
        break;
    }
    candidates.append(home + QStringLiteral("/.local/node/bin"));
    candidates.append(home + QStringLiteral("/.local/bin"));
    candidates.append(QStringLiteral("/opt/homebrew/bin"));
    candidates.append(QStringLiteral("/usr/local/bin"));
    candidates.append(nvmBinDirs ? *nvmBinDirs : nvmVersionBinDirs(home));

    QStringList result;
    for (const QString& candidate : candidates) {
        // With PATH "/usr/bin:/usr/local/bin", home "/h", extra folder "/x", and no npm or nvm
        // folders, the result is
        // "/x:/h/.local/node/bin:/h/.local/bin:/opt/homebrew/bin:/usr/bin:/usr/local/bin".
        if (seen.contains(candidate))
            continue;
        seen.insert(candidate);
        result.append(candidate);
    }
    // The existing entries follow in their old order, with any repeats among them kept.
    result.append(existing);
    return result.join(QLatin1Char(':'));
}

QProcessEnvironment HarnessDetector::childEnvironment(const QStringList& extraDirs) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::optional<QString> path;
    if (environment.contains(QStringLiteral("PATH")))
        path = environment.value(QStringLiteral("PATH"));
    // The change is made in a copy for the child; the environment of this process stays as it is.
    environment.insert(QStringLiteral("PATH"), augmentedPATH(path, QDir::homePath(), extraDirs));
    return environment;
}

} // namespace vantle
