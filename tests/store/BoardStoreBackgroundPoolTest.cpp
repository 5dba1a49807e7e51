// Qt's painting and image code split work over Qt's global thread pool and
// wait for it on the GUI thread. The store's reads run on a pool of their
// own, so they neither queue behind whatever holds the global pool nor hold
// it themselves.

#include "StoreTestSupport.h"
#include "support/TestUtil.h"

#include <QCoroTask>
#include <QSemaphore>
#include <QThreadPool>

#include <thread>

using namespace vantle;
using namespace vantle::test;

namespace {

// Keeps every thread of Qt's global pool busy until it goes.
class GlobalPoolHeld {
public:
    GlobalPoolHeld() : m_threads(QThreadPool::globalInstance()->maxThreadCount()) {
        QSemaphore started;
        for (int i = 0; i < m_threads; ++i) {
            QThreadPool::globalInstance()->start([this, &started] {
                started.release();
                m_release.acquire();
            });
        }
        m_held = started.tryAcquire(m_threads, 10000);
    }
    ~GlobalPoolHeld() {
        m_release.release(m_threads);
        QThreadPool::globalInstance()->waitForDone();
    }
    bool held() const { return m_held; }

private:
    int m_threads;
    bool m_held = false;
    QSemaphore m_release;
};

} // namespace

TEST(BoardStoreBackgroundPool, LoadAndReloadFinishWhileQtsGlobalPoolIsBusy) {
    const GlobalPoolHeld busy;
    ASSERT_TRUE(busy.held());

    BoardStore store(false, quietServices());
    bool loaded = false;
    store.loadBoard().then([&] { loaded = true; });
    ASSERT_TRUE(waitUntil([&] { return loaded; }, 10000)) << "the board load waited for Qt's pool";
    const QString thisWeek = columnId(store.columns(), QStringLiteral("This Week"));
    ASSERT_FALSE(thisWeek.isEmpty());

    // Another writer's card reaches the board through a reload.
    std::thread writer([db = store.sharedDb(), thisWeek] {
        db->insertCard(makeCard(QStringLiteral("WHILE-BUSY"), thisWeek));
    });
    writer.join();
    EXPECT_TRUE(waitUntil([&] { return holdsCard(store, QStringLiteral("WHILE-BUSY")); }, 10000))
        << "the reload waited for Qt's pool";
}
