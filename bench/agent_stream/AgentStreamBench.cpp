// An agent's reply streamed into the run panel, as a person watches it: a
// fake adapter (this program, started as the panel's adapter) writes message
// chunks to the real ACPClient, whose updates the real ACPRunPanel shows.
// Reports, each beside its goal, with the same stream appended to a plain
// QPlainTextEdit (appendPlainText, read from the same pipe on the GUI
// thread) as the baseline of the same run:
// - a burst of 2,000 chunks: the GUI thread's longest stall, and when the
//   last chunk shows after the burst's end;
// - a steady 100 chunks a second (15 s here, VANTLE_BENCH_STEADY_SECONDS for
//   more): the longest stall and how far the screen falls behind the stream;
// - a transcript of 10,000 chunks (replies, thoughts, tool calls): how long
//   the panel takes to open over it again, to its first paint;
// - a turn of 2,000 tool calls at 80 a second, each pending, in progress,
//   then completed, with a line of text now and then: the longest stall, the
//   GUI thread's busy time with the panel open (against the same stream with
//   the panel closed), and when the last completed call shows after the
//   turn's end;
// - one chunk of a megabyte (a long code block): the longest stall;
// - one paragraph that only grows, 5,000 and 20,000 chunks of about 50
//   characters without a line break at once, and one line of a megabyte with
//   no break in one chunk: the longest stall, and when the end shows after
//   it was written (the baseline appends each chunk as a line of its own).
//
// "Shows" means painted: a chunk counts as shown when the panel (or the
// baseline's editor) paints with that chunk's marker in view.

#include "agents/ACPSessionController.h"
#include "agents/AgentSessionRegistry.h"
#include "ui/agents/ACPRunPanel.h"
#include "ui/agents/AgentTextView.h"
#include "ui/agents/RunTranscriptView.h"
#include "ui/agents/TranscriptRow.h"
#include "ui/components/ApplicationStyle.h"
#include "ui/components/Fonts.h"

#include "../common/BenchSupport.h"
#include "../common/StallStacks.h"
#include "StreamAdapter.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vantle;
using namespace vantle::bench;

namespace {

// ---- Measuring on the GUI thread ----

// The GUI thread's processor time.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The GUI thread's gaps, from a 1 ms timer.
class StallWatch {
public:
    StallWatch() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const qint64 cpu = threadCpuNs();
            m_longest = std::max(m_longest, double(m_sinceTick.nsecsElapsed()) / 1e6);
            m_longestOwn = std::max(m_longestOwn, double(cpu - m_cpuAtTick) / 1e6);
            m_sinceTick.restart();
            m_cpuAtTick = cpu;
        });
    }
    void start() {
        m_longest = 0;
        m_longestOwn = 0;
        m_sinceTick.start();
        m_cpuAtTick = threadCpuNs();
        m_ticker.start();
    }
    double stop() {
        m_ticker.stop();
        return m_longest;
    }
    // The most processor time the GUI thread spent between two ticks: the
    // part of a stall that is the program's own work, not the machine's.
    double longestOwn() const { return m_longestOwn; }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_cpuAtTick = 0;
    double m_longest = 0;
    double m_longestOwn = 0;
};

// The highest marker «n» in `text`, or -1.
int lastMarker(const QString& text) {
    const qsizetype open = text.lastIndexOf(QChar(0x00AB));
    if (open < 0)
        return -1;
    const qsizetype close = text.indexOf(QChar(0x00BB), open);
    return close < 0 ? -1 : text.mid(open + 1, close - open - 1).toInt();
}

