#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace vantle::db {

// Carries one observer's announcements to its context object's thread. It
// lives on that thread: a writer on another posts to it (kept alive by the
// observer while posting), and it emits there. The connection to the context
// object, unlike a call posted to that object, stays safe when the context
// object is destroyed on its own thread while a writer announces on another.
class ObservationRelay : public QObject {
    Q_OBJECT
signals:
    void changed(const QSet<QString>& tables);
};

} // namespace vantle::db
