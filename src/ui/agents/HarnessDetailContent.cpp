/*
 * Shows how far one agent tool is set up and lets the user install its adapter. The constructor
 * builds the parts for all states, and refreshView shows those that fit two inputs: the status
 * given by the host and the phase of the shared install watch. A click on the button starts the
 * install; phase changes redraw the view, and the end of the install calls the host back. The view
 * never works out a new status itself: it keeps the old one until setStatus is called.
 */
#include "HarnessDetailContent.h"

#include "CommandLabel.h"
#include "RoundedPanel.h"
#include "SymbolView.h"
#include "ThemedLabel.h"

#include "agents/AdapterInstallWatch.h"
#include "ui/components/Fonts.h"
#include "ui/components/ProgressIndicator.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantle {

using PhaseKind = AdapterInstaller::Phase::Kind;

HarnessDetailContent::HarnessDetailContent(HarnessDefinition harness, HarnessStatus status,
                                           AdapterInstallWatch* install, std::function<void()> onStatusChanged,
                                           QWidget* parent)
    : QWidget(parent), m_harness(std::move(harness)), m_status(std::move(status)), m_install(install),
      m_onStatusChanged(std::move(onStatusChanged)) {
    setMaximumWidth(kMaximumWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    auto* title =
        new ThemedLabel(m_harness.label, Fonts::system(24, QFont::ExtraBold), Theme::textPrimary(), this);
    title->setAlignment(Qt::AlignCenter);
    // Created empty; refreshView writes the text, as it depends on the status. The title, hint and
    // command come from the harness and stay as they are.
    m_description = new ThemedLabel(QString(), Fonts::system(14), Theme::textSecondary(), this);
    m_description->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_description->setWordWrap(true);
    m_hint = new ThemedLabel(m_harness.cliInstallHint, Fonts::system(13), Theme::textSecondary(), this);
    m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_hint->setWordWrap(true);

    m_commandBox = new RoundedPanel(Theme::washStrong(), 10, this);
    auto* boxLayout = new QVBoxLayout(m_commandBox);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    auto* command = new CommandLabel(m_harness.adapterInstallCommand, Fonts::monospaced(13),
                                     Theme::textPrimary(), m_commandBox);
    command->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(command);

    auto* installButton = new StyledButton(ButtonStyle::primary(ThemedButtonSize::regular),
                                           QStringLiteral("Install adapter"), this);
    installButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_installButton = installButton;
    connect(installButton, &QAbstractButton::clicked, this, &HarnessDetailContent::install);

    m_failure = new ThemedLabel(QString(), Fonts::system(13), Theme::dangerText(), this);
    m_failure->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_failure->setWordWrap(true);

    m_installing = new QWidget(this);
    auto* installingRow = new QHBoxLayout(m_installing);
    installingRow->setContentsMargins(0, 0, 0, 0);
    installingRow->setSpacing(8);
    QFont installingFont = Fonts::monospaced(11, QFont::DemiBold);
    installingFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    installingRow->addStretch(1);
    installingRow->addWidget(
        new ProgressIndicator(Theme::textSecondary(), ProgressIndicator::kSmallSize, m_installing));
    installingRow->addWidget(
        new ThemedLabel(QStringLiteral("INSTALLING"), installingFont, Theme::textSecondary(), m_installing));
    installingRow->addStretch(1);

    m_installed = new QWidget(this);
    auto* installedRow = new QHBoxLayout(m_installed);
    installedRow->setContentsMargins(0, 0, 0, 0);
    installedRow->setSpacing(6);
    installedRow->addStretch(1);
    installedRow->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 13, QFont::DemiBold,
                                           Theme::emerald(), m_installed));
    installedRow->addWidget(new ThemedLabel(QStringLiteral("Adapter installed"),
                                            Fonts::system(13, QFont::DemiBold), Theme::emerald(),
                                            m_installed));
    installedRow->addStretch(1);

    stack->addWidget(title);
    stack->addWidget(m_description);
    stack->addWidget(m_hint);
    stack->addWidget(m_commandBox);
    stack->addWidget(installButton);
    stack->addWidget(m_failure);
    stack->addWidget(m_installing);
    stack->addWidget(m_installed);

    // Without a watch the view still shows the status, but the install button does nothing.
    if (m_install) {
        // A phase change only redraws; just the finished signal below asks the host to check
        // again. Both connections end with this view, as it is their receiver.
        connect(m_install, &AdapterInstallWatch::phaseChanged, this, &HarnessDetailContent::refreshView);
        // Also for an install that another screen started: the shown status
        // follows its end.
        connect(m_install, &AdapterInstallWatch::finished, this, [this] {
            if (m_onStatusChanged)
                m_onStatusChanged();
        });
    }
    // Comes last because it touches nearly every part created above, and they must not be null by
    // then.
    refreshView();
}

