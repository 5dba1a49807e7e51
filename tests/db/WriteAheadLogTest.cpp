#include "DbTestSupport.h"
#include "SlowSyncVfs.h"

#include "db/Database.h"
#include "support/TestEnvironment.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace vantle;
using namespace vantle::db;
using namespace std::chrono_literals;

namespace {

// On a slow disk, no write holds the lock through a sync: commits append to
// the log, and the checkpoints that sync it run beside the writes.
TEST(WriteAheadLog, NoWriteHoldsTheLockThroughADiskSync) {
    constexpr auto syncTakes = 500ms;
    constexpr int writes = 12, rowsPerWrite = 125; // about 6 MB: past the log's checkpoint mark
    dbtest::SlowSyncVfs slowDisk(syncTakes);
    const QString path = test::sandboxRoot() + "/slow.db";
    {
        auto db = Database::open(path);
        db->write([](Connection& c) { c.createTable("notes", {"id INTEGER PRIMARY KEY", "body BLOB"}); });
        // Called with the lock held, so the lock guards the list.
        std::vector<std::chrono::steady_clock::duration> holds;
        db->setLockHoldProbe([&](std::chrono::steady_clock::duration held) { holds.push_back(held); });
        for (int i = 0; i < writes; ++i) {
            db->write([](Connection& c) {
                for (int row = 0; row < rowsPerWrite; ++row)
                    c.execute("INSERT INTO notes (body) VALUES (?)", {QByteArray(4000, 'n')});
            });
        }
        // The checkpoint runs, and syncs, while nobody holds the lock.
        for (int waited = 0; slowDisk.syncs() == 0 && waited < 300; ++waited)
            QThread::msleep(100);
        db->setLockHoldProbe({});
        EXPECT_GT(slowDisk.syncs(), 0) << "no checkpoint ran";
        ASSERT_EQ(holds.size(), size_t(writes));
        const auto longest = *std::max_element(holds.begin(), holds.end());
        EXPECT_LT(longest, syncTakes) << "a write held the lock "
                                      << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()
                                      << " ms";
    }
    // Closing copied the rest of the log: every row is in the file.
    auto db = Database::open(path);
    EXPECT_EQ(db->read([](Connection& c) { return c.scalar("SELECT count(*) FROM notes").storage(); }),
              SqlValue(writes * rowsPerWrite).storage());
}

} // namespace
