// The desktop program's start: time to the main window's first paint against
// a bare Qt window's (goal at most 2x), the longest GUI-thread stall while it
// starts on 10,000 cards and 10,000 notes and while create_file runs on that
// vault (goal under 50 ms each), and the resident memory after start-up
// (goal under 100 MB), and the time from quitting to the process being gone
// (goal under 0.5 s) beside a bare Qt window's. A report, not a pass or fail.
#include "../common/BenchSupport.h"

#include "mcp/MCPToolHandler.h"
#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "vault/FolderIndexer.h"
#include "vault/FolderManager.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace vantle;

namespace {

constexpr int kCards = 10'000;
constexpr int kNotes = 10'000;
constexpr int kPaintRuns = 15; // start-up timings are noisy: many short runs
constexpr int kFullRuns = 3;   // each waits for start-up to settle

void populate(const QString& notesFolder) {
    DatabaseManager manager(false);
    manager.dbQueue().write([](db::Connection& conn) {
        const QString column = QStringLiteral("BENCH-COLUMN");
        conn.execute(QStringLiteral("INSERT INTO columns (id, title, position, createdAt, type) "
                                    "VALUES (?, 'This Week', 1, ?, 'standard')"),
                     {column, 1.7e9});
        for (int i = 0; i < kCards; ++i) {
            conn.execute(
                QStringLiteral("INSERT INTO cards (id, columnId, title, position, source, cardType, isDone, "
                               "createdAt, updatedAt) VALUES (?, ?, ?, ?, 'manual', 'task', 0, ?, ?)"),
                {QStringLiteral("CARD-%1").arg(i), column, QStringLiteral("Card %1").arg(i), i, 1.7e9 + i,
                 1.7e9 + i});
        }
    });
    // A returning user: the first start shows the board, not the first-run screens.
    Defaults(AppPaths::configDir() + "/defaults.json").setBool(QStringLiteral("onboardingCompleted"), true);
    QDir().mkpath(notesFolder + "/notes");
    for (int i = 0; i < kNotes; ++i) {
        QFile note(notesFolder + QStringLiteral("/notes/note-%1.md").arg(i));
        note.open(QIODevice::WriteOnly);
        note.write(QStringLiteral("---\ntags: [bench]\n---\n# Note %1\n\nSome words.\n").arg(i).toUtf8());
    }
}

struct Launch {
    qint64 firstPaintMs = -1;
    qint64 longestStallMs = -1;
    qint64 rssKb = -1;
    qint64 quitMs = -1;    // from the quit signal to the process being gone
    QByteArray probeLines; // what the start-up probe printed
};

enum class Until {
    FirstPaint, // killed once it has painted
    Exit,       // runs until it ends by itself
    Settled,    // quit with SIGTERM (the Quit command's path) once start-up has settled
    Painted,    // quit with SIGTERM once it has painted
};

// Runs `program` until `until`, timing its first paint and its quit.
Launch launch(const QString& program, const QProcessEnvironment& env, Until until,
              const QStringList& arguments = {}) {
    Launch result;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray output;
    qint64 quitAt = -1;
    const auto quitNow = [&] {
        if (quitAt >= 0)
            return;
        quitAt = clock.elapsed();
        process.terminate();
    };
    while (process.waitForReadyRead(60000) || process.state() == QProcess::Running) {
        output += process.readAll();
        if (result.firstPaintMs < 0 && output.contains("[startup-probe] first-paint")) {
            result.firstPaintMs = clock.elapsed();
            if (until == Until::FirstPaint) {
                process.kill();
                break;
            }
            if (until == Until::Painted)
                quitNow();
        }
        const qsizetype at = output.indexOf("longest-stall-ms=");
        if (at >= 0 && output.indexOf('\n', at) > 0 && result.longestStallMs < 0) {
            const QList<QByteArray> fields = output.mid(at, output.indexOf('\n', at) - at).split(' ');
            result.longestStallMs = fields.value(0).split('=').value(1).toLongLong();
            result.rssKb = fields.value(1).split('=').value(1).toLongLong();
            if (until == Until::Settled)
                quitNow();
        }
        if (process.state() != QProcess::Running)
            break;
        if (clock.elapsed() > 120000) {
            process.kill();
            break;
        }
    }
    process.waitForFinished(30000);
    if (quitAt >= 0 && process.state() == QProcess::NotRunning)
        result.quitMs = clock.elapsed() - quitAt;
    output += process.readAll();
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("[startup-probe]"))
            result.probeLines += line + '\n';
    }
    return result;
}

