// Agents flooding the board while a person watches: the program's main
// window shown over 1,000 cards, 8 MCP clients creating tasks as fast as the
// local server answers for 10 s while the big column scrolls. Reports, in one
// run: the GUI thread's longest and 99th-percentile stall (a 1 ms timer's
// gaps), the time from a create's acknowledgement to its card being in the
// column's list, and creates per second against the same flood on the same
// board with no window at all (the store and its server alone).
//
// On an X display, the same flood runs a second time in a child process with
// the accessibility bridge on: a session bus of its own carrying the
// desktop's accessibility bus, and this process listening to the program's
// object and window events as a screen reader does.

// AT-SPI's headers pull in GLib, whose "signals" clashes with Qt's keyword
// macro; they come first.
#include <atspi/atspi.h>

#include "../common/LoopbackHttp.h"
#include "../common/ProgramBoard.h"
#include "../common/StallStacks.h"

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/BackgroundPool.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "ui/board/BoardView.h"
#include "ui/board/CardListView.h"
#include "ui/board/ColumnView.h"
#include "ui/components/Fonts.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/VantleApp.h"

#include <QApplication>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <QAccessible>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

using namespace vantle;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBoardCards = 1'000;
constexpr int kClients = 8;
constexpr auto kFlood = std::chrono::seconds(10);
const QByteArray kToken = "flood-bench-token-0123456789abcdef";

// The first standard column, where create_task puts cards, with 1,000 cards.
QString populate() { return bench::fillFirstColumn(kBoardCards, 4); }

// Removes what a flood created, so both floods start from the same board.
// The store before it may still be finishing writes on the pool, which
// would hold the file's lock against this second connection.
void removeFloodCards() {
    BackgroundPool::instance()->waitForDone();
    DatabaseManager manager(false);
    manager.dbQueue().write(
        [](db::Connection& conn) { conn.execute("DELETE FROM cards WHERE source = 'claude'"); });
}

quint16 freePort() { return bench::freeLoopbackPort(); }

// The id a create_task answer names, or empty.
QString createdId(const QByteArray& response) {
    const QJsonObject reply = QJsonDocument::fromJson(bench::responseBody(response)).object();
    const QString text =
        reply.value("result").toObject().value("content").toArray().at(0).toObject().value("text").toString();
    return QJsonDocument::fromJson(text.toUtf8()).object().value("id").toString();
}

struct Acknowledged {
    QString id;
    Clock::time_point at;
};

struct FloodResult {
    long creates = 0;
    long failures = 0;
    double seconds = 0;
    std::vector<Acknowledged> acknowledged;
    std::vector<double> gapsMs; // the GUI thread's, between 1 ms ticks

    double perSecond() const { return seconds > 0 ? double(creates) / seconds : 0; }
};

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, size_t(double(values.size()) * p));
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}

// Runs 8 clients creating tasks on `port` for the flood's length while the
// calling (GUI) thread runs its event loop and a 1 ms timer measures its gaps.
FloodResult flood(quint16 port, const QByteArray& token) {
    FloodResult result;
    bench::StallStacks stacks;
    stacks.phase("the flood");
    std::mutex lock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.gapsMs.push_back(double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    sinceTick.start();
    ticker.start();
    const auto start = Clock::now();
    const auto until = start + kFlood;
    bench::runServing(kClients, [&](int client) {
        QByteArray response;
        std::vector<Acknowledged> mine;
        long failures = 0;
        for (int n = 0; Clock::now() < until; ++n) {
            const QByteArray body =
                QJsonDocument(
                    QJsonObject{
                        {"jsonrpc", "2.0"},
                        {"id", n},
                        {"method", "tools/call"},
                        {"params",
                         QJsonObject{{"name", "create_task"},
                                     {"arguments",
                                      QJsonObject{{"title",
                                                   QStringLiteral("Agent %1 task %2").arg(client).arg(n)}}}}},
                    })
                    .toJson(QJsonDocument::Compact);
            const bool ok = bench::roundTrip(port, bench::mcpPost(port, token, body), response);
            const QString id = ok ? createdId(response) : QString();
            if (id.isEmpty())
                ++failures;
            else
                mine.push_back({id, Clock::now()});
        }
        const std::lock_guard<std::mutex> guard(lock);
        result.creates += long(mine.size());
        result.failures += failures;
        result.acknowledged.insert(result.acknowledged.end(), mine.begin(), mine.end());
    });
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ticker.stop();
    stacks.report();
    return result;
}

BoardStoreServices quietServices(quint16 port) {
    BoardStoreServices services;
    services.makeMCPServer = [port](DatabaseManager& db, FolderManager& folders) {
        return std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), port,
                                                QString::fromLatin1(kToken));
    };
    services.findClaudeExecutable = [] { return std::nullopt; };
    services.granolaTokenStored = [] { return false; };
    return services;
}

