#pragma once

#include "platform/Updater.h"

#include <QObject>

namespace vantle {

// Holds the program's updater for the views (the program starts it once
// its window has painted, so the first check never competes with it): they
// start checks, read and change the automatic-check setting and read the
// last check's date through updater().
class UpdaterController : public QObject {
    Q_OBJECT
public:
    // The standard updater: ServiceConfig's feed and key, the application's
    // version, Defaults::standard(), the default fetch and xdg-open.
    explicit UpdaterController(QObject* parent = nullptr);
    UpdaterController(Updater::Configuration configuration, Updater::Fetch fetch, Defaults& defaults,
                      Updater::PageOpener opener = {}, QObject* parent = nullptr);

    Updater& updater() const { return *m_updater; }

    // GET with a 60 s time-out; redirects may lead to another host (the feed
    // carries no secret and its signature is checked). A status other than
    // 2xx throws.
    static Updater::Fetch defaultFetch();

private:
    Updater* m_updater;
};

} // namespace vantle
