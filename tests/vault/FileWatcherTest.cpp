#include "IndexFixture.h"

#include "vault/FileWatcher.h"

#include "platform/Clock.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <vector>

using namespace vantle;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Longer than the quiet period plus the slack a loaded machine needs.
constexpr int settleMs = 800;

class FileWatcherTest : public test::IndexFixture {
protected:
    void TearDown() override { Clock::setSourceForTesting({}); }

    struct Calls {
        int count = 0;
        SteadyClock::time_point last;
        bool onMainThread = true;
    };

    static std::function<void()> counting(Calls& calls) {
        return [&calls] {
            ++calls.count;
            calls.last = SteadyClock::now();
            calls.onMainThread = calls.onMainThread && QThread::currentThread() == qApp->thread();
        };
    }

    // Waits for the handler's `count`-th call, then for the quiet time after
    // it, so that a further call would show.
    static void expectCalls(const Calls& calls, int count) {
        EXPECT_TRUE(test::waitUntil([&] { return calls.count >= count; }, 5000));
        test::spin(settleMs);
        EXPECT_EQ(calls.count, count);
    }

    FileWatcher watcher{db};
};

TEST_F(FileWatcherTest, ABurstOfChangesReindexesOnceAfterTheQuietPeriod) {
    Calls calls;
    std::vector<QCoro::Task<void>> scans;
    watcher.watchFolder(root, [&, count = counting(calls)] {
        count();
        scans.push_back(watcher.indexFolderAsync(root));
    });
    SteadyClock::time_point lastWrite;
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            QThread::msleep(8);
        write(QString("note %1.md").arg(i), "# Note");
        lastWrite = SteadyClock::now();
    }

    ASSERT_TRUE(test::waitUntil([&] { return calls.count == 1; }, 5000));
    const auto quiet = calls.last - lastWrite;
    EXPECT_GE(quiet, 295ms);
    EXPECT_LT(quiet, 900ms);
    EXPECT_TRUE(calls.onMainThread);
    EXPECT_TRUE(test::waitUntil([&] { return rows().size() == 10; }));
    test::spin(settleMs);
    EXPECT_EQ(calls.count, 1);
}

TEST_F(FileWatcherTest, TheProgramsOwnSaveIsIgnoredOnce) {
    write("note.md", "# Before");
    Calls calls;
    watcher.watchFolder(root, counting(calls));
    const QList<RegisteredFolder> folders{{root + "-other", "notes-other", 0}, {root, "notes", 0}};

    watcher.recordSelfWriteOfFile(pathOf("note.md"), folders);
    write("note.md", "# After");
    expectCalls(calls, 0);
    EXPECT_FALSE(watcher.isSelfWrite(root)); // the swallowed change took the mark

    write("note.md", "# Changed elsewhere");
    expectCalls(calls, 1);
}

TEST_F(FileWatcherTest, AStaleSelfWriteMarkIsConsumedByTheNextChange) {
    Calls calls;
    watcher.watchFolder(root, counting(calls));
    double now = 1000;
    Clock::setSourceForTesting([&] { return now; });
    watcher.recordSelfWrite(root);
    now = 1002.5;
    write("a.md", "# A");
    expectCalls(calls, 1);
    EXPECT_FALSE(watcher.isSelfWrite(root));
}

TEST_F(FileWatcherTest, SelfWriteMarksBelongToTheFirstFolderHoldingTheFile) {
    double now = 1000;
    Clock::setSourceForTesting([&] { return now; });
    const QList<RegisteredFolder> folders{{"/v/notes", "notes", 0}, {"/v/notes2/", "notes2", 0}, {"/v", "v", 0}};
    struct Case {
        const char* file;
        const char* marked; // nullptr: no folder holds it
    };
    for (const Case& c : {Case{"/v/notes2/a.md", "/v/notes2/"}, Case{"/v/notes/sub/a.md", "/v/notes"},
                          Case{"/v/other.md", "/v"}, Case{"/elsewhere/a.md", nullptr}, Case{"/v", nullptr}}) {
        SCOPED_TRACE(c.file);
        watcher.recordSelfWriteOfFile(c.file, folders);
        for (const RegisteredFolder& folder : folders)
            EXPECT_EQ(watcher.isSelfWrite(folder.path), c.marked && folder.path == c.marked);
    }
    watcher.recordSelfWrite("/v");
    now = 1001.99;
    EXPECT_TRUE(watcher.isSelfWrite("/v"));
    EXPECT_FALSE(watcher.isSelfWrite("/v")); // consumed
    watcher.recordSelfWrite("/v");
    now = 999; // a mark in the future is fresh
    EXPECT_TRUE(watcher.isSelfWrite("/v"));
}

