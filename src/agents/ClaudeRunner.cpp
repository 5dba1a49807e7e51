/*
 * Locates the `claude` executable and runs it. The search tries fixed paths through the
 * isExecutable callback and starts a `which` child when none of them passes; that wait blocks the
 * calling thread, so the async form moves the whole search to the background pool. runClaude() is
 * a coroutine that leaves starting, waiting and the timeout to ProcessRun and maps the outcome to
 * a ClaudeRunResult.
 */
#include "ClaudeRunner.h"

#include "HarnessDetector.h"
#include "ProcessRun.h"
#include "platform/BackgroundPool.h"
#include "platform/Text.h"

#include <QCoroFuture>
#include <QProcess>
#include <QtConcurrent>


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
        // Calling an empty std::function would throw; with no callback set, each fixed path is
        // passed over and `which` decides.
        if (search.isExecutable && search.isExecutable(candidate))
            return candidate;
    }
    return which(QStringLiteral("claude"), search.whichProgram);
}

QCoro::Task<std::optional<QString>> ClaudeRunner::findClaudeExecutableAsync(ClaudeSearch search) {
    // The lambda owns the search settings, and their isExecutable callback runs on the worker
    // thread, so it must not rely on the GUI thread.
    QFuture<std::optional<QString>> found =
        QtConcurrent::run(BackgroundPool::instance(), [search = std::move(search)] { return findClaudeExecutable(search); });
    co_return co_await found;
}

std::optional<QString> ClaudeRunner::which(const QString& name, const QString& whichProgram) {
    QProcess process;
    process.setProgram(whichProgram);
    process.setArguments({name});
    // With null input the child cannot sit waiting for a terminal, and with errors discarded only
    // standard output is read as the answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    if (!process.waitForFinished(kWhichTimeoutMs)) {
        process.kill();
        // kill() merely sends the signal; this wait lets the child end before the QProcess is
        // destroyed.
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

// Path and arguments are taken by value because the coroutine outlives the call: references could
// dangle after the first suspension.
QCoro::Task<ClaudeRunResult> runClaude(QString path, QStringList arguments,
                                       std::chrono::milliseconds timeout) {
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    auto awaited1 = ProcessRun::runToEnd(process, timeout);
    const ProcessRun run = co_await awaited1;
    if (!run.started)
        co_return ClaudeRunResult{QString(), -1};
    // Whatever was printed before the timeout is dropped, so a caller does not mistake part of an
    // answer for a whole one.
    if (run.timedOut)
        co_return ClaudeRunResult{QString(), -1, true};
    // Output that cannot be decoded becomes an empty string while the exit code is kept, so an
    // empty output does not by itself mean failure.
    co_return ClaudeRunResult{text::strictUtf8(run.output).value_or(QString()), run.exitCode};
}

} // namespace vantle
