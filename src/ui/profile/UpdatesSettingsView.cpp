/*
 * Builds the updates pane and keeps it in step with the updater, which holds the setting, the last
 * check's date and the check's status. User input goes straight to the updater; its two signals
 * lead back to reload() and showOutcome(), which read the state afresh instead of caching it. The
 * one thing the pane remembers itself is whether a check was started from here, as that decides
 * which outcomes it tells. The constructor makes every widget those two methods touch before it
 * calls reload().
 */
#include "UpdatesSettingsView.h"

#include "AppBundleInfo.h"
#include "ProfileWidgets.h"
#include "SwitchToggle.h"
#include "UpdatesSettingsModel.h"

#include "platform/Updater.h"
#include "ui/agents/RoundedPanel.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantle {

namespace {
// Takes over `second`: callers pass a label without a parent, and it becomes a child of the
// returned box. The pointer stays usable for as long as that box lives, so a caller can keep it to
// change the text later.
QWidget* titlePair(QWidget* parent, const QString& title, ThemedLabel* second) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(profile_ui::label(title, 14, QFont::DemiBold, Theme::textPrimary(), box));
    second->setParent(box);
    second->setWordWrap(true);
    layout->addWidget(second);
    return box;
}
} // namespace

UpdatesSettingsView::UpdatesSettingsView(Updater& updater, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_updater(updater), m_onBack(std::move(onBack)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(profile_ui::header(QStringLiteral("Updates"), UpdatesSettingsModel::subtitle(), this));

    RoundedPanel* card = profile_ui::card(this);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);

    auto* automaticRow = new QHBoxLayout;
    automaticRow->setContentsMargins(12, 12, 12, 12);
    automaticRow->setSpacing(12);
    // The stretch of 1 gives the text all the spare width, which holds the switch at the row's
    // trailing edge.
    automaticRow->addWidget(titlePair(
        card, QStringLiteral("Automatically check for updates"),
        profile_ui::label(QStringLiteral("vantle checks in the background and tells you when a new version is out."),
                          11, QFont::Normal, Theme::textSecondary())),
                            1);
    m_switch = new SwitchToggle(card);
    m_switch->setAccessibleName(QStringLiteral("Automatically check for updates"));
    automaticRow->addWidget(m_switch);
    cardLayout->addLayout(automaticRow);
    cardLayout->addWidget(new InsetDivider(12, card));

    auto* checkRow = new QHBoxLayout;
    checkRow->setContentsMargins(12, 12, 12, 12);
    checkRow->setSpacing(12);
    // Empty until reload() at the end of the constructor fills in the time.
    m_lastCheck = profile_ui::label({}, 11, QFont::Normal, Theme::textSecondary());
    checkRow->addWidget(titlePair(card, QStringLiteral("Check for updates"), m_lastCheck), 1);
    m_checkNow = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular), QStringLiteral("Check now"), card);
    checkRow->addWidget(m_checkNow);
    cardLayout->addLayout(checkRow);
    layout->addWidget(card);

    // The updater has no windows of its own: what a check found is told here.
    m_outcome = profile_ui::label({}, 13, QFont::Normal, Theme::textSecondary(), this);
    m_outcome->setWordWrap(true);
    m_outcome->hide();
    layout->addWidget(m_outcome);
    m_viewRelease = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular),
                                     QStringLiteral("View Release"), this);
    m_viewRelease->hide();
    layout->addWidget(m_viewRelease, 0, Qt::AlignLeft);

    // Without a version line no label is made and m_version stays null, so users of versionLabel()
    // must check it.
    if (const std::optional<QString> line = UpdatesSettingsModel::versionLine(AppBundleInfo::current())) {
        m_version = profile_ui::label(*line, 13, QFont::Normal, Theme::textTertiary(), this);
        layout->addWidget(m_version);
    }
    layout->addStretch(1);

    connect(m_switch, &QAbstractButton::toggled, this,
            [this](bool on) { m_updater.setAutomaticallyChecksForUpdates(on); });
    connect(m_checkNow, &QAbstractButton::clicked, this, [this] {
        // Set before the call, so that a status change sent during it already counts as asked for
        // here. It is not cleared again: later outcomes show too while this pane lives.
        m_checkedHere = true;
        m_updater.checkForUpdates(); // runs on by itself; its outcome comes through statusChanged
    });
    connect(m_viewRelease, &QAbstractButton::clicked, this, [this] { m_updater.openReleasePage(); });
    connect(&m_updater, &Updater::statusChanged, this, &UpdatesSettingsView::showOutcome);
    // A check that ends while the screen shows (its own "Check now", the
    // menu's, the background one) moves "Last checked" on at once.
    connect(&m_updater, &Updater::settingsChanged, this, &UpdatesSettingsView::reload);
    reload();
}

// The button follows every status, but the text has a narrower rule. If a background check fails
// and "Check now" was never pressed, `newer` and m_checkedHere are both false, so the method
// returns and the pane stays quiet. After a press, the same failure is shown in the danger colour.
void UpdatesSettingsView::showOutcome() {
    const bool newer = m_updater.status() == Updater::Status::updateAvailable && m_updater.availableRelease();
    m_viewRelease->setVisible(newer);
    if (!m_checkedHere && !newer)
        return;
    m_outcome->setFullText(m_updater.statusMessage());
    m_outcome->setColor(m_updater.status() == Updater::Status::failed ||
                                m_updater.status() == Updater::Status::unavailable
                            ? Theme::dangerText()
                            : Theme::textSecondary());
    m_outcome->setVisible(!m_updater.statusMessage().isEmpty());
}

void UpdatesSettingsView::reload() {
    // setChecked() emits toggled when the value changes, and the constructor's connection would
    // then write the value just read back to the updater as if the user had flipped the switch.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(m_updater.automaticallyChecksForUpdates());
    m_lastCheck->setFullText(UpdatesSettingsModel::lastCheckText(m_updater.lastUpdateCheckDate()));
    showOutcome();
}

// Reloads before the base class handles the event, so a pane shown again does not start with old
// values.
void UpdatesSettingsView::showEvent(QShowEvent* event) {
    reload();
    QWidget::showEvent(event);
}

} // namespace vantle