bool waitFor(const std::function<bool()>& done, int ms) { return bench::runEventsUntil(done, ms); }

const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
const char* kAccessibleRun = "--accessibility-bridge";

void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The events a listener hears, by kind.
struct HeardEvents {
    long total = 0;
    QHash<QByteArray, long> byKind;
};

void countEvent(AtspiEvent* event, void* heard) {
    auto* events = static_cast<HeardEvents*>(heard);
    ++events->total;
    ++events->byKind[QByteArray(event->type ? event->type : "")];
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// Runs this bench again with the accessibility bridge on, listening to its
// events meanwhile; prints what the child prints. Returns false when this
// machine cannot run it (no display, no accessibility bus).
bool runWithAccessibilityBridge(const QString& self) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QFileInfo::exists(kBusLauncher)) {
        std::printf("agent_flood_bench   accessibility bridge: not run (needs DISPLAY and at-spi2-core)\n");
        return false;
    }
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000)) {
        std::printf("agent_flood_bench   accessibility bridge: not run (no dbus-daemon)\n");
        return false;
    }
    const QString address = QString::fromUtf8(bus.readLine().trimmed());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    QProcess launcher;
    launcher.setProcessEnvironment(environment);
    launcher.start(kBusLauncher, {});
    launcher.waitForStarted(5000);
    // The listener: this process, on the same accessibility bus. Qt serves
    // each event kind only while someone listens to it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    HeardEvents events;
    AtspiEventListener* listener = nullptr;
    {
        // The launcher owns org.a11y.Bus once the accessibility bus is up.
        QDBusConnection session = QDBusConnection::connectToBus(address, QStringLiteral("flood-session"));
        const bool up = waitFor(
            [&] { return session.isConnected() && session.interface()->isServiceRegistered("org.a11y.Bus").value(); },
            10000);
        // This process met another session bus before, which the bus library
        // keeps: AT-SPI is told the accessibility bus's address directly.
        const QDBusMessage reply = session.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
            QStringLiteral("GetAddress")));
        const QString accessibilityBus =
            reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
        qputenv("AT_SPI_BUS_ADDRESS", accessibilityBus.toUtf8());
        QDBusConnection::disconnectFromBus(QStringLiteral("flood-session"));
        if (!up || accessibilityBus.isEmpty()) {
            std::printf("agent_flood_bench   accessibility bridge: not run (no accessibility bus)\n");
            stopProcess(bus);
            stopProcess(launcher);
            return false;
        }
    }
    if (atspi_init() < 0) {
        std::printf("agent_flood_bench   accessibility bridge: not run (AT-SPI did not start)\n");
        stopProcess(bus);
        stopProcess(launcher);
        return false;
    }
    listener = atspi_event_listener_new(countEvent, &events, nullptr);
    for (const char* kind : {"object:", "window:", "focus:"})
        atspi_event_listener_register(listener, kind, nullptr);

    QProcess child;
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QString::fromLatin1(kAccessibleRun)});
    // Qt's event loop runs GLib's, which carries the listener's bus.
    waitFor([&] {
        const QByteArray out = child.readAllStandardOutput();
        if (!out.isEmpty()) {
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            std::fflush(stdout);
        }
        return child.state() == QProcess::NotRunning;
    }, 120000);
    const QByteArray rest = child.readAllStandardOutput();
    std::fwrite(rest.constData(), 1, size_t(rest.size()), stdout);
    std::fflush(stdout);
    QStringList kinds;
    for (auto it = events.byKind.cbegin(); it != events.byKind.cend(); ++it)
        kinds << QStringLiteral("%1 %2").arg(QString::fromUtf8(it.key())).arg(it.value());
    kinds.sort();
    std::printf("agent_flood_bench   accessibility events heard by the listener: %ld (%s)\n", events.total,
                qPrintable(kinds.join(QStringLiteral(", "))));
    for (const char* kind : {"object:", "window:", "focus:"})
        atspi_event_listener_deregister(listener, kind, nullptr);
    g_object_unref(listener);
    stopProcess(child);
    stopProcess(launcher);
    stopProcess(bus);
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

