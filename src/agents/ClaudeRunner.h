#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace vantle {

// Where the search for the `claude` executable looks. The defaults are this
// machine's; tests point the folders elsewhere.
struct ClaudeSearch {
    // Searched first, in order.
    QStringList systemBinDirs{QStringLiteral("/usr/local/bin"), QStringLiteral("/opt/homebrew/bin")};
    // The value of HOME, or "" when it is not set.
    QString home;
    std::function<bool(const QString&)> isExecutable;
    // Asked last, with the command name as its one argument.
    QString whichProgram = QStringLiteral("/usr/bin/which");

    static ClaudeSearch current();
};

// Finds the Claude Code command-line tool.
class ClaudeRunner {
public:
    // The first executable of the fixed candidates, else what `which` answers.
    static std::optional<QString> findClaudeExecutable(const ClaudeSearch& search = ClaudeSearch::current());
    // The same search on a worker thread, so the GUI thread goes on while
    // `which` runs (up to 10 s).
    static QCoro::Task<std::optional<QString>> findClaudeExecutableAsync(ClaudeSearch search = ClaudeSearch::current());
    // The trimmed answer of `which name`, or none when it is empty.
    static std::optional<QString> which(const QString& name,
                                        const QString& whichProgram = QStringLiteral("/usr/bin/which"));
};

// What a run of the tool printed (standard output and error together, in
// the order written) and its exit status; ("", -1) when it could not start.
struct ClaudeRunResult {
    QString output;
    qint32 exitCode = -1;
    // It did not end in time and was killed with its group.
    bool timedOut = false;
};

// How long one run of the tool may take: it answers in seconds, and one
// that never ends would hold up whatever waits for it.
inline constexpr std::chrono::milliseconds kClaudeRunTimeout{30000};

// Runs `path` with `arguments` (no shell) in our unchanged environment and
// waits for it without blocking the GUI thread, killing it (and what it
// started) after `timeout`. Never throws.
QCoro::Task<ClaudeRunResult> runClaude(QString path, QStringList arguments,
                                       std::chrono::milliseconds timeout = kClaudeRunTimeout);

} // namespace vantle