// When each marker was first painted in view: an event filter on paints of
// the watched editor's viewport asks `visibleMarker` for the marker then in
// view.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<int()> visibleMarker) : m_visibleMarker(std::move(visibleMarker)) {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    std::map<int, qint64> shownAt; // marker -> first paint with it in view (ns)
    int highest = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Once a frame, before its painting: what it paints is what holds
        // now. Looking at every widget's paint would make this watch the
        // busiest thing in the panel.
        if (event->type() == QEvent::UpdateRequest) {
            const int marker = m_visibleMarker();
            if (marker > highest) {
                highest = marker;
                shownAt.emplace(marker, nowNs());
            }
        }
        return false;
    }

private:
    std::function<int()> m_visibleMarker;
};

// Runs the event loop, blocking while there is nothing to do (so that the
// GUI thread's processor time is the program's work), until `done` holds or
// `ms` pass.
bool runUntil(const std::function<bool()>& done, int ms) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(5);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return done();
}

std::vector<std::pair<int, qint64>> readTimes(const QString& path) {
    std::vector<std::pair<int, qint64>> times;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return times;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            times.emplace_back(parts[0].toInt(), parts[1].toLongLong());
    }
    return times;
}

struct StreamResult {
    double longestStallMs = 0;
    // From the last chunk's write to its first paint in view.
    double lastShownMs = -1;
    // The most any chunk waited from its write to its first paint in view.
    double worstLagMs = -1;
    bool complete = false;
    // The GUI thread's processor time over the stream's wall time, in percent.
    double busyPercent = 0;
    // The most processor time of the GUI thread in one stall.
    double longestOwnMs = 0;
    // The busy share in the stream's first and last five seconds.
    double busyFirstPercent = 0;
    double busyLastPercent = 0;
};


StreamResult result(const std::vector<std::pair<int, qint64>>& written, const PaintWatch& paints, double stall) {
    StreamResult r;
    r.longestStallMs = stall;
    if (written.empty())
        return r;
    r.complete = paints.highest >= written.back().first;
    double worst = 0;
    for (const auto& [i, at] : written) {
        const auto shown = paints.shownAt.lower_bound(i);
        if (shown == paints.shownAt.end()) {
            worst = -1;
            break;
        }
        worst = std::max(worst, double(shown->second - at) / 1e6);
    }
    r.worstLagMs = worst;
    const auto last = paints.shownAt.lower_bound(written.back().first);
    if (last != paints.shownAt.end())
        r.lastShownMs = double(last->second - written.back().second) / 1e6;
    return r;
}

// The highest completed tool call whose row shows, or -1.
int completedCallInView(RunTranscriptView* transcript) {
    const QList<TranscriptRow*> rows = transcript->rows();
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        TranscriptRow* row = rows[i];
        const QRect shown(row->mapTo(transcript->viewport(), QPoint()), row->size());
        if (!shown.intersects(transcript->viewport()->rect()))
            continue;
        if (row->item().kind.value == ACPSessionController::TranscriptItem::Kind::Case::toolCall &&
            row->item().kind.status == QLatin1String("completed"))
            return lastMarker(row->item().text);
    }
    return -1;
}

// The end of the panel's last reply, when the transcript shows it.
int panelMarkerInView(ACPRunPanel* panel) {
    RunTranscriptView* transcript = panel->transcript();
    const QList<TranscriptRow*> rows = transcript->rows();
    if (!rows.isEmpty() && !rows.last()->agentText())
        return completedCallInView(transcript);
    if (rows.isEmpty())
        return -1;
    AgentTextView* text = rows.last()->agentText();
    QTextCursor end(text->document());
    end.movePosition(QTextCursor::End);
    const QPoint bottom = text->viewport()->mapTo(transcript->viewport(), text->cursorRect(end).bottomLeft());
    if (!transcript->viewport()->rect().contains(bottom))
        return -1;
    // The marker of the last line drawn.
    const QTextBlock last = text->document()->lastBlock();
    const int marker = lastMarker(last.text());
    return marker >= 0 ? marker : lastMarker(last.previous().text());
}

struct Setup {
    QString adapterScript;
    QString timesPath;
    bench::StallStacks* stacks = nullptr;
};

