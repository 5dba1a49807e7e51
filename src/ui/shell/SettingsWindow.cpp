#include "SettingsWindow.h"

#include "SectionViews.h"

#include "platform/Defaults.h"
#include "platform/Updater.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"
#include "ui/profile/UpdatesSettingsView.h"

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
      m_updates(new UpdatesSettingsView(updater, {}, this)) {
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("settings"));
    setMinimumSize(460, 520);
    resize(520, 600);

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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(appearance);
    layout->addWidget(shortcuts);
    layout->addWidget(m_updates, 1);

    reloadFromStores();
}

void SettingsWindow::reloadFromStores() {
    m_appearance = appearance::loadPreference(*m_defaults);
    m_themes->button(int(m_appearance))->setChecked(true);
    m_updates->reload();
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
