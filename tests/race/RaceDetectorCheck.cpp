// The race detector's build checks itself with this program: each case is
// run on its own (tests/race/CMakeLists.txt), and either holds a real race of
// its own, which the detector must still report with the hand-offs told and
// the suppressions in force, or hands data over only through what Qt
// guarantees, which it must pass without a report. Threads that must overlap
// meet at a relaxed atomic, which orders nothing for the detector.

#include <QCoreApplication>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// Both sides arrive, then both go on.
class Meeting {
public:
    explicit Meeting(int parties) : m_parties(parties) {}

    void arrive() {
        m_arrived.fetch_add(1, std::memory_order_relaxed);
        while (m_arrived.load(std::memory_order_relaxed) < m_parties)
            QThread::yieldCurrentThread();
    }

private:
    const int m_parties;
    std::atomic<int> m_arrived{0};
};

int g_shared = 0;

// The racing accesses go through these, so that a report names them.
__attribute__((noinline)) void raceCheckWrite(int value) {
    g_shared = value;
}

__attribute__((noinline)) int raceCheckRead() {
    return g_shared;
}

// Two pool tasks running at once write one int.
int twoPoolTasksWrite() {
    Meeting meeting(2);
    auto task = [&meeting](int value) {
        meeting.arrive();
        raceCheckWrite(value);
    };
    QFuture<void> first = QtConcurrent::run(task, 1);
    QFuture<void> second = QtConcurrent::run(task, 2);
    first.waitForFinished();
    second.waitForFinished();
    return 0;
}

// A value written after the call that reads it was queued.
int writeAfterQueueing() {
    QThread thread;
    QObject receiver;
    receiver.moveToThread(&thread);
    thread.start();
    std::atomic<bool> written{false};
    QSemaphore done;
    QMetaObject::invokeMethod(
        &receiver,
        [&] {
            while (!written.load(std::memory_order_relaxed))
                QThread::yieldCurrentThread();
            std::printf("%d\n", raceCheckRead());
            done.release();
        },
        Qt::QueuedConnection);
    raceCheckWrite(1);
    written.store(true, std::memory_order_relaxed);
    done.acquire();
    thread.quit();
    thread.wait();
    return 0;
}

// Two threads that both hold a read lock write one int.
int twoReadersWrite() {
    QReadWriteLock lock;
    Meeting meeting(2);
    auto reader = [&](int value) {
        QReadLocker locked(&lock);
        meeting.arrive();
        raceCheckWrite(value);
    };
    QFuture<void> first = QtConcurrent::run(reader, 1);
    QFuture<void> second = QtConcurrent::run(reader, 2);
    first.waitForFinished();
    second.waitForFinished();
    return 0;
}

// The caller reads what the task writes before waiting for it.
int readBeforeTheTaskFinished() {
    std::atomic<bool> written{false};
    QFuture<void> task = QtConcurrent::run([&] {
        raceCheckWrite(1);
        written.store(true, std::memory_order_relaxed);
    });
    while (!written.load(std::memory_order_relaxed))
        QThread::yieldCurrentThread();
    std::printf("%d\n", raceCheckRead());
    task.waitForFinished();
    return 0;
}

struct Payload {
    std::string text;
    std::map<int, std::string> parts;
};

// Data handed over only through what Qt guarantees: a task's captures and
// result, a pool function and a semaphore, a contended mutex, a read-write
// lock's writer then readers, and a thread's end seen by its wait.
int handOffsThroughQt() {
    auto payload = std::make_shared<Payload>();
    payload->text = "before the task";
    QFuture<std::shared_ptr<Payload>> task = QtConcurrent::run([payload] {
        payload->parts[1] = payload->text;
        auto made = std::make_shared<Payload>();
        made->text = "made by the task";
        return made;
    });
    std::shared_ptr<Payload> made = task.result();
    made->text += payload->parts[1];

    QSemaphore finished;
    Payload pooled;
    QThreadPool::globalInstance()->start([&] {
        pooled.text = "from the pool";
        finished.release();
    });
    finished.acquire();
    pooled.text += "read after";

    QMutex mutex;
    int counted = 0;
    auto count = [&] {
        for (int i = 0; i < 20000; ++i) {
            QMutexLocker locked(&mutex);
            ++counted;
        }
    };
    QFuture<void> one = QtConcurrent::run(count);
    QFuture<void> two = QtConcurrent::run(count);
    count();
    one.waitForFinished();
    two.waitForFinished();

    QReadWriteLock lock;
    Payload guarded;
    QFuture<void> writer = QtConcurrent::run([&] {
        for (int i = 0; i < 2000; ++i) {
            QWriteLocker locked(&lock);
            guarded.parts[i] = "written";
        }
    });
    for (int i = 0; i < 2000; ++i) {
        QReadLocker locked(&lock);
        (void)guarded.parts.size();
    }
    writer.waitForFinished();

    Payload fromThread;
    std::unique_ptr<QThread> thread(QThread::create([&] { fromThread.text = "written on the thread"; }));
    thread->start();
    while (!thread->isFinished())
        QThread::msleep(5);
    thread->wait();
    fromThread.text += " and read after it ended";
    std::printf("%d %zu %zu\n", counted, made->text.size(), fromThread.text.size());
    return counted == 60000 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::map<std::string, std::function<int()>> cases{
        {"two-pool-tasks-write", twoPoolTasksWrite},
        {"write-after-queueing", writeAfterQueueing},
        {"two-readers-write", twoReadersWrite},
        {"read-before-the-task-finished", readBeforeTheTaskFinished},
        {"hand-offs-through-qt", handOffsThroughQt},
    };
    const auto found = argc == 2 ? cases.find(argv[1]) : cases.end();
    if (found == cases.end()) {
        std::fprintf(stderr, "usage: race_detector_check <case>\n");
        return 2;
    }
    return found->second();
}
