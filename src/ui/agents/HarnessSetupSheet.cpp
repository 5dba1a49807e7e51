#include "HarnessSetupSheet.h"

#include "HarnessDetailContent.h"
#include "HarnessPresentation.h"
#include "LocalServerRegistrar.h"

#include "agents/AdapterInstaller.h"
#include "store/BoardStore.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace vantle {

HarnessSetupSheet::HarnessSetupSheet(HarnessDefinition harness, std::function<void()> onClose, BoardStore& store,
                                     QWidget* parent)
    : QWidget(parent), m_harness(std::move(harness)), m_onClose(std::move(onClose)), m_store(&store),
      m_installer(new AdapterInstaller(this)) {
    setFixedWidth(kWidth);
    // The sheet's title and the name readers give it.
    setWindowTitle(m_harness.label);
    setAccessibleName(m_harness.label);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(32, 32, 32, 32);
    stack->setSpacing(24);
    QPointer<HarnessSetupSheet> self(this);
    m_details = new HarnessDetailContent(m_harness, harnessStatus(m_harness), m_installer,
                                         [self] {
                                             if (self)
                                                 self->refreshStatus();
                                         },
                                         this);
    auto* close = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular), QString(), this);
    close->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_close = close;
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, close, &QAbstractButton::click);
    stack->addWidget(m_details, 0, Qt::AlignHCenter);
    stack->addWidget(close);
    showStatus();
}

void HarnessSetupSheet::refreshStatus() {
    ++m_refreshToken;
    m_details->setStatus(harnessStatus(m_harness));
    showStatus();
    if (m_details->status().kind == HarnessStatus::Kind::ready && m_store)
        LocalServerRegistrar::start(m_store->mcpServer());
}

void HarnessSetupSheet::showStatus() {
    m_close->setText(m_details->status().kind == HarnessStatus::Kind::ready ? QStringLiteral("Done")
                                                                            : QStringLiteral("Close"));
}

void HarnessSetupSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::surface().resolved()); }

} // namespace vantle
