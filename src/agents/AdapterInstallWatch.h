#pragma once

#include "AdapterInstaller.h"

#include <QObject>
#include <QPointer>

namespace vantle {

// One screen's own view of its adapter's installer, which the program
// shares (two npm installs of one package at once would fight over npm's
// folder). While an install runs, whoever started it, the screen shows it
// running; the result it shows is that of an install it saw running, never
// one from before it opened (it starts at idle, and another screen's
// failure stays that screen's). It ends only an install it started itself:
// one it joined goes on when it closes. GUI thread only.
class AdapterInstallWatch : public QObject {
    Q_OBJECT
public:
    using Phase = AdapterInstaller::Phase;

    explicit AdapterInstallWatch(AdapterInstaller& installer, QObject* parent = nullptr);

    // What this screen shows.
    const Phase& phase() const { return m_phase; }
    // Starts installing `harness`'s adapter, or joins the install that runs.
    void install(const HarnessDefinition& harness);
    // Ends the running install when this screen started it; else nothing.
    void cancel();
    // Whether the running install is one this screen started.
    bool startedTheRunningInstall() const { return m_started && m_phase.kind == Phase::Kind::installing; }

signals:
    void phaseChanged();
    // An install this screen saw running has ended, its result shown.
    void finished();

private:
    void follow();
    void setPhase(const Phase& phase);

    QPointer<AdapterInstaller> m_installer;
    Phase m_phase;
    bool m_started = false;
};

} // namespace vantle
