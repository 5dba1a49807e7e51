#include "AdapterInstallWatch.h"

namespace vantle {

using InstallKind = AdapterInstaller::Phase::Kind;

AdapterInstallWatch::AdapterInstallWatch(AdapterInstaller& installer, QObject* parent)
    : QObject(parent), m_installer(&installer) {
    connect(&installer, &AdapterInstaller::phaseChanged, this, &AdapterInstallWatch::follow);
    // The end, once the phase has settled (after a success's npm folder step).
    connect(&installer, &AdapterInstaller::finished, this, [this] {
        if (m_phase.kind != InstallKind::installing)
            return;
        m_started = false;
        setPhase(m_installer->phase());
        emit finished();
    });
    // An install under way when the screen opens is shown; an earlier result is not.
    if (installer.phase().kind == InstallKind::installing)
        m_phase = installer.phase();
}

void AdapterInstallWatch::follow() {
    const Phase& shared = m_installer->phase();
    if (shared.kind == InstallKind::installing) {
        setPhase(shared);
        return;
    }
    // Cancelled, or failed to start: settled at once, with no finished
    // signal of the installer's to wait for.
    if (m_phase.kind == InstallKind::installing &&
        (shared.kind == InstallKind::idle || shared.kind == InstallKind::failed)) {
        m_started = false;
        setPhase(shared);
        emit finished();
    }
}

void AdapterInstallWatch::install(const HarnessDefinition& harness) {
    if (!m_installer)
        return;
    if (m_installer->phase().kind == InstallKind::installing) {
        setPhase(m_installer->phase());
        return;
    }
    m_started = true;
    m_installer->install(harness, {});
    // A start that failed has settled already.
    if (m_installer->phase().kind != InstallKind::installing)
        m_started = false;
}

void AdapterInstallWatch::cancel() {
    if (m_installer && startedTheRunningInstall())
        m_installer->cancel();
}

void AdapterInstallWatch::setPhase(const Phase& phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

} // namespace vantle
