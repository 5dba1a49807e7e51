#include "FileWatcher.h"

#include "FolderIndexer.h"
#include "InotifyWatcher.h"
#include "SerialQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QCoro/QCoroFuture>
#include <QHash>
#include <QMutex>
#include <QReadWriteLock>
#include <QSet>
#include <QTimer>

#include <atomic>

namespace vantle {

using SteadyClock = std::chrono::steady_clock;

struct FileWatcher::State {
    explicit State(DatabaseManager& database) : db(database) {}

    DatabaseManager& db;

    // Scans hold it for reading; the watcher's end takes it for writing.
    QReadWriteLock life;
    bool alive = true;
    // Set at the watcher's end: a running scan stops after its current write.
    std::atomic<bool> stopping{false};

    struct Watch {
        int tree = -1;
        std::function<void()> onChange;
        quint64 generation = 0; // tells a watch from a later one of the same path
        quint64 events = 0;
        // What the events since the last report touched; an empty path is a
        // change not of one file.
        QSet<QString> files;
        SteadyClock::time_point lastEvent;
        bool waiting = false; // a timer runs for the quiet period
    };

    // Guards watches, selfWrites and nextGeneration; never held while a
    // handler or a scan runs.
    QMutex lock;
    QHash<QString, Watch> watches;
    // The program's own saves not yet seen by a report: path → stamp written.
    QHash<QString, FileStamp> selfWrites;
    quint64 nextGeneration = 1;
    QObject* timerContext = nullptr; // on the watcher's queue

    void scan(const QString& path) {
        QReadLocker locker(&life);
        if (alive)
            FolderIndexer(db, &stopping).indexFolder(path);
    }

    // On the watcher's queue.
    static void noteEvent(const std::shared_ptr<State>& state, int tree, const QSet<QString>& files) {
        QMutexLocker locker(&state->lock);
        for (auto watch = state->watches.begin(); watch != state->watches.end(); ++watch) {
            if (watch->tree != tree)
                continue;
            watch->lastEvent = SteadyClock::now();
            ++watch->events;
            watch->files.unite(files);
            if (!watch->waiting) {
                watch->waiting = true;
                wait(state, watch.key(), watch->generation, debounceDelay);
            }
            return;
        }
    }

    static void wait(const std::shared_ptr<State>& state, const QString& path, quint64 generation,
                     std::chrono::nanoseconds delay) {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
        QTimer::singleShot(ms, Qt::PreciseTimer, state->timerContext,
                           [weak = std::weak_ptr<State>(state), path, generation] {
                               if (const std::shared_ptr<State> alive = weak.lock())
                                   endOfWait(alive, path, generation);
                           });
    }

    // On the watcher's queue: the folder has been quiet for the whole delay
    // unless an event came meanwhile, which extends the wait.
    static void endOfWait(const std::shared_ptr<State>& state, const QString& path, quint64 generation) {
        QMutexLocker locker(&state->lock);
        const auto watch = state->watches.find(path);
        if (watch == state->watches.end() || watch->generation != generation)
            return;
        const auto remaining = watch->lastEvent + debounceDelay - SteadyClock::now();
        if (remaining > std::chrono::nanoseconds::zero()) {
            wait(state, path, generation, remaining);
            return;
        }
        watch->waiting = false;
        const quint64 events = watch->events;
        locker.unlock();

        const auto deliverNow = [weak = std::weak_ptr<State>(state), path, generation, events] {
            if (const std::shared_ptr<State> alive = weak.lock())
                alive->deliver(path, generation, events);
        };
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, deliverNow, Qt::QueuedConnection);
        else
            deliverNow();
    }

    // Calls the handler unless the watch ended or changed, another event
    // came since the quiet period ended, or the change is the program's own.
    void deliver(const QString& path, quint64 generation, quint64 events) {
        std::function<void()> onChange;
        QSet<QString> files;
        {
            QMutexLocker locker(&lock);
            const auto watch = watches.find(path);
            if (watch == watches.end() || watch->generation != generation || watch->events != events ||
                watch->waiting)
                return;
            onChange = watch->onChange;
            files.swap(watch->files);
        }
        if (onlySelfWrites(files))
            return;
        try {
            onChange();
        } catch (...) {
            // A handler's failure must not leave the event loop.
        }
    }

