#include "HarnessSetupGlowContent.h"

#include "HarnessDetailContent.h"
#include "HarnessPresentation.h"
#include "LocalServerRegistrar.h"

#include "agents/AdapterInstallWatch.h"
#include "store/BoardStore.h"
#include "ui/components/Theme.h"
#include "ui/effects/ParticleSpray.h"
#include "ui/effects/ReduceMotion.h"

#include <QHBoxLayout>

namespace vantle {

HarnessSetupGlowContent::HarnessSetupGlowContent(HarnessDefinition harness, BoardStore& store, QWidget* parent)
    : QWidget(parent), m_harness(std::move(harness)), m_store(&store),
      m_installer(new AdapterInstallWatch(AdapterInstaller::forAdapter(m_harness.id), this)) {
    // Centred between two stretches rather than by alignment: an aligned
    // item is measured for its height at the full width and then laid out
    // narrower, which cuts the wrapped lines below the first.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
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
    // The details take up to their 360 pt; the stretches share the rest.
    layout->addStretch(1);
    layout->addWidget(m_details, 1000);
    layout->addStretch(1);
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
