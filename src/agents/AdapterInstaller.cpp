#include "AdapterInstaller.h"

#include "HarnessDetector.h"
#include "LoginShell.h"
#include "ProcessGroup.h"
#include "ProcessRun.h"
#include "RunningGroups.h"
#include "platform/Defaults.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>

namespace vantle {

namespace {

// npm's words when it may not write to its global folder.
bool isPermissionFailure(const QString& line) {
    return line.contains(QLatin1String("EACCES")) || line.contains(QLatin1String("EPERM")) ||
           line.contains(QLatin1String("permission denied"), Qt::CaseInsensitive);
}

constexpr int kOutputTailLines = 5;

// What the shell says when it finds no npm to run.
constexpr int kCommandNotFound = 127;

// The install's environment: ours, with npm told to give up soon on a
// registry it cannot reach. Settings the user made in the environment stay.
QProcessEnvironment installEnvironment() {
    QProcessEnvironment environment = HarnessDetector::childEnvironment();
    const std::pair<const char*, int> settings[] = {
        {"npm_config_fetch_retries", AdapterInstaller::kFetchRetries},
        {"npm_config_fetch_retry_mintimeout", AdapterInstaller::kFetchRetryMinMs},
        {"npm_config_fetch_retry_maxtimeout", AdapterInstaller::kFetchRetryMaxMs},
        {"npm_config_fetch_timeout", AdapterInstaller::kFetchTimeoutMs},
    };
    for (const auto& [name, value] : settings) {
        if (!environment.contains(QLatin1String(name)))
            environment.insert(QLatin1String(name), QString::number(value));
    }
    return environment;
}

// Ends what is left of a finished install's group later, or forgets it now.
void settleGroup(qint64 leader) {
    if (!ProcessGroup::isAlive(leader))
        RunningGroups::remove(leader);
}

} // namespace

AdapterInstaller::AdapterInstaller(QObject* parent) : QObject(parent) {}

AdapterInstaller& AdapterInstaller::forAdapter(const QString& harnessId) {
    // Kept for the rest of the program, as the installs they run are.
    static auto* const installers = new QHash<QString, AdapterInstaller*>;
    AdapterInstaller*& installer = (*installers)[harnessId];
    if (!installer)
        installer = new AdapterInstaller;
    return *installer;
}

qint64 AdapterInstaller::processId() const { return m_process ? m_process->processId() : 0; }

QString AdapterInstaller::shellCommand(const QString& command) {
    const QString ourPATH = HarnessDetector::childEnvironment().value(QStringLiteral("PATH"));
    return QStringLiteral("env ") + shellQuoted(QStringLiteral("PATH=") + ourPATH) +
           QStringLiteral(":\"$PATH\" ") + command;
}

void AdapterInstaller::install(const HarnessDefinition& harness, std::function<void()> onFinish) {
    if (m_phase.kind == Phase::Kind::installing)
        return;
    const quint64 run = ++m_run;
    m_timedOut = false;
    setPhase(Phase::of(Phase::Kind::installing));
    m_log = {QStringLiteral("$ ") + harness.adapterInstallCommand};
    emit logChanged();

    // Not a child of the installer: npm finishes even when the installer
    // goes, and then the process deletes itself (or goes with the program).
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(m_shell.isEmpty() ? loginShell() : m_shell);
    process->setArguments({QStringLiteral("-lc"), shellCommand(harness.adapterInstallCommand)});
    process->setProcessEnvironment(installEnvironment());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    ProcessGroup::isolate(*process);
    m_process = process;

    QPointer<AdapterInstaller> self(this);
    // Listed from its start, so that quitting ends it.
    connect(process, &QProcess::started, process, [process] { RunningGroups::add(process->processId()); });
    connect(process, &QProcess::readyReadStandardOutput, process, [self, run, process] {
        const QByteArray chunk = process->readAllStandardOutput();
        if (self && self->isCurrentRun(run))
            self->appendOutput(chunk);
    });
    connect(process, &QProcess::finished, process,
            [self, run, process, onFinish](int exitCode, QProcess::ExitStatus exitStatus) {
                const QByteArray rest = process->readAllStandardOutput();
                if (self && self->isCurrentRun(run))
                    self->appendOutput(rest);
                settleGroup(process->property("leader").toLongLong());
                process->deleteLater();
                finish(self, run, exitCode, exitStatus, onFinish);
            });

    // A start that fails is told by errorOccurred, and no finished follows.
    connect(process, &QProcess::errorOccurred, process,
            [self, run, process, onFinish](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return;
                if (self && self->isCurrentRun(run)) {
                    self->m_process = nullptr;
                    self->setPhase(Phase::failed(process->errorString()));
                }
                process->deleteLater();
                if (onFinish && self)
                    onFinish();
            });

    connect(process, &QProcess::started, process, [process] {
        process->setProperty("leader", process->processId());
    });
    QTimer::singleShot(m_timeoutMs, process, [self, run, process] {
        if (self && self->isCurrentRun(run))
            self->m_timedOut = true;
        endGroup(process->processId());
    });
    process->start(QIODevice::ReadOnly);
}

QCoro::Task<> AdapterInstaller::finish(QPointer<AdapterInstaller> self, quint64 run, int exitCode,
                                       QProcess::ExitStatus exitStatus, std::function<void()> onFinish) {
    if (exitStatus == QProcess::NormalExit && exitCode == 0) {
        co_await rememberNPMGlobalBinDir();
        if (self && self->isCurrentRun(run))
            self->setPhase(Phase::of(Phase::Kind::succeeded));
    } else if (self && self->isCurrentRun(run)) {
        self->setPhase(Phase::failed(self->failureMessage(exitCode)));
    }
    // A cancelled install keeps its idle phase, but its caller still learns
    // that it is over; an installer that is gone has no caller left to tell.
    if (onFinish && self)
        onFinish();
    if (self && run == self->m_run)
        emit self->finished();
}

QString AdapterInstaller::failureMessage(int status) const {
    if (m_timedOut) {
        const QString span = m_timeoutMs >= 60000 ? QString::number(m_timeoutMs / 60000) + QStringLiteral(" minutes")
                                                  : QString::number(m_timeoutMs / 1000) + QStringLiteral(" seconds");
        return QStringLiteral("The install did not finish within ") + span + QStringLiteral(" and was stopped.");
    }
    const QString prefix = QStringLiteral("Install exited with status ") + QString::number(status);
    const QStringList output = m_log.mid(1);
    if (std::none_of(output.begin(), output.end(), isPermissionFailure)) {
        // npm ran and said why; only a shell that found no npm leaves the question.
        const std::optional<QString> npmSaid = npmErrorMessage(output);
        if (npmSaid && status != kCommandNotFound)
            return prefix + QStringLiteral(": ") + *npmSaid;
        return prefix + QStringLiteral(". Is npm installed?");
    }
    // A global install without the rights to npm's folder: npm's own last
    // words say where it tried to write.
    return prefix + QStringLiteral(": npm isn't allowed to write to its global folder.\n") +
           output.mid(qMax<qsizetype>(0, output.size() - kOutputTailLines)).join(QLatin1Char('\n'));
}

std::optional<QString> AdapterInstaller::npmErrorMessage(const QStringList& output) {
    static const QRegularExpression mark(QStringLiteral("^npm (?:error|ERR!)(?: |$)"));
    // The lines before the message only name the failure's code and place.
    static const QRegularExpression keyLine(QStringLiteral("^(?:code|errno|syscall|path|dest|signal|cwd) \\S+$"));
    for (const QString& line : output) {
        const QRegularExpressionMatch found = mark.match(line);
        if (!found.hasMatch())
            continue;
        const QString text = line.mid(found.capturedLength());
        // Indented lines continue a message (a stack, an object).
        if (text.trimmed().isEmpty() || text.front().isSpace() || keyLine.match(text).hasMatch())
            continue;
        return text.trimmed();
    }
    return std::nullopt;
}

void AdapterInstaller::cancel() {
    if (m_process && m_process->state() == QProcess::Starting) {
        // The group exists once the shell runs: it goes as soon as it starts.
        QProcess* process = m_process;
        connect(process, &QProcess::started, process, [process] { endGroup(process->processId()); });
    } else if (m_process && m_process->state() == QProcess::Running) {
        endGroup(m_process->processId());
    }
    m_process = nullptr;
    if (m_phase.kind == Phase::Kind::installing)
        setPhase(Phase::of(Phase::Kind::idle));
}

void AdapterInstaller::endGroup(qint64 leader) {
    // npm starts children of its own: the whole group goes.
    ProcessGroup::signal(leader, SIGTERM);
    // Also when the shell is gone by then: a child that ignored SIGTERM
    // keeps the group (and so its id) alive.
    QTimer::singleShot(kCancelGraceMs, QCoreApplication::instance(), [leader] {
        ProcessGroup::signal(leader, SIGKILL);
        RunningGroups::remove(leader);
    });
}

void AdapterInstaller::appendOutput(const QByteArray& chunk) {
    if (chunk.isEmpty())
        return;
    const std::optional<QString> text = text::strictUtf8(chunk);
    if (!text)
        return;
    const QStringList lines = outputLines(*text);
    if (lines.isEmpty())
        return;
    m_log.append(lines);
    emit logChanged();
}

QStringList AdapterInstaller::outputLines(const QString& chunk) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        if (chunk.at(i) != QLatin1Char('\n') || (i > 0 && chunk.at(i - 1) == QLatin1Char('\r')))
            continue;
        if (i > start)
            lines.append(chunk.mid(start, i - start));
        start = i + 1;
    }
    if (start < chunk.size())
        lines.append(chunk.mid(start));
    return lines;
}

QCoro::Task<std::optional<QString>> AdapterInstaller::npmGlobalBinDirectory() {
    QProcess process;
    process.setProgram(loginShell());
    process.setArguments({QStringLiteral("-c"), QStringLiteral("npm prefix -g")});
    process.setProcessEnvironment(HarnessDetector::childEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const ProcessRun run = co_await ProcessRun::runToEnd(process);
    if (!run.exitedCleanly())
        co_return std::nullopt;
    const std::optional<QString> text = text::strictUtf8(run.output);
    if (!text)
        co_return std::nullopt;
    const QString prefix = text::trimmed(*text);
    if (prefix.isEmpty())
        co_return std::nullopt;
    co_return prefix + QStringLiteral("/bin");
}

QCoro::Task<> AdapterInstaller::rememberNPMGlobalBinDir() {
    if (const std::optional<QString> folder = co_await npmGlobalBinDirectory())
        Defaults::standard().setString(HarnessDetector::npmGlobalBinDirKey, *folder);
}

void AdapterInstaller::setPhase(const Phase& phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

} // namespace vantle
