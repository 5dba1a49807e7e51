// Linked into the tests only in the race detector's build, beside
// RaceHandOffs.cpp. Tells the detector the hand-offs that QFuture, QPromise,
// QtConcurrent::run and the thread pool make under Qt's own mutexes, which
// are futexes it cannot see. Each function here takes the place of Qt's own
// for the calls our code (and the Qt templates compiled into it) makes; Qt's
// calls inside its own library still go to Qt's, so nothing Qt does inside
// itself is taken for a hand-off. What is told is what Qt guarantees:
// - a task handed to the pool (a function, or QtConcurrent::run's task once
//   its promise has started) happens before it runs;
// - what a promise's side did before reporting a result or finishing
//   happens before a future that has seen it (waiting, asking whether it has
//   finished, or reading a result), and a future's copy that lets go of the
//   shared state happens before the last one clears its results.

#include "platform/RaceAnnotations.h"

#include <QFutureInterfaceBase>
#include <QThreadPool>

#include <dlfcn.h>

#include <functional>

#if defined(__SANITIZE_THREAD__)

namespace {

template <typename Function>
Function realOf(const char* mangledName) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, mangledName));
}

// The state a promise shares with its futures: the result store lives in it.
const void* sharedState(const QFutureInterfaceBase* future) {
    using Store = const QtPrivate::ResultStoreBase& (*)(const QFutureInterfaceBase*);
    static const Store real = realOf<Store>("_ZNK20QFutureInterfaceBase15resultStoreBaseEv");
    return &real(future);
}

// A function for the pool, wrapped so the detector sees it handed over. The
// pool thread acquires on the wrapper itself, the first thing it touches.
class HandedOver {
public:
    explicit HandedOver(std::function<void()> work) : m_work(std::move(work)) {}

    void operator()() {
        vantle::raceAcquire(this);
        m_work();
    }

private:
    std::function<void()> m_work;
};

std::function<void()> handedOver(std::function<void()> work) {
    std::function<void()> wrapped = HandedOver(std::move(work));
    // Not trivially copyable, so the function keeps it on the heap, where it
    // stays while the function is moved into the pool's task.
    vantle::raceRelease(wrapped.target<HandedOver>());
    return wrapped;
}

} // namespace

// QtConcurrent::run's task starts its promise just before it goes to the pool,
// and asks it whether it was cancelled before anything else when it runs.
void QFutureInterfaceBase::reportStarted() {
    using Real = void (*)(QFutureInterfaceBase*);
    static const Real real = realOf<Real>("_ZN20QFutureInterfaceBase13reportStartedEv");
    real(this);
    vantle::raceRelease(this);
}

bool QFutureInterfaceBase::isCanceled() const {
    using Real = bool (*)(const QFutureInterfaceBase*);
    static const Real real = realOf<Real>("_ZNK20QFutureInterfaceBase10isCanceledEv");
    vantle::raceAcquire(this);
    return real(this);
}

void QFutureInterfaceBase::reportResultsReady(int beginIndex, int endIndex) {
    using Real = void (*)(QFutureInterfaceBase*, int, int);
    static const Real real = realOf<Real>("_ZN20QFutureInterfaceBase18reportResultsReadyEii");
    vantle::raceRelease(sharedState(this));
    real(this, beginIndex, endIndex);
}

void QFutureInterfaceBase::reportFinished() {
    using Real = void (*)(QFutureInterfaceBase*);
    static const Real real = realOf<Real>("_ZN20QFutureInterfaceBase14reportFinishedEv");
    vantle::raceRelease(sharedState(this));
    real(this);
}

bool QFutureInterfaceBase::derefT() const noexcept {
    using Real = bool (*)(const QFutureInterfaceBase*);
    static const Real real = realOf<Real>("_ZNK20QFutureInterfaceBase6derefTEv");
    vantle::raceRelease(sharedState(this));
    return real(this);
}

bool QFutureInterfaceBase::isFinished() const {
    using Real = bool (*)(const QFutureInterfaceBase*);
    static const Real real = realOf<Real>("_ZNK20QFutureInterfaceBase10isFinishedEv");
    const bool finished = real(this);
    if (finished)
        vantle::raceAcquire(sharedState(this));
    return finished;
}

bool QFutureInterfaceBase::isResultReadyAt(int index) const {
    using Real = bool (*)(const QFutureInterfaceBase*, int);
    static const Real real = realOf<Real>("_ZNK20QFutureInterfaceBase15isResultReadyAtEi");
    const bool ready = real(this, index);
    if (ready)
        vantle::raceAcquire(sharedState(this));
    return ready;
}

void QFutureInterfaceBase::waitForFinished() {
    using Real = void (*)(QFutureInterfaceBase*);
    static const Real real = realOf<Real>("_ZN20QFutureInterfaceBase15waitForFinishedEv");
    // Acquired also when it throws the task's exception.
    struct AcquireAtEnd {
        const QFutureInterfaceBase* future;
        ~AcquireAtEnd() { vantle::raceAcquire(sharedState(future)); }
    } acquire{this};
    real(this);
}

void QFutureInterfaceBase::waitForResult(int resultIndex) {
    using Real = void (*)(QFutureInterfaceBase*, int);
    static const Real real = realOf<Real>("_ZN20QFutureInterfaceBase13waitForResultEi");
    struct AcquireAtEnd {
        const QFutureInterfaceBase* future;
        ~AcquireAtEnd() { vantle::raceAcquire(sharedState(future)); }
    } acquire{this};
    real(this, resultIndex);
}

// The templates reach the results only through these, under the future's
// mutex or once the last copy has let go.
QtPrivate::ResultStoreBase& QFutureInterfaceBase::resultStoreBase() {
    using Real = QtPrivate::ResultStoreBase& (*)(QFutureInterfaceBase*);
    static const Real real = realOf<Real>("_ZN20QFutureInterfaceBase15resultStoreBaseEv");
    QtPrivate::ResultStoreBase& store = real(this);
    vantle::raceAcquire(&store);
    return store;
}

const QtPrivate::ResultStoreBase& QFutureInterfaceBase::resultStoreBase() const {
    const QtPrivate::ResultStoreBase& store = *static_cast<const QtPrivate::ResultStoreBase*>(sharedState(this));
    vantle::raceAcquire(&store);
    return store;
}

void QThreadPool::start(std::function<void()> functionToRun, int priority) {
    using Real = void (*)(QThreadPool*, std::function<void()>, int);
    static const Real real = realOf<Real>("_ZN11QThreadPool5startESt8functionIFvvEEi");
    real(this, handedOver(std::move(functionToRun)), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun) {
    using Real = bool (*)(QThreadPool*, std::function<void()>);
    static const Real real = realOf<Real>("_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    return real(this, handedOver(std::move(functionToRun)));
}

void QThreadPool::startOnReservedThread(std::function<void()> functionToRun) {
    using Real = void (*)(QThreadPool*, std::function<void()>);
    static const Real real = realOf<Real>("_ZN11QThreadPool21startOnReservedThreadESt8functionIFvvEE");
    real(this, handedOver(std::move(functionToRun)));
}

#endif