TEST_F(FileWatcherTest, AnUnwatchedFolderStopsReporting) {
    Calls calls;
    watcher.watchFolder(root, counting(calls));
    write("a.md", "# A");
    expectCalls(calls, 1);

    watcher.unwatchFolder(root);
    write("b.md", "# B");
    expectCalls(calls, 1);

    // Unwatched during the wait: the pending change is dropped.
    watcher.watchFolder(root, counting(calls));
    write("c.md", "# C");
    test::spin(100);
    watcher.unwatchFolder(root);
    expectCalls(calls, 1);

    // The watcher ending during the wait drops it too.
    auto ending = std::make_unique<FileWatcher>(db);
    Calls late;
    ending->watchFolder(root, counting(late));
    write("d.md", "# D");
    test::spin(100);
    ending.reset();
    expectCalls(late, 0);
}

TEST_F(FileWatcherTest, WatchingAgainReplacesTheWatchAndAMissingFolderIsNotWatched) {
    Calls first, second, missing;
    watcher.watchFolder(root, counting(first));
    watcher.watchFolder(root, counting(second));
    watcher.watchFolder(root + "/later", counting(missing));
    write("a.md", "# A");
    expectCalls(second, 1);
    EXPECT_EQ(first.count, 0);

    write("later/b.md", "# B"); // made after the watch was asked for
    expectCalls(second, 2);
    EXPECT_EQ(missing.count, 0);
}

TEST_F(FileWatcherTest, SubfoldersCountButHiddenIgnoredAndOtherFilesDoNot) {
    write("sub/old.md", "# Old");
    write("node_modules/pkg/readme.md", "x");
    write(".git/x.md", "x");
    Calls calls;
    watcher.watchFolder(root, counting(calls));

    struct Step {
        const char* what;
        std::function<void()> act;
        bool reports;
    };
    const Step steps[] = {
        {"file in a subfolder", [&] { write("sub/new.md", "# New"); }, true},
        {"file written in place", [&] { write("sub/old.md", "# Old, edited"); }, true},
        {"new subfolder", [&] { QDir().mkpath(pathOf("fresh/deeper")); }, true},
        {"file in the new subfolder", [&] { write("fresh/deeper/n.md", "# N"); }, true},
        {"subfolder renamed", [&] { QDir().rename(pathOf("fresh"), pathOf("renamed")); }, true},
        {"file below the renamed subfolder", [&] { write("renamed/deeper/m.md", "# M"); }, true},
        {"file deleted", [&] { QFile::remove(pathOf("sub/new.md")); }, true},
        {"text file", [&] { write("sub/notes.txt", "x"); }, false},
        {"hidden file", [&] { write("sub/.draft.md", "x"); }, false},
        {"inside an ignored folder", [&] { write("node_modules/pkg/other.md", "x"); }, false},
        {"inside a hidden folder", [&] { write(".git/y.md", "x"); }, false},
        {"new ignored folder", [&] { QDir().mkpath(pathOf("sub/build")); }, false},
        {"file in a new ignored folder", [&] { write("sub/build/out.md", "x"); }, false},
    };
    int expected = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        expected += step.reports ? 1 : 0;
        expectCalls(calls, expected);
    }
}

TEST_F(FileWatcherTest, TheFolderItselfRenamedIsAChange) {
    Calls calls;
    watcher.watchFolder(root, counting(calls));
    ASSERT_TRUE(QDir().rename(root, root + "-moved"));
    expectCalls(calls, 1);
}

} // namespace
