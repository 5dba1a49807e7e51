// What a person does beside an agent that adds a card every 20 ms, on the
// program's main window over a column of 5,000 cards, in one run:
// - scrolling that column up and down during the agent's cards, against the
//   same agent with nobody scrolling (the baseline);
// - opening the card inspector on a card during them, against opening it
//   on the same board with no agent at work;
// - flipping cloud access off and on from the Data & Sync page with sync
//   on (each flip re-queues the whole board), against the same page with
//   no flip.
// Each row is the GUI thread's longest stall (a 1 ms timer's longest gap),
// beside its goal of < 50 ms.

#include "../common/BenchSupport.h"
#include "../common/LoopbackHttp.h"
#include "../common/ProgramBoard.h"
#include "../common/StallStacks.h"

#include "account/UserSession.h"
#include "model/DatabaseManager.h"
#include "store/BoardStore.h"
#include "ui/profile/DataSyncView.h"
#include "ui/profile/ProfileView.h"
#include "ui/shell/AppShellState.h"
#include "ui/shell/AppShellView.h"
#include "ui/board/CardListView.h"
#include "ui/components/Fonts.h"
#include "ui/shell/VantleApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTask>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace vantle;

namespace {

constexpr int kCards = 5'000;
constexpr auto kAgentPause = std::chrono::milliseconds(20);
constexpr int kRunMs = 8'000;
constexpr int kOpenings = 12;
constexpr int kFlipMs = 3'000;
constexpr int kFlipEveryMs = 500;

// An agent adding a card every 20 ms on its own thread while `during` runs
// the GUI thread's event loop for `ms`; the longest gap of a 1 ms timer.
double stallWithAgent(quint16 port, const QByteArray& token, bool agent, int ms,
                      const std::function<void()>& during = {}) {
    std::atomic<bool> stop{false};
    std::thread writer;
    if (agent) {
        writer = std::thread([&] {
            QByteArray response;
            for (int n = 0; !stop.load(); ++n) {
                const QByteArray body =
                    QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                              {"id", n},
                                              {"method", "tools/call"},
                                              {"params", QJsonObject{{"name", "create_task"},
                                                                     {"arguments", QJsonObject{{"title",
                                                                         QStringLiteral("Agent task %1").arg(n)}}}}}})
                        .toJson(QJsonDocument::Compact);
                bench::roundTrip(port, bench::mcpPost(port, token, body), response);
                std::this_thread::sleep_for(kAgentPause);
            }
        });
    }
    const double longest = bench::longestStallMs([&] {
        if (during)
            during();
        bench::runEventsUntil([] { return false; }, ms);
    });
    stop = true;
    if (writer.joinable())
        writer.join();
    return longest;
}

// The Data & Sync page of the main window's profile, shown.
DataSyncView* shownDataSync(VantleApp& app) {
    app.mainWindow()->shell()->state().openProfile(AppShellState::ProfileRoute::overview);
    DataSyncView* page = nullptr;
    bench::runEventsUntil(
        [&] {
            auto* profile = app.mainWindow()->findChild<ProfileView*>();
            if (profile && profile->navigation().route() != ProfileRoute::dataSync)
                profile->navigation().setRoute(ProfileRoute::dataSync);
            page = app.mainWindow()->findChild<DataSyncView*>();
            return page && page->isVisible();
        },
        10000);
    return page && page->isVisible() ? page : nullptr;
}

// Unsent "update" rows of cards in the sync queue.
qint64 queuedCardUpdates(BoardStore& store) {
    return store.sharedDb()->dbQueue().read([](db::Connection& conn) {
        const auto row = conn.queryOne("SELECT COUNT(*) AS n FROM sync_queue WHERE syncedAt IS NULL "
                                       "AND tableName = 'cards' AND operation = 'update'");
        return row ? row->integer("n") : qint64(-1);
    });
}

