// Linked into the tests only in the race detector's build. A posted event
// (a queued call, a QFuture's finished callout, a deleteLater) is a hand-off:
// what the poster wrote before posting, the receiver's thread may read while
// handling it. Qt guards its event queues with futexes the detector cannot
// see, so the hand-offs are told to it here:
// - a call our code queues to another thread (QMetaObject::invokeMethod with
//   a function) is wrapped: built, then released; acquired where it runs; and
//   for a blocking call released again when it has run and acquired by the
//   caller when the wait ends;
// - every other post wakes the receiver's GLib main context, which releases
//   on that context, and every event the thread then handles acquires on its
//   own context first. A post to a thread whose loop has not started yet
//   wakes nothing, which is why our own calls do not rely on this.

#include "platform/RaceAnnotations.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <dlfcn.h>

#if defined(__SANITIZE_THREAD__)

extern "C" {
struct _GMainContext;
using GMainContext = _GMainContext;

// GLib is loaded by Qt; the tests do not link it themselves.
static GMainContext* threadContext() {
    using Get = GMainContext* (*)();
    static const Get current = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "g_main_context_get_thread_default"));
    static const Get fallback = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "g_main_context_default"));
    GMainContext* context = current();
    return context ? context : fallback();
}

// Takes the place of GLib's own for the whole test program; Qt calls it on
// every post, after queueing the event.
void g_main_context_wakeup(GMainContext* context) {
    using Wakeup = void (*)(GMainContext*);
    static const Wakeup real = reinterpret_cast<Wakeup>(dlsym(RTLD_NEXT, "g_main_context_wakeup"));
    using Get = GMainContext* (*)();
    static const Get fallback = reinterpret_cast<Get>(dlsym(RTLD_DEFAULT, "g_main_context_default"));
    vantle::raceRelease(context ? context : fallback());
    real(context);
}
}

namespace {

// Wraps a queued function so that the detector sees where it is handed over.
class HandedOver : public QtPrivate::QSlotObjectBase {
public:
    HandedOver(QtPrivate::QSlotObjectBase* inner, const char* done) : QSlotObjectBase(&impl), m_inner(inner), m_done(done) {}

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** arguments, bool* result) {
        auto* handed = static_cast<HandedOver*>(self);
        switch (which) {
        case Destroy:
            vantle::raceAcquire(handed);
            handed->m_inner->destroyIfLastRef();
            delete handed;
            break;
        case Call: {
            vantle::raceAcquire(handed);
            const char* done = handed->m_done;
            handed->m_inner->call(receiver, arguments);
            vantle::raceRelease(handed);
            if (done)
                vantle::raceRelease(done);
            break;
        }
        case Compare:
            if (result)
                *result = false;
            break;
        }
    }

    QSlotObjectBase* m_inner;
    const char* m_done;
};

bool acquirePosted(void**) {
    vantle::raceAcquire(threadContext());
    return false;
}

[[maybe_unused]] const bool registered = QInternal::registerCallback(QInternal::EventNotifyCallback, acquirePosted);

} // namespace

// Takes the place of Qt's own for the whole test program: every
// QMetaObject::invokeMethod with a function comes through here.
bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret) {
    using Invoke = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const Invoke real = reinterpret_cast<Invoke>(
        dlsym(RTLD_NEXT, "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv"));
    const bool blocking = type == Qt::BlockingQueuedConnection;
    const char done = 0;
    auto* handed = new HandedOver(slot, blocking ? &done : nullptr);
    vantle::raceRelease(handed);
    const bool invoked = real(object, handed, type, ret);
    if (blocking)
        vantle::raceAcquire(&done);
    return invoked;
}

#endif
