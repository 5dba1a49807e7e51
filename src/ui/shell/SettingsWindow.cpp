#include "SettingsWindow.h"

#include "SectionViews.h"

#include "platform/Defaults.h"
#include "platform/Updater.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantle {

namespace {
QLabel* footnote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Fonts::system(11));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}
} // namespace

SettingsWindow::SettingsWindow(Updater& updater, Defaults& defaults, QWidget* parent)
    : QWidget(parent), m_updater(&updater), m_defaults(&defaults), m_themes(new QButtonGroup(this)),
      m_automatic(new QCheckBox(QStringLiteral("Automatically check for updates"))),
      m_checkNow(new QPushButton(QStringLiteral("Check Now"))), m_lastChecked(footnote({}, nullptr)) {
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("settings"));
    setMinimumSize(420, 240);
    resize(480, 320);

    auto* appearance = new QGroupBox(QStringLiteral("Appearance"), this);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (AppearancePreference preference : appearance::kAllPreferences) {
        auto* button = new QPushButton(appearance::displayLabel(preference), appearance);
        button->setCheckable(true);
        m_themes->addButton(button, int(preference));
        segments->addWidget(button);
    }
    m_themes->setExclusive(true);
    auto* appearanceForm = new QFormLayout(appearance);
    appearanceForm->addRow(QStringLiteral("Theme:"), segments);
    connect(m_themes, &QButtonGroup::idClicked, this,
            [this](int id) { pickAppearance(AppearancePreference(id)); });

    auto* shortcuts = new QGroupBox(QStringLiteral("Shortcuts"), this);
    auto* shortcutForm = new QFormLayout(shortcuts);
    shortcutForm->addRow(QStringLiteral("Capture snippet:"), SectionViews::captureShortcutRecorder(shortcuts));
    shortcutForm->addRow(
        footnote(QStringLiteral("System-wide shortcut. Opens the snippet capture sheet from any app."), shortcuts));

    auto* updates = new QGroupBox(QStringLiteral("Updates"), this);
    auto* updatesLayout = new QVBoxLayout(updates);
    m_automatic->setParent(updates);
    m_checkNow->setParent(updates);
    m_lastChecked->setParent(updates);
    updatesLayout->addWidget(m_automatic);
    updatesLayout->addWidget(m_checkNow, 0, Qt::AlignLeft);
    updatesLayout->addWidget(m_lastChecked);
    connect(m_automatic, &QCheckBox::toggled, this,
            [this](bool on) { m_updater->setAutomaticallyChecksForUpdates(on); });
    connect(m_checkNow, &QPushButton::clicked, this, [this] { m_updater->checkForUpdates(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(appearance);
    layout->addWidget(shortcuts);
    layout->addWidget(updates);
    layout->addStretch();

    reloadFromStores();
}

QString SettingsWindow::lastCheckedText(std::optional<double> secondsSince1970, const QLocale& locale) {
    if (!secondsSince1970)
        return QStringLiteral("Last checked: Never");
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(*secondsSince1970 * 1000.0));
    // Abbreviated month with the year, then the short time.
    const QString date = locale.toString(when.date(), QStringLiteral("MMM d, yyyy"));
    const QString time = locale.toString(when.time(), QLocale::ShortFormat);
    return QStringLiteral("Last checked: ") + date + QStringLiteral(" at ") + time;
}

void SettingsWindow::reloadFromStores() {
    m_appearance = appearance::loadPreference(*m_defaults);
    m_themes->button(int(m_appearance))->setChecked(true);
    const QSignalBlocker blocker(m_automatic);
    m_automatic->setChecked(m_updater->automaticallyChecksForUpdates());
    m_checkNow->setEnabled(m_updater->canCheckForUpdates());
    m_lastChecked->setText(lastCheckedText(m_updater->lastUpdateCheckDate()));
}

void SettingsWindow::pickAppearance(AppearancePreference preference) {
    m_themes->button(int(preference))->setChecked(true);
    if (preference == m_appearance)
        return;
    m_appearance = preference;
    appearance::applyPreference(preference, *m_defaults);
}

QAbstractButton* SettingsWindow::appearanceButton(AppearancePreference preference) const {
    return m_themes->button(int(preference));
}

void SettingsWindow::showEvent(QShowEvent* event) {
    reloadFromStores();
    QWidget::showEvent(event);
}

void SettingsWindow::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::appBackground().resolved());
}

} // namespace vantle
