#pragma once

#include "agents/HarnessDefinition.h"

#include <QPointer>
#include <QWidget>

namespace vantle {

class AdapterInstallWatch;
class BoardStore;
class HarnessDetailContent;
class ParticleSpray;

// The set-up details of one tool with their own status check: when the tool
// becomes ready while shown, the local server is registered, one burst of
// stars plays (none under reduce motion) and the toast "<tool> connected"
// appears, at most once per showing. A tool ready from the start gets
// neither burst nor toast.
class HarnessSetupGlowContent : public QWidget {
    Q_OBJECT
public:
    HarnessSetupGlowContent(HarnessDefinition harness, BoardStore& store, QWidget* parent = nullptr);

    // Checks the tool again; registers the server when it is ready.
    void refreshStatus();

    HarnessDetailContent* details() const { return m_details; }
    // This view's look at the adapter's installer.
    AdapterInstallWatch* installer() const { return m_installer; }
    int refreshToken() const { return m_refreshToken; }
    bool wasReady() const { return m_wasReady; }
    int celebrationTick() const { return m_celebrationTick; }
    ParticleSpray* spray() const { return m_spray; }

private:
    HarnessDefinition m_harness;
    QPointer<BoardStore> m_store;
    AdapterInstallWatch* m_installer;
    HarnessDetailContent* m_details;
    ParticleSpray* m_spray;
    int m_refreshToken = 0;
    bool m_wasReady = false;
    int m_celebrationTick = 0;
};

} // namespace vantle