// The panel over a fresh session, fed `stream`; returns what was measured.
StreamResult streamIntoPanel(AgentSessionRegistry& registry, const QString& cardId, const QString& stream,
                             const Setup& setup, int timeoutMs, bool panelOpen = true, int settleMs = 0) {
    std::vector<std::pair<int, qint64>> times;
    auto written = [&]() -> const std::vector<std::pair<int, qint64>>& {
        if (times.empty())
            times = readTimes(setup.timesPath);
        return times;
    };
    qputenv("VANTLE_BENCH_STREAM", stream.toUtf8());
    QFile::remove(setup.timesPath);
    Card card;
    card.id = cardId;
    card.title = QStringLiteral("Write the set-up guide");
    auto panel = std::make_unique<ACPRunPanel>(card, registry, QStringList{QDir::homePath()}, std::nullopt);
    panel->show();
    ACPSessionController* controller = registry.controller(cardId);
    using Kind = ACPSessionController::Phase::Kind;
    if (!runUntil([&] { return controller->phase().kind == Kind::running; }, 20000)) {
        std::fprintf(stderr, "agent_stream_bench: the session did not start (%s)\n",
                     qPrintable(controller->phase().message));
        return {};
    }
    // Closed, the session runs on in the registry with nothing to show.
    if (!panelOpen)
        panel.reset();
    PaintWatch paints([&] { return panel ? panelMarkerInView(panel.get()) : -1; });
    StallWatch stalls;
    setup.stacks->phase(qPrintable(QStringLiteral("the panel's %1").arg(stream)));
    stalls.start();
    const qint64 cpuStart = threadCpuNs();
    QElapsedTimer wall;
    wall.start();
    // The busy share second by second, to see whether it grows with the
    // transcript.
    std::vector<double> perSecond;
    qint64 cpuAtSecond = cpuStart;
    QTimer second;
    second.setInterval(1000);
    QObject::connect(&second, &QTimer::timeout, [&] {
        const qint64 cpu = threadCpuNs();
        perSecond.push_back(double(cpu - cpuAtSecond) / 1e7);
        cpuAtSecond = cpu;
    });
    second.start();
    runUntil([&] { return controller->phase().kind == Kind::ready; }, timeoutMs);
    second.stop();
    const double busy = 100.0 * double(threadCpuNs() - cpuStart) / double(std::max<qint64>(1, wall.nsecsElapsed()));
    // The last paints after the turn's end (a long text takes some turns).
    runUntil([&] { return !written().empty() && paints.highest >= written().back().first; }, settleMs);
    runUntil([] { return false; }, 600);
    const double stall = stalls.stop();
    StreamResult r = result(readTimes(setup.timesPath), paints, stall);
    r.busyPercent = busy;
    r.longestOwnMs = stalls.longestOwn();
    // The first and the last five whole seconds.
    auto average = [](auto from, auto to) {
        return from == to ? 0.0 : std::accumulate(from, to, 0.0) / double(to - from);
    };
    if (perSecond.size() >= 10) {
        r.busyFirstPercent = average(perSecond.begin(), perSecond.begin() + 5);
        r.busyLastPercent = average(perSecond.end() - 5, perSecond.end());
    }
    return r;
}

