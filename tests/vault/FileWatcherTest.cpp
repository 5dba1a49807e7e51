/*
 * Drives a folder watcher with real changes on disk and checks when it calls its handler. A
 * typical test watches root with a handler from counting, changes files, then calls expectCalls,
 * which also waits long enough for an unwanted extra report to show. A burst of changes should
 * give one report, on the main thread, after a quiet period. Counts add up over the life of a
 * Calls, so expected numbers include earlier reports.
 */
#include "IndexFixture.h"

#include "vault/FileWatcher.h"

#include "platform/Clock.h"
#include "vault/FileStamp.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

    // The handler keeps a reference to calls, so calls must outlive the last moment at which the
    // watcher can invoke it.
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
        // The condition accepts more than count, so an excess ends the wait and fails the equality
        // check below. When count is already reached, as in expectCalls(calls, 0), the check rests
        // on the settling time alone.
        EXPECT_TRUE(test::waitUntil([&] { return calls.count >= count; }, 5000));
        test::spin(settleMs);
        EXPECT_EQ(calls.count, count);
    }

    FileWatcher watcher{db};
};

TEST_F(FileWatcherTest, ABurstOfChangesReindexesOnceAfterTheQuietPeriod) {
    Calls calls;
    std::vector<QCoro::Task<void>> scans;
    // The handler also scans the folder, as reading the watched files must not cause another
    // report.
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
    // Nine sleeps of at least 8 ms spread the burst over 72 ms or more. A 300 ms timer counted
    // from the first write would show at most about 228 ms here and fail, so the wait has to
    // restart with later changes.
    EXPECT_GE(quiet, 295ms);
    EXPECT_LT(quiet, 900ms);
    EXPECT_TRUE(calls.onMainThread);
    EXPECT_TRUE(test::waitUntil([&] { return rows().size() == 10; }));
    test::spin(settleMs);
    EXPECT_EQ(calls.count, 1);
}

// The program's own save is known by what it left on disk, not by how soon
// a change follows it: whatever another program does in the same burst
// (within the quiet period) is reported.
TEST_F(FileWatcherTest, OnlyTheProgramsOwnSaveIsSkipped) {
    enum class After { nothing, outsideWrite, rename, newFile, saveAgain };
    struct Case {
        const char* name;
        After after;
        int reports;
    };
    for (const Case& c : {Case{"own save only", After::nothing, 0},
                          Case{"another program writes the file", After::outsideWrite, 1},
                          Case{"another program renames the file", After::rename, 1},
                          Case{"another program makes a file", After::newFile, 1},
                          Case{"a second own save", After::saveAgain, 0}}) {
        SCOPED_TRACE(c.name);
        // Each round starts from an empty folder, so moved.md or late.md from the round before
        // cannot linger. The watch begins after the first note.md is written, which keeps that
        // write out of the count.
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        write("note.md", "# Before");
        Calls calls;
        watcher.watchFolder(root, counting(calls));
        const auto ownSave = [&](const QByteArray& text) {
            write("note.md", text);
            // The stamp is read from disk after the write, because a mark with an older stamp does
            // not match and the save would be reported.
            watcher.recordSelfWrite(pathOf("note.md"), FileStamp::of(pathOf("note.md")));
        };
        ownSave("# Mine");
        QThread::msleep(50); // well inside the quiet period
        switch (c.after) {
        case After::nothing: break;
        case After::outsideWrite: write("note.md", "# Theirs", 2'000'000'000.0); break;
        case After::rename: ASSERT_TRUE(QFile::rename(pathOf("note.md"), pathOf("moved.md"))); break;
        case After::newFile: write("other.md", "# Other"); break;
        case After::saveAgain: ownSave("# Mine again"); break;
        }
        expectCalls(calls, c.reports);
        // The marks were used up: a later change by anyone is reported.
        write("late.md", "# Late");
        expectCalls(calls, c.reports + 1);
        // The handler refers to this round's calls, and the next round deletes the folder, so the
        // watch must end before either goes.
        watcher.unwatchFolder(root);
    }
}

// A mark names one file as written; the same file written over again by
// another program, or any file of a subfolder made meanwhile, is news.
TEST_F(FileWatcherTest, AMarkCoversTheFileAsWrittenOnly) {
    write("note.md", "# Before");
    Calls calls;
    watcher.watchFolder(root, counting(calls));
    const FileStamp before = FileStamp::of(pathOf("note.md"));
    write("note.md", "# Mine!");
    watcher.recordSelfWrite(pathOf("note.md"), before); // not what is on disk now
    expectCalls(calls, 1);
    ASSERT_TRUE(QDir().mkpath(pathOf("sub")));
    write("note.md", "# Mine again");
    watcher.recordSelfWrite(pathOf("note.md"), FileStamp::of(pathOf("note.md")));
    expectCalls(calls, 2);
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
    // 100 ms gives the change time to arrive but ends before the quiet period, which the burst
    // test puts at 295 ms or more, so the report is still pending when the watch is removed.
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

    // This creates the folder later along with the file. The watch on root reports both as one
    // change, and the earlier request to watch later does not take effect now.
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
    // The steps build on each other, so their order matters: fresh/deeper is made, filled,
    // renamed, then written to under its new name, and sub/new.md must exist before it is deleted.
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
        // The first seven steps raise the total from 0 to 7, and the six after them must leave it
        // at 7.
        expected += step.reports ? 1 : 0;
        expectCalls(calls, expected);
    }
}

TEST_F(FileWatcherTest, TheFolderItselfRenamedIsAChange) {
    Calls calls;
    watcher.watchFolder(root, counting(calls));
    // No file inside the folder changes; the rename alone has to give the one report.
    ASSERT_TRUE(QDir().rename(root, root + "-moved"));
    expectCalls(calls, 1);
}

} // namespace
