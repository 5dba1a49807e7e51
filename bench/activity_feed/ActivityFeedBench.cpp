// The card inspector opened on a card with a long history (100, 1,000 and
// 10,000 activity events, as an agent that moves a card all day leaves it),
// against the same inspector on a card with no history, in one run:
// - opening: the selection (the store reads the history) and the inspector
//   built and drawn once, in GUI-thread time;
// - one more event while it is open: the views' part of the store's reload;
// - idle: the GUI thread's processor time over two seconds with the
//   inspector open, scrolled to the newest events (whose times change every
//   second), against the same on the card with 100 events: the work while
//   open follows the rows on screen, never the length of the history.

#include "../common/BenchSupport.h"

#include "model/DatabaseManager.h"
#include "platform/Clock.h"
#include "store/BoardStore.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/components/Fonts.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace vantle;

namespace {

constexpr int kSlices = 5;
constexpr int kIdleMs = 2000;

double ms(const std::function<void()>& f) {
    return bench::seconds(f) * 1e3;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void spin(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A card in This Week with `events` moves by an agent, the newest two
// seconds old and each one second older than the next.
QString cardWithHistory(BoardStore& store, const QString& column, int events) {
    const QString id = QStringLiteral("CARD-%1").arg(events);
    const double now = Clock::now();
    Card card;
    card.id = id;
    card.columnId = column;
    card.title = QStringLiteral("Moved %1 times").arg(events);
    card.createdAt = now - events - 60;
    card.source = CardSource::claude;
    if (!store.addCard(card))
        throw std::runtime_error("the card was not added");
    store.db().dbQueue().write([&](db::Connection& conn) {
        static const QStringList columns{"This Week", "In Progress", "Review", "Done"};
        for (int i = 0; i < events; ++i)
            conn.execute(
                QStringLiteral("INSERT INTO card_events (id, cardId, kind, actor, detail, createdAt) "
                               "VALUES (?, ?, 'moved', 'claude', ?, ?)"),
                {QStringLiteral("%1-E%2").arg(id).arg(i), id, columns.at(i % columns.size()),
                 now - 2 - (events - 1 - i)});
    });
    return id;
}

struct Open {
    std::unique_ptr<QWidget> host;
    CardDetailInspector* inspector = nullptr;
};

// GUI-thread times of one opening.
struct Times {
    double select = 0;  // the selection
    double view = 0;    // the inspector built and drawn
    double history = 0; // the history, read elsewhere, shown and drawn
    double total() const { return select + view + history; }
};

// When the store began to announce a new history (connected before any view).
qint64 g_historyStart = 0;
QElapsedTimer g_clock;

// What a click on the card's tile does: the selection, then the inspector
// beside the board, drawn once; then the history arrives and is drawn.
Open open(BoardStore& store, const QString& id, Times* times) {
    Open o;
    times->select = ms([&] { store.setSelectedCardId(id); });
    times->view = ms([&] {
        o.host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(o.host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        o.inspector = new CardDetailInspector(
            store, store.findCard(id)->card, [] {}, o.host.get());
        layout->addWidget(o.inspector);
        o.host->resize(CardDetailInspector::kWidth, 820);
        o.host->show();
        (void)o.host->grab();
    });
    // Read while the view was built (or at once): its time is counted there.
    double shown = store.selectedCardActivityCache().contains(id) ? 0 : -1;
    const QMetaObject::Connection arrived =
        QObject::connect(&store, &BoardStore::selectedCardActivityCacheChanged, [&] {
            if (store.selectedCardActivityCache().contains(id))
                shown = (g_clock.nsecsElapsed() - g_historyStart) / 1e6;
        });
    QElapsedTimer waited;
    waited.start();
    while (shown < 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QObject::disconnect(arrived);
    if (shown < 0)
        throw std::runtime_error("the history never arrived");
    times->history = shown + ms([&] { (void)o.host->grab(); });
    return o;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "activity_feed_bench: no temporary folder\n");
        return 1;
    }
    bench::useTemporaryHome(dir.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::installApplicationFont();

    try {
        BoardStore store(false, BoardStoreServices{});
        g_clock.start();
        QObject::connect(&store, &BoardStore::selectedCardActivityCacheChanged,
                         [] { g_historyStart = g_clock.nsecsElapsed(); });
        QCoro::waitFor(store.reload());
        const QString column = store.columns().value(1).id;
        const QString empty = cardWithHistory(store, column, 0);
        QList<std::pair<int, QString>> cards;
        for (const int events : {100, 1000, 10000})
            cards << std::pair{events, cardWithHistory(store, column, events)};
        QCoro::waitFor(store.reload());

        std::printf("activity_feed_bench: the inspector on a card with an agent's history, against a card "
                    "without one; medians of %d alternating slices\n",
                    kSlices);
        for (const auto& [events, id] : std::as_const(cards)) {
            std::vector<double> totals, selects, views, histories, baseTotals;
            for (int slice = 0; slice < kSlices; ++slice) {
                const auto withHistory = [&] {
                    Times t;
                    Open o = open(store, id, &t);
                    totals.push_back(t.total());
                    selects.push_back(t.select);
                    views.push_back(t.view);
                    histories.push_back(t.history);
                };
                const auto without = [&] {
                    Times t;
                    Open o = open(store, empty, &t);
                    baseTotals.push_back(t.total());
                };
                if (slice % 2) {
                    withHistory();
                    without();
                } else {
                    without();
                    withHistory();
                }
                store.setSelectedCardId(std::nullopt);
                QApplication::processEvents(); // deferred deletions
            }
            const double total = bench::median(totals), base = bench::median(baseTotals);
            std::printf(
                "activity_feed_bench open, %5d events / none   %6.2f  (goal: under 50 ms of GUI time)  "
                "%.2f ms (selection %.2f, inspector %.2f, history %.2f)  none %.2f ms\n",
                events, total / base, total, bench::median(selects), bench::median(views),
                bench::median(histories), base);
        }

        // One more event while the biggest history is open, and the idle.
        const auto [events, id] = cards.last();
        std::vector<double> applies;
        Times opened;
        Open shown = open(store, id, &opened);
        // After the inspector's own slot; the first one, before it, notes the start.
        QObject::connect(&store, &BoardStore::selectedCardActivityCacheChanged,
                         [&] { applies.push_back((g_clock.nsecsElapsed() - g_historyStart) / 1e6); });
        for (int slice = 0; slice < kSlices; ++slice) {
            store.db().insertCardEvent(id, CardEvent::Kind::moved, CardEvent::Actor::claude,
                                       QStringLiteral("Review"), Clock::now());
            QCoro::waitFor(store.reload());
            (void)shown.host->grab();
        }
        if (applies.empty())
            throw std::runtime_error("no reload reached the inspector");
        shown = {};
        store.setSelectedCardId(std::nullopt);

        // Idle, scrolled to the newest rows, whose times change every second:
        // against the same with a short history.
        const auto idleWith = [&](const QString& card) {
            Times t;
            Open o = open(store, card, &t);
            auto* area = o.inspector->findChild<QScrollArea*>();
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            spin(300);
            const double start = threadCpuMs();
            spin(kIdleMs);
            return threadCpuMs() - start;
        };
        const double idleShort = idleWith(cards.first().second);
        const double idleLong = idleWith(id);
        std::printf(
            "activity_feed_bench one more event, %d shown: the reload's apply %.2f ms median, %.2f ms "
            "longest  (goal: under 50 ms)\n",
            events, bench::median(applies), *std::max_element(applies.begin(), applies.end()));
        std::printf(
            "activity_feed_bench idle, newest rows on screen, %d events / %d   %.2f  (goal: about 1)  "
            "GUI thread %.1f ms / %.1f ms of %d ms\n",
            events, cards.first().first, idleLong / std::max(idleShort, 0.5), idleLong, idleShort, kIdleMs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "activity_feed_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
