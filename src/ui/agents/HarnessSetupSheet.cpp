#include "HarnessSetupSheet.h"

#include "HarnessDetailContent.h"
#include "HarnessPresentation.h"
#include "LocalServerRegistrar.h"

#include "agents/AdapterInstallWatch.h"
#include "store/BoardStore.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QLayout>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vantle {

HarnessSetupSheet::HarnessSetupSheet(HarnessDefinition harness, std::function<void()> onClose, BoardStore& store,
                                     QWidget* parent)
    : QWidget(parent), m_harness(std::move(harness)), m_onClose(std::move(onClose)), m_store(&store),
      m_installer(new AdapterInstallWatch(AdapterInstaller::forAdapter(m_harness.id), this)) {
    setFixedWidth(kWidth);
    // The sheet's title and the name readers give it.
    setWindowTitle(m_harness.label);
    setAccessibleName(m_harness.label);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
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
    // As wide as the details may be: the width their lines wrap at, whatever
    // they hold.
    m_details->setFixedWidth(std::min(HarnessDetailContent::kMaximumWidth, kWidth - 2 * kPadding));
    stack->addWidget(m_details, 0, Qt::AlignHCenter);
    stack->addWidget(close);
    // What the install shows changes the details' height; the window that
    // holds the sheet measures it again once the details have laid out.
    connect(m_installer, &AdapterInstallWatch::phaseChanged, this, &HarnessSetupSheet::remeasureLater);
    showStatus();
}

void HarnessSetupSheet::refreshStatus() {
    ++m_refreshToken;
    m_details->setStatus(harnessStatus(m_harness));
    showStatus();
    if (m_details->status().kind == HarnessStatus::Kind::ready && m_store)
        LocalServerRegistrar::start(m_store->mcpServer());
}

void HarnessSetupSheet::remeasureLater() {
    QTimer::singleShot(0, this, [this] { updateGeometry(); });
}

void HarnessSetupSheet::showStatus() {
    remeasureLater();
    m_close->setText(m_details->status().kind == HarnessStatus::Kind::ready ? QStringLiteral("Done")
                                                                            : QStringLiteral("Close"));
}

QSize HarnessSetupSheet::sizeHint() const {
    // Wrapped lines (the description, the command, a failure) need the
    // height of the width the details have, which the layout would not use
    // for details it centres.
    const QMargins margins = layout()->contentsMargins();
    const int height = margins.top() + m_details->heightForWidth(m_details->width()) + layout()->spacing() +
                       m_close->sizeHint().height() + margins.bottom();
    return {kWidth, height};
}

void HarnessSetupSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::surface().resolved()); }

} // namespace vantle