// The same stream read by the plainest client: a QProcess on the GUI thread,
// each chunk's text appended to a QPlainTextEdit.
StreamResult streamIntoPlainEditor(const QString& stream, const Setup& setup, int timeoutMs) {
    qputenv("VANTLE_BENCH_STREAM", stream.toUtf8());
    setup.stacks->phase(qPrintable(QStringLiteral("the plain editor's %1").arg(stream)));
    QFile::remove(setup.timesPath);
    QPlainTextEdit editor;
    editor.setReadOnly(true);
    editor.resize(720, 560);
    editor.show();
    QProcess adapter;
    QByteArray buffer;
    bool ended = false;
    QObject::connect(&adapter, &QProcess::readyReadStandardOutput, [&] {
        buffer += adapter.readAllStandardOutput();
        qsizetype newline;
        while ((newline = buffer.indexOf('\n')) >= 0) {
            const QJsonObject message = QJsonDocument::fromJson(buffer.left(newline)).object();
            buffer.remove(0, newline + 1);
            const QJsonObject update = message.value("params").toObject().value("update").toObject();
            if (update.value("sessionUpdate") == QLatin1String("agent_message_chunk"))
                editor.appendPlainText(update.value("content").toObject().value("text").toString());
            else if (message.contains("result") && message.value("result").toObject().contains("stopReason"))
                ended = true;
        }
    });
    adapter.start(setup.adapterScript, {});
    adapter.waitForStarted();
    adapter.write(R"({"jsonrpc":"2.0","id":1,"method":"session/prompt","params":{}})"
                  "\n");
    PaintWatch paints([&] {
        // The last line shows: appendPlainText keeps the view at its end.
        const QScrollBar* bar = editor.verticalScrollBar();
        if (bar->value() < bar->maximum())
            return -1;
        const QTextBlock last = editor.document()->lastBlock();
        const int marker = lastMarker(last.text());
        return marker >= 0 ? marker : lastMarker(last.previous().text());
    });
    StallWatch stalls;
    stalls.start();
    runUntil([&] { return ended; }, timeoutMs);
    runUntil([] { return false; }, 600);
    const double stall = stalls.stop();
    adapter.closeWriteChannel();
    adapter.waitForFinished(5000);
    StreamResult r = result(readTimes(setup.timesPath), paints, stall);
    r.longestOwnMs = stalls.longestOwn();
    return r;
}

