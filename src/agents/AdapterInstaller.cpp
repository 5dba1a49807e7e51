#include "AdapterInstaller.h"

#include "HarnessDetector.h"
#include "LoginShell.h"
#include "ProcessGroup.h"
#include "ProcessRun.h"
#include "platform/Defaults.h"
#include "platform/Text.h"

#include <QCoreApplication>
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

} // namespace

AdapterInstaller::AdapterInstaller(QObject* parent) : QObject(parent) {}

QString AdapterInstaller::shellCommand(const QString& command) {
    const QString ourPATH = HarnessDetector::childEnvironment().value(QStringLiteral("PATH"));
    return QStringLiteral("env ") + shellQuoted(QStringLiteral("PATH=") + ourPATH) +
           QStringLiteral(":\"$PATH\" ") + command;
}

void AdapterInstaller::install(const HarnessDefinition& harness, std::function<void()> onFinish) {
    if (m_phase.kind == Phase::Kind::installing)
        return;
    const quint64 run = ++m_run;
    setPhase(Phase::of(Phase::Kind::installing));
    m_log = {QStringLiteral("$ ") + harness.adapterInstallCommand};
    emit logChanged();

    // Not a child of the installer: npm finishes even when the screen that
    // asked for it closes, and then the process deletes itself.
    auto* process = new QProcess();
    process->setProgram(m_shell.isEmpty() ? loginShell() : m_shell);
    process->setArguments({QStringLiteral("-lc"), shellCommand(harness.adapterInstallCommand)});
    process->setProcessEnvironment(HarnessDetector::childEnvironment());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    ProcessGroup::isolate(*process);
    m_process = process;

    QPointer<AdapterInstaller> self(this);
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
                if (onFinish)
                    onFinish();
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
    // that it is over.
    if (onFinish)
        onFinish();
}

QString AdapterInstaller::failureMessage(int status) const {
    const QString prefix = QStringLiteral("Install exited with status ") + QString::number(status);
    const QStringList output = m_log.mid(1);
    if (std::none_of(output.begin(), output.end(), isPermissionFailure))
        return prefix + QStringLiteral(". Is npm installed?");
    // A global install without the rights to npm's folder: npm's own last
    // words say where it tried to write.
    return prefix + QStringLiteral(": npm isn't allowed to write to its global folder.\n") +
           output.mid(qMax<qsizetype>(0, output.size() - kOutputTailLines)).join(QLatin1Char('\n'));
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
    QTimer::singleShot(kCancelGraceMs, QCoreApplication::instance(),
                       [leader] { ProcessGroup::signal(leader, SIGKILL); });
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