// Static, so the text can be had without a view. With the label "Foo", ready gives "Connected.
// vantle talks to Foo over the Agent Client Protocol…", and cliMissing leaves the switch for the
// text at the end.
QString HarnessDetailContent::description(const QString& label, HarnessStatus::Kind status) {
    switch (status) {
    case HarnessStatus::Kind::ready:
        return QStringLiteral("Connected. vantle talks to ") + label +
               QStringLiteral(
                   " over the Agent Client Protocol and reuses the sign-in you already have \u2014 "
                   "nothing else to configure.");
    case HarnessStatus::Kind::adapterMissing:
        return QStringLiteral("The ") + label +
               QStringLiteral(" CLI is installed and signed in. One small adapter connects it to vantle:");
    case HarnessStatus::Kind::cliMissing:
        break;
    }
    return QStringLiteral("vantle drives ") + label +
           QStringLiteral(" through its command-line app, which isn't on this computer yet.");
}

// Status and phase are separate: a new status leaves a running install alone and only changes
// which parts show.
void HarnessDetailContent::setStatus(const HarnessStatus& status) {
    m_status = status;
    refreshView();
}

// Only adapterMissing opens the install area, and the phase then picks the row under the command.
// Failed shows the command, the button and the message; installing shows the command and the
// progress row. With ready, only title and description remain, even if the phase is still
// succeeded.
void HarnessDetailContent::refreshView() {
    m_description->setFullText(description(m_harness.label, m_status.kind));
    m_hint->setVisible(m_status.kind == HarnessStatus::Kind::cliMissing);
    const bool installArea = m_status.kind == HarnessStatus::Kind::adapterMissing;
    m_commandBox->setVisible(installArea);
    // The pointer turns null when the watch is destroyed; a default phase then takes its place.
    const AdapterInstaller::Phase phase = m_install ? m_install->phase() : AdapterInstaller::Phase{};
    // Failed keeps the button for another try, while installing and succeeded hide it, so an
    // install cannot be started twice from here.
    m_installButton->setVisible(installArea &&
                                (phase.kind == PhaseKind::idle || phase.kind == PhaseKind::failed));
    // The text is set in each phase, but the label shows only after a failure.
    m_failure->setFullText(phase.message);
    m_failure->setVisible(installArea && phase.kind == PhaseKind::failed);
    m_installing->setVisible(installArea && phase.kind == PhaseKind::installing);
    // Seen only until the host's new check moves the status away from adapterMissing, which closes
    // the whole install area.
    m_installed->setVisible(installArea && phase.kind == PhaseKind::succeeded);
}

// Starts the install and returns without a result; the progress row appears when the watch reports
// its phase through phaseChanged.
void HarnessDetailContent::install() {
    if (!m_install)
        return;
    // Its end reaches this view (while it lives) through the install's
    // finished signal, as it does a view that joined it.
    m_install->install(m_harness);
}

} // namespace vantle
