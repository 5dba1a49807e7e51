#include "ACPConnection.h"

#include "ACPMessages.h"
#include "ProcessGroup.h"
#include "RunningGroups.h"
#include "platform/Text.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <csignal>
#include <exception>

namespace vantle {

namespace {

const QString kSessionEnded = QStringLiteral("Session ended.");

// The last `count` grapheme clusters of `text`.
QString graphemeSuffix(const QString& text, int count) {
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype start = text.size();
    for (int i = 0; i < count; ++i) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous <= 0)
            return text;
        start = previous;
    }
    return text.mid(start);
}

// The start of `line` as a person can read it: undecodable bytes and
// control characters become U+FFFD, cut after `length` characters.
QString shownLine(QByteArrayView line, int length) {
    // Four bytes a character at most: enough to show `length` of them.
    const qsizetype decoded = std::min<qsizetype>(line.size(), qsizetype(length) * 4 + 4);
    QString text = QString::fromUtf8(line.first(decoded));
    for (QChar& c : text) {
        if (c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
        else if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    const QString cut = text::graphemePrefix(text, length);
    return cut.size() < text.size() || decoded < line.size() ? cut + QStringLiteral("\u2026") : cut;
}

// Completions belong to other code; a throwing one must not unwind the event loop.
template <typename Function, typename... Args>
void callSafely(const Function& function, Args&&... args) {
    if (!function)
        return;
    try {
        function(std::forward<Args>(args)...);
    } catch (...) {
    }
}

} // namespace

const QString ACPConnection::endedUnexpectedlyMessage =
    QStringLiteral("The Claude Code session ended unexpectedly.");

ACPConnection::ACPConnection(QString program, QProcessEnvironment environment, EventSink sink)
    : m_program(std::move(program)), m_environment(std::move(environment)), m_sink(std::move(sink)) {}

ACPConnection::~ACPConnection() {
    if (m_process) {
        ProcessGroup::terminate(*m_process, m_pid.load(), 0);
        RunningGroups::remove(m_pid.load());
    }
}

void ACPConnection::launch() {
    if (m_stopped || m_process)
        return;

    m_process = new QProcess(this);
    m_process->setProgram(m_program);
    m_process->setArguments({});
    m_process->setProcessEnvironment(m_environment);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    ProcessGroup::isolate(*m_process);
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        handleFinished(exitCode, status == QProcess::CrashExit);
    });
    connect(m_process, &QProcess::started, this, [this] { noteStarted(m_process->processId()); });
    // A start that fails is told here, and no finished follows.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            startFailed();
    });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ACPConnection::readStandardOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &ACPConnection::readStandardError);
    m_process->start(QIODevice::ReadWrite);
}

void ACPConnection::noteStarted(qint64 pid) {
    m_didStart = true;
    m_pid.store(pid);
    // Recorded until it has been reaped, for the way out and a crash.
    RunningGroups::add(pid);
}

void ACPConnection::startFailed() {
    QString message = m_process ? m_process->errorString() : QString();
    if (message.isEmpty())
        message = QStringLiteral("Unknown error");
    m_endedError = ACPError::processFailedToStart(message);
    failAllPending(*m_endedError);
}

void ACPConnection::sendRequest(const QString& method, const QJsonObject& params, Completion completion) {
    const qint64 id = m_nextRequestId++;
    if (m_endedError) {
        // Nothing would ever answer or fail it later.
        callSafely(completion, *m_endedError);
        return;
    }
    m_pending.emplace(id, std::move(completion));
    write(ACPMessages::request(id, method, params));
}

void ACPConnection::write(const QJsonObject& message) {
    // While the child starts the pipe takes it already.
    if (!m_process || m_process->state() == QProcess::NotRunning || m_endedError)
        return;
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\n');
    m_process->write(bytes);
}

void ACPConnection::readStandardOutput() {
    if (m_process)
        handleChunk(m_process->readAllStandardOutput());
}

void ACPConnection::readStandardError() {
    if (!m_process)
        return;
    const QByteArray chunk = m_process->readAllStandardError();
    if (chunk.isEmpty())
        return;
    // A stateful decoder: a character split across two reads stays whole.
    m_stderrTail = graphemeSuffix(m_stderrTail + m_stderrDecoder.decode(chunk), kStderrTailLength);
}

void ACPConnection::handleChunk(const QByteArray& chunk) {
    if (chunk.isEmpty())
        return;
    QByteArrayView rest(chunk);
    if (m_skippingLine) {
        const qsizetype newline = rest.indexOf('\n');
        if (newline < 0)
            return;
        m_skippingLine = false;
        rest = rest.sliced(newline + 1);
    }
    // Only the new bytes can hold the next line feed.
    qsizetype scanFrom = m_stdoutBuffer.size();
    m_stdoutBuffer.append(rest);
    qsizetype start = 0;
    for (;;) {
        const qsizetype newline = m_stdoutBuffer.indexOf('\n', scanFrom);
        if (newline < 0)
            break;
        const QByteArray line = m_stdoutBuffer.mid(start, newline - start);
        start = scanFrom = newline + 1;
        handleLine(line);
    }
    m_stdoutBuffer.remove(0, start);
    if (m_stdoutBuffer.size() > kMaxLineBytes) {
        noteUnreadable(m_stdoutBuffer);
        m_stdoutBuffer = QByteArray();
        m_skippingLine = true;
    }
}