qint64 median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// The longest gap of a 1 ms timer on this thread while `work` runs.
template <typename Work> qint64 longestStall(Work work) {
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.elapsed());
        sinceTick.restart();
    });
    ticker.start();
    work();
    longest = std::max(longest, sinceTick.elapsed());
    return longest;
}

} // namespace

int main(int argc, char** argv) {
    // VANTLE_BENCH_HOME keeps the populated home for profiling the program
    // by hand; by default a temporary one is made and removed.
    const QString keptHome = qEnvironmentVariable("VANTLE_BENCH_HOME");
    QTemporaryDir temporaryHome;
    const QString home = keptHome.isEmpty() ? temporaryHome.path() : keptHome;
    const bool populated = !keptHome.isEmpty() && QFileInfo::exists(keptHome + "/Documents/vantle/notes");
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
        qunsetenv(name);
    qputenv("HOME", home.toUtf8());
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home + "/run").toUtf8());
    QCoreApplication app(argc, argv);
    const QString notes = home + "/Documents/vantle";
    if (!populated)
        populate(notes);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VANTLE_STARTUP_PROBE", "1");
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    env.insert("VANTLE_MCP_PORT", QString::number(probe.serverPort()));
    probe.close();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantle-bench-bus");
    env.insert("PATH", "/usr/bin:/bin");
    const QString dir = QCoreApplication::applicationDirPath();

    std::vector<qint64> bare, program, stalls, memory, quits, bareQuits;
    for (int run = 0; run < kPaintRuns; ++run) {
        bare.push_back(launch(dir + "/shell_bare_window", env, Until::Exit).firstPaintMs);
        program.push_back(launch(bench::besideBench(VANTLE_BINARY), env, Until::FirstPaint).firstPaintMs);
    }
    QByteArray lastProbe;
    for (int run = 0; run < kFullRuns; ++run) {
        const Launch started = launch(bench::besideBench(VANTLE_BINARY), env, Until::Settled);
        lastProbe = started.probeLines;
        stalls.push_back(started.longestStallMs);
        memory.push_back(started.rssKb);
        quits.push_back(started.quitMs);
        bareQuits.push_back(launch(dir + "/shell_bare_window", env, Until::Painted, {"--until-quit"}).quitMs);
    }
    // The last run's long gaps, with when they ended, tell which step stalls.
    std::printf("%s", lastProbe.constData());
    const qint64 bareMs = median(bare), programMs = median(program);
    std::printf("start to first paint: program %lld ms, bare Qt window %lld ms, ratio %.2f (goal <= 2.00)\n",
                static_cast<long long>(programMs), static_cast<long long>(bareMs),
                bareMs > 0 ? double(programMs) / double(bareMs) : -1.0);
    std::printf("longest GUI-thread stall during start-up (%d cards, %d notes): %lld ms (goal < 50 ms)\n",
                kCards, kNotes, static_cast<long long>(median(stalls)));
    std::printf("resident memory after start-up: %.1f MB (goal < 100 MB)\n", double(median(memory)) / 1024.0);
    std::printf("quit (SIGTERM, the Quit command's path) to process gone, no agent running: %lld ms, bare Qt "
                "window %lld ms (goal < 500 ms)\n",
                static_cast<long long>(median(quits)), static_cast<long long>(median(bareQuits)));

    // create_file on that vault: the tool as the server now runs it, against
    // the same tool waiting for its index on the calling thread.
    DatabaseManager db(false);
    Defaults defaults(AppPaths::configDir() + "/defaults.json");
    FolderManager folders(defaults);
    if (folders.folders().isEmpty())
        folders.registerFolder(notes);
    FolderIndexer(db).indexFolder(notes);
    MCPToolHandler handler(&db, &folders);
    const qint64 blocking = longestStall([&] {
        handler.callTool(QStringLiteral("create_file"),
                         {{"filename", "blocking.md"}, {"content", "# Blocking\n"}});
    });
    const qint64 awaited = longestStall([&] {
        QCoro::waitFor(handler.callToolAsync(QStringLiteral("create_file"),
                                             {{"filename", "awaited.md"}, {"content", "# Awaited\n"}}));
    });
    std::printf(
        "longest GUI-thread stall during create_file (%d notes): %lld ms, waiting on the calling thread "
        "%lld ms, ratio %.2f (goal < 50 ms)\n",
        kNotes, static_cast<long long>(awaited), static_cast<long long>(blocking),
        blocking > 0 ? double(awaited) / double(blocking) : -1.0);
    return 0;
}
