#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace vantle::db {

// Carries one observer's announcements to its context object's thread. A queued
// connection, unlike a bare posted call, stays safe when the context object is
// destroyed on its own thread while a writer announces on another.
class ObservationRelay : public QObject {
    Q_OBJECT
signals:
    void changed(const QSet<QString>& tables);
};

} // namespace vantle::db