void ACPConnection::flushLastLine() {
    if (!m_process)
        return;
    handleChunk(m_process->readAllStandardOutput());
    // The adapter's last message may lack its line feed.
    const QByteArray rest = std::exchange(m_stdoutBuffer, {});
    if (!std::exchange(m_skippingLine, false))
        handleLine(rest);
}

void ACPConnection::handleLine(const QByteArray& line) {
    if (line.trimmed().isEmpty() || m_stopping.load())
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return noteUnreadable(line);
    handleMessage(document.object(), line);
}

void ACPConnection::noteUnreadable(const QByteArray& line) {
    QMutexLocker locker(&m_unreadableLock);
    if (m_firstUnreadable.isEmpty())
        m_firstUnreadable = shownLine(line, kShownLineLength);
}

QString ACPConnection::firstUnreadableLine() const {
    QMutexLocker locker(&m_unreadableLock);
    return m_firstUnreadable;
}

void ACPConnection::handleMessage(const QJsonObject& message, const QByteArray& line) {
    const QJsonValue idValue = message.value(QStringLiteral("id"));
    const auto id = ACPMessages::integerId(idValue);

    if (id && !message.contains(QStringLiteral("method"))) {
        const auto entry = m_pending.find(*id);
        // A reply to nothing this client asked.
        if (entry == m_pending.end())
            return noteUnreadable(line);
        const Completion completion = std::move(entry->second);
        m_pending.erase(entry);

        const QJsonValue error = message.value(QStringLiteral("error"));
        if (error.isObject()) {
            const QJsonValue text = error.toObject().value(QStringLiteral("message"));
            callSafely(completion, ACPError::agentError(text.isString() ? text.toString()
                                                                         : QStringLiteral("Agent returned an error.")));
            return;
        }
        const QJsonValue result = message.value(QStringLiteral("result"));
        callSafely(completion, ACPOutcome<QJsonObject>(result.isObject() ? result.toObject() : QJsonObject()));
        return;
    }

    const QJsonValue methodValue = message.value(QStringLiteral("method"));
    if (!methodValue.isString())
        return noteUnreadable(line);
    const QString method = methodValue.toString();
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();

    if (method == QLatin1String("session/update")) {
        if (auto event = ACPMessages::parseSessionUpdate(params))
            emitEvent(std::move(*event));
    } else if (method == QLatin1String("session/request_permission")) {
        if (id)
            emitEvent(ACPEvent{ACPEvent::PermissionRequest{ACPMessages::parsePermissionRequest(*id, params)}});
    } else if (id) {
        write(ACPMessages::unsupportedMethod(idValue, method));
    }
}

void ACPConnection::handleFinished(int exitCode, bool crashed) {
    readStandardOutput();
    readStandardError();
    flushLastLine();
    if (m_stopping.load())
        return;
    // What the adapter started goes with it.
    signalGroup(SIGTERM, kLeftoverGraceMs);
    m_endedError = ACPError::agentError(endedUnexpectedlyMessage);
    failAllPending(*m_endedError);
    emitEvent(ACPEvent{ACPEvent::ProcessExited{static_cast<qint32>(exitCode), m_stderrTail, crashed}});
}

void ACPConnection::failAllPending(const ACPError& error) {
    // The table is emptied first: a completion that sends a new request
    // registers it in the new table.
    const std::map<qint64, Completion> taken = std::exchange(m_pending, {});
    for (const auto& [id, completion] : taken)
        callSafely(completion, error);
}

void ACPConnection::emitEvent(ACPEvent event) { callSafely(m_sink, std::move(event)); }

void ACPConnection::stop(int graceMs) {
    m_stopping.store(true);
    m_stopped = true;
    m_endedError = ACPError::agentError(kSessionEnded);
    if (m_process) {
        // No reading and no exit report any more; QProcess still reaps the child.
        disconnect(m_process, nullptr, this, nullptr);
        if (m_process->state() == QProcess::Starting) {
            // Its group exists once the child runs: it goes as soon as it does.
            QProcess* process = m_process;
            connect(process, &QProcess::started, this, [this, process, graceMs] {
                noteStarted(process->processId());
                signalGroup(SIGTERM, graceMs);
            });
        } else {
            signalGroup(SIGTERM, graceMs);
        }
    }
    failAllPending(*m_endedError);
}

void ACPConnection::signalGroup(int signal, int killAfterMs) {
    const qint64 leader = m_pid.load();
    if (!m_didStart || !m_process || (m_process->state() == QProcess::NotRunning && !ProcessGroup::isAlive(leader)))
        return;
    ProcessGroup::signal(leader, signal);
    // The whole group: a child may ignore SIGTERM that its leader obeyed.
    QTimer::singleShot(killAfterMs, m_process, [leader] {
        if (ProcessGroup::isAlive(leader))
            ProcessGroup::signal(leader, SIGKILL);
    });
}

void ACPConnection::shutdown(int graceMs) {
    if (!m_stopped)
        stop(graceMs);
    // A child still starting is waited for here, on this thread, so that
    // its group can be ended.
    if (m_process && m_process->state() == QProcess::Starting)
        m_process->waitForStarted(graceMs);
    if (m_process) {
        ProcessGroup::terminate(*m_process, m_pid.load(), graceMs);
        RunningGroups::remove(m_pid.load());
        delete m_process;
        m_process = nullptr;
    }
}

} // namespace vantle