void row(const char* what, double measured, double baseline) {
    std::printf("agent_beside_bench   %-44s longest stall %7.2f ms  baseline %7.2f ms  ratio %5.2f  (goal < 50 ms)\n",
                what, measured, baseline, baseline > 0 ? measured / baseline : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    const bool inMemory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir home(inMemory ? QStringLiteral("/dev/shm/vantle-beside-XXXXXX") : QString());
    if (!home.isValid())
        return 1;
    bench::useProgramHome(home.path());
    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Fonts::installApplicationFont();

    try {
        const QString column = bench::fillFirstColumn(kCards, 5);
        VantleApp::Options options;
        options.mcpPort = bench::freeLoopbackPort();
        options.registrar = [](quint16, QString) -> QCoro::Task<bool> { co_return true; };
        VantleApp app(options);
        app.launch();
        BoardView* board = bench::shownBoard(app, column, kCards, 60000);
        if (!board) {
            std::fprintf(stderr, "agent_beside_bench: the program did not show its board\n");
            return 1;
        }
        bench::runEventsUntil([] { return false; }, 1500);
        CardListView* list = board->columnView(column)->list();
        const quint16 port = app.store().mcpServer()->actualPort();
        const QByteArray token = app.store().mcpServer()->authToken().toUtf8();

        // Scrolling the big column while the agent adds cards.
        const double agentAlone = stallWithAgent(port, token, true, kRunMs);
        QTimer scroller;
        bench::scrollToAndFro(scroller, list);
        const double scrolling =
            stallWithAgent(port, token, true, kRunMs, [&] { scroller.start(16); });
        scroller.stop();

        // Opening the inspector on one card after another, closing it between.
        const QList<Card> cards = list->cards();
        int opened = 0;
        QTimer opener;
        QObject::connect(&opener, &QTimer::timeout, &app.store(), [&] {
            BoardStore& store = app.store();
            if (store.selectedCardId()) {
                store.setSelectedCardId(std::nullopt);
                return;
            }
            store.setSelectedCardId(cards.at((opened++ * 397) % cards.size()).id);
        });
        const int openingMs = kOpenings * 2 * 250;
        const double openQuiet = stallWithAgent(port, token, false, openingMs, [&] { opener.start(250); });
        opener.stop();
        app.store().setSelectedCardId(std::nullopt);
        bench::runEventsUntil([] { return false; }, 500);
        bench::StallStacks stacks;
        stacks.phase("opening the inspector beside the agent");
        const double openBusy = stallWithAgent(port, token, true, openingMs, [&] { opener.start(250); });
        opener.stop();
        stacks.report();

        // Cloud access flipped from the Data & Sync page with sync on. Only
        // the retired encrypted mode has it off, and no control turns it off:
        // the session does that half; the page's Use Cloud button turns it
        // back on, as a person does.
        DataSyncView* dataSync = shownDataSync(app);
        if (!dataSync) {
            std::fprintf(stderr, "agent_beside_bench: the Data & Sync page did not show\n");
            return 1;
        }
        UserSession& session = app.session();
        dataSync->modeCard(DataSyncModel::SyncMode::plaintext)->click();
        if (!session.syncEnabled() || !session.cloudAccessEnabled()) {
            std::fprintf(stderr, "agent_beside_bench: the Cloud card did not turn sync on\n");
            return 1;
        }
        bench::runEventsUntil([] { return false; }, 500);
        const double flipQuiet = stallWithAgent(port, token, true, kFlipMs);
        int flips = 0;
        QTimer flipper;
        QObject::connect(&flipper, &QTimer::timeout, dataSync, [&] {
            ++flips;
            if (session.cloudAccessEnabled())
                session.setCloudAccessEnabled(false);
            else
                dataSync->useCloudButton()->click();
        });
        stacks.phase("flipping cloud access beside the agent");
        const double flipBusy = stallWithAgent(port, token, true, kFlipMs, [&] { flipper.start(kFlipEveryMs); });
        flipper.stop();
        stacks.report();
        // One more flip with the agent stopped, so that the last re-queue
        // sees every card: one unsent update row each.
        if (session.cloudAccessEnabled())
            session.setCloudAccessEnabled(false);
        dataSync->useCloudButton()->click();
        const qint64 cardCount = app.store().sharedDb()->dbQueue().read(
            [](db::Connection& conn) { return DatabaseManager::fetchCardIds(conn).size(); });
        bench::runEventsUntil([&] { return queuedCardUpdates(app.store()) == cardCount; }, 20000);
        const qint64 queued = queuedCardUpdates(app.store());

        std::printf("agent_beside_bench: an agent adding a card every %lld ms to a %d-card column, platform %s, "
                    "database %s; the board grew to %lld cards\n",
                    qlonglong(kAgentPause.count()), kCards, qPrintable(QGuiApplication::platformName()),
                    inMemory ? "in /dev/shm" : "on disk", qlonglong(list->cards().size()));
        row("scrolling the column beside the agent:", scrolling, agentAlone);
        row("opening the inspector beside the agent:", openBusy, openQuiet);
        std::printf("agent_beside_bench: %d cloud access flips; %lld of %lld cards queued after the last\n", flips,
                    qlonglong(queued), qlonglong(cardCount));
        row("flipping cloud access beside the agent:", flipBusy, flipQuiet);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "agent_beside_bench: %s\n", error.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
