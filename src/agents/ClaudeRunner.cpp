#include "ClaudeRunner.h"

#include "HarnessDetector.h"
#include "ProcessGroup.h"
#include "platform/Text.h"

#include <QProcess>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace vantle {

namespace {

// `which` answers at once; this only guards against a wedged child.
constexpr int kWhichTimeoutMs = 10000;

} // namespace

ClaudeSearch ClaudeSearch::current() {
    ClaudeSearch search;
    search.home = qEnvironmentVariable("HOME");
    search.isExecutable = &HarnessDetector::fileIsExecutable;
    return search;
}

std::optional<QString> ClaudeRunner::findClaudeExecutable(const ClaudeSearch& search) {
    QStringList candidates;
    for (const QString& dir : search.systemBinDirs)
        candidates.append(dir + QStringLiteral("/claude"));
    candidates.append(search.home + QStringLiteral("/.local/bin/claude"));
    candidates.append(search.home + QStringLiteral("/.local/node/bin/claude"));
    candidates.append(search.home + QStringLiteral("/.nvm/versions/node/current/bin/claude"));
    for (const QString& candidate : candidates) {
        if (search.isExecutable && search.isExecutable(candidate))
            return candidate;
    }
    return which(QStringLiteral("claude"), search.whichProgram);
}

std::optional<QString> ClaudeRunner::which(const QString& name, const QString& whichProgram) {
    QProcess process;
    process.setProgram(whichProgram);
    process.setArguments({name});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    if (!process.waitForFinished(kWhichTimeoutMs)) {
        process.kill();
        process.waitForFinished(-1);
        return std::nullopt;
    }
    const auto answer = text::strictUtf8(process.readAllStandardOutput());
    if (!answer)
        return std::nullopt;
    const QString path = text::trimmed(*answer);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QCoro::Task<ClaudeRunResult> runClaude(QString path, QStringList arguments) {
    QByteArray output;
    auto process = std::make_unique<QProcess>();
    process->setProgram(path);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    ProcessGroup::isolate(*process);

    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(),
                     [&output, p = process.get()] { output += p->readAllStandardOutput(); });

    process->start(QIODevice::ReadOnly);
    if (!process->waitForStarted(-1))
        co_return ClaudeRunResult{QString(), -1};

    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get(), &QProcess::finished);
    output += process->readAllStandardOutput();
    const qint32 exitCode = process->exitCode();
    co_return ClaudeRunResult{text::strictUtf8(output).value_or(QString()), exitCode};
}

} // namespace vantle
