// The board screen over 10,000 cards in five columns (one of 5,000), in one
// run and against baselines measured in the same run:
// - a one-card change from another writer: the views' part of the reload
//   (the store's announcement reaching every column) against building the
//   whole board anew over the same store;
// - the time to the first paint of the full board against that of a board
//   with no cards;
// - the longest frame (scroll step plus the window's paint) while scrolling the big
//   column at its top, middle and bottom, against the 16 ms of a 60 Hz frame.

#include "../common/BenchSupport.h"
#include "ui/board/LargeBoard.h"

#include "store/BoardStore.h"
#include "ui/board/BoardView.h"
#include "ui/board/CardListView.h"
#include "ui/board/ColumnView.h"
#include "ui/components/Fonts.h"

#include "model/DatabaseManager.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vantle;

namespace {

constexpr int kSlices = 5;

struct Window {
    std::unique_ptr<QWidget> window;
    BoardView* board = nullptr;
};

// Builds the board in a window and shows it. With `paint`, also draws it once,
// synchronously: offscreen, repaint() returns before the window is exposed and
// draws nothing, so the widgets are rendered into a pixmap instead.
Window firstPaint(BoardStore& store, bool paint = false) {
    Window w;
    w.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(w.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    w.board = new BoardView(store, w.window.get());
    layout->addWidget(w.board);
    w.window->resize(1280, 820);
    w.window->show();
    if (paint)
        (void)w.window->grab();
    else
        w.window->repaint();
    return w;
}

double ms(const std::function<void()>& f) { return bench::seconds(f) * 1e3; }

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "board_view_bench: no temporary folder\n");
        return 1;
    }
    bench::useTemporaryHome(dir.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::installApplicationFont();

    try {
        BoardStore empty(true, BoardStoreServices{});
        QCoro::waitFor(empty.reload());
        BoardStore store(false, BoardStoreServices{});
        const QString bigColumn = test::populateLargeBoard(store.db()).at(1);
        QCoro::waitFor(store.reload());
        if (store.allCards().size() != 10'000) {
            std::fprintf(stderr, "board_view_bench: the store shows %lld cards\n",
                         qlonglong(store.allCards().size()));
            return 1;
        }

        // First paint: full board against empty board, alternating.
        std::vector<double> fullPaint, emptyPaint;
        for (int slice = 0; slice < kSlices; ++slice) {
            const auto full = [&] { fullPaint.push_back(ms([&] { firstPaint(store, true); })); };
            const auto none = [&] { emptyPaint.push_back(ms([&] { firstPaint(empty, true); })); };
            if (slice % 2) {
                full();
                none();
            } else {
                none();
                full();
            }
            QApplication::processEvents(); // deferred deletions
        }

        // Reload of one changed card against building the board anew.
        Window shown = firstPaint(store);
        QElapsedTimer applyClock;
        std::vector<double> applies, rebuilds;
        double applyStart = 0;
        // Connected before and after every view of the board: the views' share
        // of the announcement lies between the two.
        QObject::connect(&store, &BoardStore::cardsByColumnChanged, [&] { applyStart = applyClock.nsecsElapsed(); });
        shown = {};
        shown = firstPaint(store);
        QObject::connect(&store, &BoardStore::cardsByColumnChanged,
                         [&] { applies.push_back((applyClock.nsecsElapsed() - applyStart) / 1e6); });
        applyClock.start();
        for (int slice = 0; slice < kSlices; ++slice) {
            store.db().dbQueue().write([slice](db::Connection& conn) {
                conn.execute(QStringLiteral("UPDATE cards SET title = ? WHERE id = 'CARD-01252'"),
                             {QStringLiteral("Changed by an agent %1").arg(slice)});
            });
            QCoro::waitFor(store.reload());
            shown.window->repaint();
            rebuilds.push_back(ms([&] {
                Window again = firstPaint(store);
                again.window.reset();
            }));
        }
        if (applies.size() != size_t(kSlices)) {
            std::fprintf(stderr, "board_view_bench: %zu of %d reloads reached the board\n", applies.size(), kSlices);
            return 1;
        }

        // Scrolling the big column, 40 points per step, top to bottom.
        CardListView* list = shown.board->columnView(bigColumn)->list();
        QScrollBar* bar = list->verticalScrollBar();
        std::vector<double> frames, setTimes;
        // 400 steps from the top, the middle and near the bottom.
        for (const int start : {0, bar->maximum() / 2, bar->maximum() - 400 * 40}) {
            for (int step = 0; step < 400; ++step) {
                const int y = std::clamp(start + step * 40, 0, bar->maximum());
                // One frame: the scroll, then the window's pending paint.
                double set = 0;
                frames.push_back(ms([&] {
                    set = ms([&] { bar->setValue(y); });
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                }));
                setTimes.push_back(set);
            }
        }
        const double longest = *std::max_element(frames.begin(), frames.end());

        std::printf("board_view_bench scroll step alone: median %.2f ms, longest %.2f ms\n", bench::median(setTimes),
                    *std::max_element(setTimes.begin(), setTimes.end()));
        const double apply = bench::median(applies), rebuild = bench::median(rebuilds);
        const double full = bench::median(fullPaint), none = bench::median(emptyPaint);
        std::printf("board_view_bench: 10,000 cards in 5 columns (5,000 in one), medians of %d alternating slices\n",
                    kSlices);
        std::printf("board_view_bench one-card reload, views' apply / rebuild from scratch   %.4f  (goal <= 0.1x)  "
                    "apply %.2f ms  rebuild %.2f ms\n",
                    apply / rebuild, apply, rebuild);
        std::printf("board_view_bench first paint, 10,000 cards / no cards                  %.2f  (goal <= 2x)  "
                    "full %.2f ms  empty %.2f ms\n",
                    full / none, full, none);
        std::printf("board_view_bench scrolling the 5,000-card column: longest frame %.2f ms / 16 ms = %.2f  "
                    "(goal < 1)  median %.2f ms over %zu frames, %lld tile widgets\n",
                    longest, longest / 16.0, bench::median(frames), frames.size(),
                    qlonglong(list->tileWidgetCount()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "board_view_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