    // Whether every file of a report is one the program wrote and still
    // holds what it wrote. The report has seen the marks of its files, so
    // they are used up either way (a newer save of one keeps its own).
    bool onlySelfWrites(const QSet<QString>& files) {
        if (files.isEmpty())
            return false;
        bool onlyMarked = !files.contains(QString());
        QHash<QString, FileStamp> marks;
        {
            QMutexLocker locker(&lock);
            for (const QString& file : files) {
                const QString clean = QDir::cleanPath(file);
                if (const auto mark = selfWrites.constFind(clean); mark != selfWrites.constEnd())
                    marks.insert(clean, *mark);
                else
                    onlyMarked = false;
            }
        }
        bool own = onlyMarked;
        // Read outside the lock: the disk is slow, the lock is the events'.
        for (auto mark = marks.cbegin(); own && mark != marks.cend(); ++mark)
            own = FileStamp::of(mark.key()) == mark.value();
        QMutexLocker locker(&lock);
        for (auto mark = marks.cbegin(); mark != marks.cend(); ++mark) {
            if (const auto now = selfWrites.constFind(mark.key()); now != selfWrites.constEnd() && *now == *mark)
                selfWrites.erase(now);
        }
        return own;
    }
};

FileWatcher::FileWatcher(DatabaseManager& db)
    : m_state(std::make_shared<State>(db)), m_queue(std::make_unique<SerialQueue>(QString::fromLatin1(queueLabel))) {
    m_state->timerContext = m_queue->context();
    std::weak_ptr<State> weak = m_state;
    m_queue->sync([&] {
        m_inotify = new InotifyWatcher([weak](int tree, const QSet<QString>& files) {
            if (const std::shared_ptr<State> state = weak.lock())
                State::noteEvent(state, tree, files);
        });
    });
}

void FileWatcher::stop() {
    m_state->stopping = true;
    QWriteLocker locker(&m_state->life);
    m_state->alive = false;
}

FileWatcher::~FileWatcher() {
    stop();
    {
        QMutexLocker locker(&m_state->lock);
        for (const State::Watch& watch : std::as_const(m_state->watches))
            m_inotify->removeTree(watch.tree);
        m_state->watches.clear();
    }
    m_queue->sync([this] {
        delete m_inotify;
        m_inotify = nullptr;
    });
    m_queue.reset();
}

DatabaseManager& FileWatcher::db() const {
    return m_state->db;
}

SerialQueue& FileWatcher::indexQueue(const QString& path) {
    // Kept for the life of the process, so a queue outlives every watcher
    // that used it and a scan in flight never loses its thread.
    static QMutex lock;
    static auto* queues = new QHash<QString, SerialQueue*>;
    QMutexLocker locker(&lock);
    SerialQueue*& queue = (*queues)[path];
    if (!queue) {
        const qint64 hash = qint64(qHash(path, QHashSeed::globalSeed()));
        queue = new SerialQueue(QString::fromLatin1(indexQueueLabelPrefix) + QString::number(hash));
    }
    return *queue;
}

void FileWatcher::indexFolderSync(const QString& path) {
    State& state = *m_state;
    indexQueue(path).sync([&] { state.scan(path); });
}

QCoro::Task<void> FileWatcher::indexFolderAsync(QString path) {
    QFuture<void> done = indexQueue(path).run([weak = std::weak_ptr<State>(m_state), path] {
        if (const std::shared_ptr<State> state = weak.lock())
            state->scan(path);
    });
    co_await done;
}

void FileWatcher::watchFolder(const QString& path, std::function<void()> onChange) {
    QMutexLocker locker(&m_state->lock);
    if (const auto old = m_state->watches.constFind(path); old != m_state->watches.constEnd()) {
        m_inotify->removeTree(old->tree);
        m_state->watches.erase(old);
    }
    const int tree = m_inotify->addTree(path);
    if (tree < 0)
        return;
    State::Watch watch;
    watch.tree = tree;
    watch.onChange = std::move(onChange);
    watch.generation = m_state->nextGeneration++;
    m_state->watches.insert(path, std::move(watch));
}

void FileWatcher::unwatchFolder(const QString& path) {
    QMutexLocker locker(&m_state->lock);
    if (const auto watch = m_state->watches.constFind(path); watch != m_state->watches.constEnd()) {
        m_inotify->removeTree(watch->tree);
        m_state->watches.erase(watch);
    }
}

void FileWatcher::recordSelfWrite(const QString& filePath, const FileStamp& stamp) {
    QMutexLocker locker(&m_state->lock);
    m_state->selfWrites.insert(QDir::cleanPath(filePath), stamp);
}

} // namespace vantle
