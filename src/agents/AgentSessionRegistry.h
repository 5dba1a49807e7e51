#pragma once

#include "ACPSessionController.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace vantle {

// At most one session controller per card, so that a run outlives its panel,
// and every adapter can be stopped when the program quits. GUI thread only.
class AgentSessionRegistry : public QObject {
    Q_OBJECT
public:
    AgentSessionRegistry() = default;
    // Stops every controller's adapter.
    ~AgentSessionRegistry() override;

    // The process-wide registry, made on first use.
    static AgentSessionRegistry& shared();

    // Changes with every removal, whether or not anything was removed.
    qint64 revision() const { return m_revision; }

    // The card's controller; a new idle one when it has none.
    ACPSessionController* controller(const QString& cardId);
    // The card's controller if it has one; makes none.
    ACPSessionController* existingController(const QString& cardId) const;
    // The cards that have a controller.
    QStringList cardIds() const;
    // Whether the card's controller is launching, running or waiting for permission.
    bool isRunning(const QString& cardId) const;
    // Stops and forgets the card's controller.
    void stopAndRemove(const QString& cardId);
    // Stops and forgets every controller (at quit). Returns at once; the
    // adapters end in the background.
    void stopAll();
    // Waits until every adapter stopped so far has ended and been reaped, at
    // most `timeoutMs` (forever when negative); true when none is left.
    // Blocks: only on the way out, after the event loop has ended (the
    // application object's destruction waits here by itself as well).
    static bool waitForStoppedAdapters(int timeoutMs = -1);

signals:
    void revisionChanged();
    // controller() made a new controller for the card.
    void controllerMade(const QString& cardId);

private:
    void retire(std::unique_ptr<ACPSessionController> controller);
    void bumpRevision();

    qint64 m_revision = 0;
    std::map<QString, std::unique_ptr<ACPSessionController>> m_controllers;
};

} // namespace vantle