void printStalls(const char* what, const FloodResult& r) {
    std::printf("agent_flood_bench   %-34s longest %7.2f ms  p99 %6.2f ms  median %5.2f ms\n", what,
                r.gapsMs.empty() ? 0.0 : *std::max_element(r.gapsMs.begin(), r.gapsMs.end()),
                percentile(r.gapsMs, 0.99), percentile(r.gapsMs, 0.5));
}

} // namespace

int main(int argc, char** argv) {
    bool accessibleRun = false;
    for (int i = 1; i < argc; ++i)
        accessibleRun = accessibleRun || std::strcmp(argv[i], kAccessibleRun) == 0;
    // A private home: the program keeps its database, defaults and token
    // there. On a memory file system when there is one, so what is measured
    // is the program's own work, not the disk's syncs (each create commits
    // twice on the GUI thread; a shared disk can take 10 ms and more a sync).
    const bool inMemory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir home(inMemory ? QStringLiteral("/dev/shm/vantle-flood-XXXXXX") : QString());
    if (!home.isValid()) {
        std::fprintf(stderr, "agent_flood_bench: no temporary folder\n");
        return 1;
    }
    // No keyring, no tray host, no agent tool: nothing outside this run answers
    // (the accessible run keeps the session bus it was given, which only
    // carries the accessibility bus). The window is drawn on the display
    // when there is one, else off screen.
    bench::useProgramHome(home.path(), accessibleRun);
    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Fonts::installApplicationFont();

    try {
        const QString column = populate();

        // The baseline: the store and its server alone, no window.
        FloodResult bare;
        if (!accessibleRun) {
            BoardStore store(false, quietServices(0));
            QCoro::waitFor(store.loadBoard());
            store.startMCPServer();
            if (!store.mcpServer() || store.mcpServer()->actualPort() == 0 ||
                store.allCards().size() != kBoardCards) {
                std::fprintf(stderr, "agent_flood_bench: the bare store did not start\n");
                return 1;
            }
            bare = flood(store.mcpServer()->actualPort(), kToken);
        }
        removeFloodCards();

        // The program with its main window shown.
        VantleApp::Options options;
        options.mcpPort = freePort();
        options.registrar = [](quint16, QString) -> QCoro::Task<bool> { co_return true; };
        VantleApp app(options);
        // The views' share of each reload: from the store's first
        // announcement (connected before any view) to the end of the apply.
        QElapsedTimer applyClock;
        std::vector<double> applyMs;
        bool measuring = false;
        const auto applyStarts = [&] {
            if (!applyClock.isValid())
                applyClock.start();
        };
        QObject::connect(&app.store(), &BoardStore::columnsChanged, applyStarts);
        QObject::connect(&app.store(), &BoardStore::cardsByColumnChanged, applyStarts);
        app.launch();
        BoardView* board = bench::shownBoard(app, column, kBoardCards, 20000);
        const bool started = board != nullptr;
        if (!started) {
            std::fprintf(stderr, "agent_flood_bench: the program did not show its board\n");
            return 1;
        }
        waitFor([] { return false; }, 1500); // start-up work settles
        CardListView* list = board->columnView(column)->list();
        const quint16 port = app.store().mcpServer()->actualPort();
        const QByteArray token = app.store().mcpServer()->authToken().toUtf8();

        // When each card first is in the column's list.
        QHash<QString, Clock::time_point> inView;
        qsizetype checked = list->cards().size();
        QObject::connect(&app.store(), &BoardStore::reloadApplied, list, [&] {
            if (measuring && applyClock.isValid())
                applyMs.push_back(double(applyClock.nsecsElapsed()) / 1e6);
            applyClock.invalidate();
            const auto now = Clock::now();
            const QList<Card>& cards = list->cards();
            if (cards.size() < checked)
                checked = 0;
            for (qsizetype i = checked; i < cards.size(); ++i) {
                if (!inView.contains(cards.at(i).id))
                    inView.insert(cards.at(i).id, now);
            }
            checked = cards.size();
        });
        // The person scrolls the column up and down meanwhile.
        QTimer scroller;
        bench::scrollToAndFro(scroller, list);
        scroller.start(16);
        applyClock.invalidate();
        measuring = true;
        const FloodResult shown = flood(port, token);
        measuring = false;
        scroller.stop();
        // Every acknowledged card reaches the list.
        waitFor([&] { return size_t(inView.size()) >= shown.acknowledged.size(); }, 5000);

        std::vector<double> latencies;
        long missing = 0;
        for (const Acknowledged& ack : shown.acknowledged) {
            const auto seen = inView.constFind(ack.id);
            if (seen == inView.constEnd()) {
                ++missing;
                continue;
            }
            latencies.push_back(
                std::max(0.0, std::chrono::duration<double, std::milli>(*seen - ack.at).count()));
        }

        if (accessibleRun) {
            std::printf("agent_flood_bench: the same flood with the accessibility bridge %s\n",
                        QAccessible::isActive() ? "on" : "OFF (not measured)");
            printStalls("GUI-thread stall, accessibility on:", shown);
            std::printf("agent_flood_bench   longest stall goal < 50 ms, p99 goal < 16 ms\n");
            std::printf("agent_flood_bench   acknowledgement to card in the view model with the bridge: p99 %.0f ms  "
                        "%ld never shown\n",
                        percentile(latencies, 0.99), missing);
            return QAccessible::isActive() ? 0 : 1;
        }
        std::printf(
            "agent_flood_bench: %d clients creating tasks for %lld s on a %d-card board, the big column "
            "scrolling, platform %s, database %s\n",
            kClients, static_cast<long long>(kFlood.count()), kBoardCards,
            qPrintable(QGuiApplication::platformName()), inMemory ? "in /dev/shm" : "on disk");
        printStalls("GUI-thread stall, window shown:", shown);
        std::printf("agent_flood_bench   longest stall goal < 50 ms, p99 goal < 16 ms\n");
        printStalls("the same, no window (baseline):", bare);
        std::printf(
            "agent_flood_bench   views' apply of a reload:          longest %7.2f ms  p99 %6.2f ms  median "
            "%5.2f ms  over %zu reloads, the board growing to %lld cards\n",
            applyMs.empty() ? 0.0 : *std::max_element(applyMs.begin(), applyMs.end()),
            percentile(applyMs, 0.99), percentile(applyMs, 0.5), applyMs.size(),
            qlonglong(list->cards().size()));
        std::printf(
            "agent_flood_bench acknowledgement to card in the view model: p99 %.0f ms  median %.0f ms  "
            "longest %.0f ms  (goal p99 < 500 ms)  %zu cards, %ld never shown\n",
            percentile(latencies, 0.99), percentile(latencies, 0.5),
            latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()), latencies.size(),
            missing);
        std::printf("agent_flood_bench creates per second: window shown %.0f, no window %.0f, ratio %.2f  "
                    "(goal >= 0.8x)  failed calls %ld / %ld\n",
                    shown.perSecond(), bare.perSecond(),
                    bare.perSecond() > 0 ? shown.perSecond() / bare.perSecond() : 0, shown.failures,
                    bare.failures);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "agent_flood_bench: %s\n", error.what());
        return 1;
    }
    std::fflush(stdout);
    if (!accessibleRun)
        runWithAccessibilityBridge(QCoreApplication::applicationFilePath());
    return 0;
}