void report(const char* what, const StreamResult& ours, const StreamResult& plain, const char* lagName,
            double ourLag, double plainLag, double lagGoal) {
    std::printf("agent_stream_bench %-10s longest stall %7.1f ms (goal < 50; %5.1f ms of it the GUI thread's own work), "
                "plain editor %7.1f ms (%5.1f), ratio %.2f\n",
                what, ours.longestStallMs, ours.longestOwnMs, plain.longestStallMs, plain.longestOwnMs,
                plain.longestStallMs > 0 ? ours.longestStallMs / plain.longestStallMs : 0);
    std::printf("agent_stream_bench %-10s %s %7.1f ms (goal < %.0f), plain editor %7.1f ms, ratio %.2f%s\n", what,
                lagName, ourLag, lagGoal, plainLag, plainLag > 0 ? ourLag / plainLag : 0,
                ours.complete ? "" : "  (the panel never showed the last chunk)");
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--adapter") == 0)
        return runAdapter();

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    bench::useTemporaryHome(home.path());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-bench-bus");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::installApplicationFont();
    // Drawn as the program draws: its style's scroll bars, not the default's.
    QApplication::setStyle(new ApplicationStyle);

    // Claude Code as the session finds it: a stand-in `claude`, and this
    // program as its adapter.
    const QString bin = home.path() + "/.local/bin";
    QDir().mkpath(bin);
    bench::StallStacks stacks;
    Setup setup{bin + "/claude-agent-acp", home.path() + "/chunk-times.txt", &stacks};
    auto script = [](const QString& path, const QByteArray& body) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    script(bin + "/claude", "exit 0\n");
    script(setup.adapterScript, "exec '" + QCoreApplication::applicationFilePath().toUtf8() + "' --adapter\n");
    qputenv("PATH", "/usr/bin:/bin");
    qputenv("VANTLE_BENCH_TIMES", setup.timesPath.toUtf8());

    AgentSessionRegistry registry;
    int steadySeconds = qEnvironmentVariableIntValue("VANTLE_BENCH_STEADY_SECONDS");
    if (steadySeconds <= 0)
        steadySeconds = 15;
    const QString steady = QStringLiteral("steady:%1").arg(steadySeconds);

    // A first reply in both, as a program that has shown text before: the
    // fonts' glyphs are cached.
    streamIntoPanel(registry, "warmup", "warmup", setup, 60000);
    streamIntoPlainEditor("warmup", setup, 60000);

    // One part alone when VANTLE_BENCH_ONLY names it (burst, steady, tools,
    // bigchunk, paragraph, bigline, long), for a closer look.
    const QString only = qEnvironmentVariable("VANTLE_BENCH_ONLY");
    auto runs = [&](const char* part) { return only.isEmpty() || only == QLatin1String(part); };

    if (runs("burst")) {
        // The burst.
        const StreamResult burst = streamIntoPanel(registry, "burst", "burst", setup, 60000);
        const StreamResult plainBurst = streamIntoPlainEditor("burst", setup, 60000);
        report("burst", burst, plainBurst, "last chunk shown after the burst's end", burst.lastShownMs,
               plainBurst.lastShownMs, 500);
    }
    if (runs("steady")) {
        // The steady stream.
        const StreamResult flow = streamIntoPanel(registry, "steady", steady, setup, (steadySeconds + 30) * 1000);
        const StreamResult plainFlow = streamIntoPlainEditor(steady, setup, (steadySeconds + 30) * 1000);
        std::printf("agent_stream_bench steady     %d chunks a second for %d s\n", kSteadyPerSecond, steadySeconds);
        report("steady", flow, plainFlow, "screen behind the stream at most", flow.worstLagMs, plainFlow.worstLagMs,
               500);
    }
    if (runs("tools")) {
        // A turn of tool calls, with the panel open and with it closed.
        const StreamResult tools = streamIntoPanel(registry, "tools", "tools", setup, 120000);
        const StreamResult toolsClosed = streamIntoPanel(registry, "tools-closed", "tools", setup, 120000, false);
        std::printf("agent_stream_bench tools      %d tool calls at %d a second: longest stall %7.1f ms (goal < 50; %5.1f ms "
                    "own work), panel closed %7.1f ms (%5.1f), ratio %.2f\n",
                    kToolCalls, kToolCallsPerSecond, tools.longestStallMs, tools.longestOwnMs, toolsClosed.longestStallMs,
                    toolsClosed.longestOwnMs,
                    toolsClosed.longestStallMs > 0 ? tools.longestStallMs / toolsClosed.longestStallMs : 0);
        std::printf("agent_stream_bench tools      GUI thread busy %5.1f %% (goal < 20), panel closed %5.1f %%, ratio %.2f; "
                    "first 5 s %5.1f %%, last 5 s %5.1f %%\n",
                    tools.busyPercent, toolsClosed.busyPercent,
                    toolsClosed.busyPercent > 0 ? tools.busyPercent / toolsClosed.busyPercent : 0, tools.busyFirstPercent,
                    tools.busyLastPercent);
        std::printf("agent_stream_bench tools      last completed call shown %7.1f ms after the turn's end (goal < 500)%s\n",
                    tools.lastShownMs, tools.complete ? "" : "  (the panel never showed the last call)");
    }
    if (runs("bigchunk")) {
        // One chunk of a megabyte.
        const StreamResult big = streamIntoPanel(registry, "bigchunk", "bigchunk", setup, 120000, true, 60000);
        const StreamResult plainBig = streamIntoPlainEditor("bigchunk", setup, 120000);
        report("1 MB chunk", big, plainBig, "shown after it was written", big.lastShownMs, plainBig.lastShownMs, 500);
    }
    if (runs("paragraph")) {
        for (const int chunks : {5'000, 20'000}) {
            const QString stream = QStringLiteral("paragraph:%1").arg(chunks);
            const StreamResult paragraph = streamIntoPanel(registry, stream, stream, setup, 600000, true, 120000);
            const StreamResult plain = streamIntoPlainEditor(stream, setup, 600000);
            const QByteArray what = QStringLiteral("%1 chunks in one paragraph").arg(chunks).toUtf8();
            report(what.constData(), paragraph, plain, "last chunk shown after it was written", paragraph.lastShownMs,
                   plain.lastShownMs, 500);
        }
    }
    if (runs("bigline")) {
        const StreamResult line = streamIntoPanel(registry, "bigline", "bigline", setup, 120000, true, 60000);
        const StreamResult plainLine = streamIntoPlainEditor("bigline", setup, 120000);
        report("1 MB line", line, plainLine, "shown after it was written", line.lastShownMs, plainLine.lastShownMs, 500);
    }

    if (runs("long")) {
        // A long run (replies, thoughts, tool calls) streamed as fast as the
        // pipe goes, then the panel opened again over it.
        const StreamResult longRun = streamIntoPanel(registry, "long", "transcript", setup, 120000);
        std::printf("agent_stream_bench long run   %d chunks with tool calls at full speed: longest stall %7.1f ms "
                    "(goal < 50; %5.1f ms own work)\n",
                    kTranscriptChunks, longRun.longestStallMs, longRun.longestOwnMs);
        ACPSessionController* controller = registry.controller("long");
        Card card;
        card.id = "long";
        card.title = QStringLiteral("Write the set-up guide");
        QElapsedTimer opening;
        bool painted = false;
        stacks.phase("reopening");
        opening.start();
        auto panel = std::make_unique<ACPRunPanel>(card, registry, QStringList{QDir::homePath()}, std::nullopt);
        PaintWatch panelPaint([&] {
            painted = true;
            return 0;
        });
        panel->show();
        runUntil([&] { return painted; }, 30000);
        const double reopenMs = double(opening.nsecsElapsed()) / 1e6;
        // Earlier rows are made as the person scrolls up to them: from the end
        // to the top, a screen at a time.
        stacks.phase("scrolling up");
        StallWatch scrollStalls;
        scrollStalls.start();
        QElapsedTimer scrolling;
        scrolling.start();
        RunTranscriptView* transcript = panel->transcript();
        while (transcript->verticalScrollBar()->value() > 0 && scrolling.elapsed() < 120000) {
            transcript->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
            runUntil([] { return false; }, 30);
        }
        const double scrollMs = double(scrolling.nsecsElapsed()) / 1e6;
        const double scrollStall = scrollStalls.stop();
        const double scrollOwn = scrollStalls.longestOwn();
        int items = int(controller->transcript().size());
        panel.reset();

        // The baseline: the same text, appended chunk by chunk to a new editor.
        stacks.phase("the plain editor's reopening");
        QElapsedTimer plainOpening;
        plainOpening.start();
        QPlainTextEdit editor;
        for (int i = 0; i < kTranscriptChunks; ++i)
            editor.appendPlainText(chunkPlain(i));
        painted = false;
        PaintWatch editorPaint([&] {
            painted = true;
            return 0;
        });
        editor.resize(720, 560);
        editor.show();
        runUntil([&] { return painted; }, 30000);
        const double plainReopenMs = double(plainOpening.nsecsElapsed()) / 1e6;
        std::printf("agent_stream_bench reopen     a transcript of %d chunks (%d items) opens in %7.1f ms (goal < 300), "
                    "plain editor %7.1f ms, ratio %.2f\n",
                    kTranscriptChunks, items, reopenMs, plainReopenMs, plainReopenMs > 0 ? reopenMs / plainReopenMs : 0);
        std::printf("agent_stream_bench reopen     scrolled up a page every 30 ms to the first row in %7.1f ms; longest "
                    "stall %5.1f ms (goal < 50; %5.1f ms own work)\n",
                    scrollMs, scrollStall, scrollOwn);
    }
    stacks.phase("the end");
    stacks.report();
    registry.stopAll();
    AgentSessionRegistry::waitForStoppedAdapters(10000);
    return 0;
}
