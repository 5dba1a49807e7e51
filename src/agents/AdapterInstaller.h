#pragma once

#include "HarnessDefinition.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vantle {

// Installs an agent tool's adapter with npm ("npm install -g …") in the
// user's login shell, keeps its output line by line, and afterwards stores
// npm's global bin folder so that detection finds the new adapter. The
// screens share one per adapter (forAdapter()), so a screen closed and
// opened again shows the install still under way, and never starts a second
// one beside it; each screen looks at it through an AdapterInstallWatch of
// its own. The install runs in a process group of its own, gives up after
// kInstallTimeout, and ends with the program. GUI thread only.
class AdapterInstaller : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum class Kind { failed, idle, installing, succeeded };

        Kind kind = Kind::idle;
        // Why it failed; empty for the other kinds.
        QString message;

        static Phase failed(QString message) { return {Kind::failed, std::move(message)}; }
        static Phase of(Kind kind) { return {kind, {}}; }

        bool operator==(const Phase&) const = default;
    };

    // How long a cancelled install's process group has after SIGTERM.
    static constexpr int kCancelGraceMs = 2000;
    // An install still running after this is ended with its group and fails.
    static constexpr int kInstallTimeoutMs = 10 * 60 * 1000;
    // npm's own retries when its registry cannot be reached: a few seconds
    // in all, where its defaults wait more than a minute before giving up.
    static constexpr int kFetchRetries = 2;
    static constexpr int kFetchRetryMinMs = 1000;
    static constexpr int kFetchRetryMaxMs = 5000;
    // How long one request to the registry may take.
    static constexpr int kFetchTimeoutMs = 60000;

    explicit AdapterInstaller(QObject* parent = nullptr);

    // The installer of the adapter of the tool `harnessId`, made on first use
    // and kept for the rest of the program.
    static AdapterInstaller& forAdapter(const QString& harnessId);

    const Phase& phase() const { return m_phase; }
    // The command line, then the output of the current or last install.
    const QStringList& log() const { return m_log; }

    // Starts installing `harness`'s adapter unless an install runs. `onFinish`
    // runs once per started install, on the GUI thread, after the phase has
    // settled (also when this installer is gone by then).
    void install(const HarnessDefinition& harness, std::function<void()> onFinish);
    // Ends a running install (its whole process group) and returns to idle.
    void cancel();
    // The running install's process group leader, else 0.
    qint64 processId() const;
    void setTimeoutForTesting(int milliseconds) { m_timeoutMs = milliseconds; }
    // Runs the install in `shell` in place of the user's login shell.
    void setShellForTesting(QString shell) { m_shell = std::move(shell); }

    // npm's global bin folder ("<npm prefix -g>/bin"), or none.
    static QCoro::Task<std::optional<QString>> npmGlobalBinDirectory();
    // Stores that folder under "harness.npmGlobalBinDir" when npm names one.
    static QCoro::Task<> rememberNPMGlobalBinDir();

    // npm's own error message in its output: the first line npm marks as an
    // error ("npm error …", older "npm ERR! …") after the lines that only
    // name the code, without the mark; none when npm reported none.
    static std::optional<QString> npmErrorMessage(const QStringList& output);

    // The log lines of one chunk of output: pieces between line feeds, empty
    // ones dropped; a line feed right after a carriage return does not split.
    static QStringList outputLines(const QString& chunk);
    // What the login shell runs: `command` with our PATH ahead of the one the
    // login profile sets (a profile may replace PATH outright).
    static QString shellCommand(const QString& command);

signals:
    void phaseChanged();
    void logChanged();
    // An install has ended and the phase has settled (after `onFinish`).
    void finished();

private:
    static QCoro::Task<> finish(QPointer<AdapterInstaller> self, quint64 run, int exitCode,
                                QProcess::ExitStatus exitStatus, std::function<void()> onFinish);
    bool isCurrentRun(quint64 run) const { return run == m_run && m_phase.kind == Phase::Kind::installing; }
    static void endGroup(qint64 leader);
    void appendOutput(const QByteArray& chunk);
    QString failureMessage(int status) const;
    void timedOut(quint64 run);
    void setPhase(const Phase& phase);

    Phase m_phase;
    QStringList m_log;
    QPointer<QProcess> m_process;
    QString m_shell; // empty: the login shell
    int m_timeoutMs = kInstallTimeoutMs;
    bool m_timedOut = false;
    // Counts the installs started; the output and end of a cancelled one are
    // kept apart from a newer one.
    quint64 m_run = 0;
};

} // namespace vantle
