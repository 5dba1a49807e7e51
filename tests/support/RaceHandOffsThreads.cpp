// Linked into the tests only in the race detector's build, beside
// RaceHandOffs.cpp. A QThread's start is a pthread_create the detector sees,
// but its end is not: Qt detaches its threads, and QThread::wait finds a
// thread that has already ended under a Qt mutex, a futex it cannot see.
// So a thread started by our code releases when it ends (its finished
// signal, sent on the thread itself), and a wait of our code that saw it end
// acquires. Objects the thread deletes later than that signal (deferred
// deletes at its end) are not covered.

#include "platform/RaceAnnotations.h"

#include <QThread>
#include <QVariant>

#include <dlfcn.h>

#if defined(__SANITIZE_THREAD__)

namespace {

const char* const watchedProperty = "_vantle_race_end_watched";

} // namespace

void QThread::start(Priority priority) {
    using Real = void (*)(QThread*, Priority);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_ZN7QThread5startENS_8PriorityE"));
    if (!property(watchedProperty).toBool()) {
        setProperty(watchedProperty, true);
        QThread* thread = this;
        connect(this, &QThread::finished, this, [thread] { vantle::raceRelease(thread); }, Qt::DirectConnection);
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline) {
    using Real = bool (*)(QThread*, QDeadlineTimer);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_ZN7QThread4waitE14QDeadlineTimer"));
    const bool ended = real(this, deadline);
    if (ended)
        vantle::raceAcquire(this);
    return ended;
}

#endif
