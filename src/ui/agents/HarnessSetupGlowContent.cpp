#include "HarnessSetupGlowContent.h"

#include "HarnessDetailContent.h"
#include "HarnessPresentation.h"
#include "LocalServerRegistrar.h"

#include "agents/AdapterInstallWatch.h"
#include "store/BoardStore.h"
#include "ui/components/Theme.h"
#include "ui/effects/ParticleSpray.h"
#include "ui/effects/ReduceMotion.h"

#include <QVBoxLayout>

namespace vantle {

HarnessSetupGlowContent::HarnessSetupGlowContent(HarnessDefinition harness, BoardStore& store, QWidget* parent)
    : QWidget(parent), m_harness(std::move(harness)), m_store(&store),
      m_installer(new AdapterInstallWatch(AdapterInstaller::forAdapter(m_harness.id), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const HarnessStatus status = harnessStatus(m_harness);
    // Ready when it appears: nothing to celebrate later.
    m_wasReady = status.kind == HarnessStatus::Kind::ready;
    QPointer<HarnessSetupGlowContent> self(this);
    m_details = new HarnessDetailContent(m_harness, status, m_installer,
                                         [self] {
                                             if (self)
                                                 self->refreshStatus();
                                         },
                                         this);
    layout->addWidget(m_details, 0, Qt::AlignHCenter);
    m_spray = new ParticleSpray(m_details);
}

void HarnessSetupGlowContent::refreshStatus() {
    ++m_refreshToken;
    const HarnessStatus status = harnessStatus(m_harness);
    m_details->setStatus(status);
    if (status.kind != HarnessStatus::Kind::ready)
        return;
    if (m_store)
        LocalServerRegistrar::start(m_store->mcpServer());
    if (m_wasReady)
        return;
    m_wasReady = true;
    if (!ReduceMotion::shared().isOn()) {
        ++m_celebrationTick;
        m_spray->fire(QPointF(0.5, 0.3), {Theme::accentLimeDeep().resolved()});
    }
    if (m_store)
        m_store->showToast(m_harness.label + QStringLiteral(" connected"), ToastMessage::ToastType::success);
}

} // namespace vantle
