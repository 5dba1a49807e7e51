#pragma once

#include "AppearancePreference.h"

#include <QLocale>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

namespace vantle {

class Defaults;
class Updater;

// The settings window: the theme, the capture shortcut and the update
// settings. The theme picker starts at the stored preference; the update
// toggle reads and writes the updater's own setting.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(Updater& updater, Defaults& defaults, QWidget* parent = nullptr);

    AppearancePreference selectedAppearance() const { return m_appearance; }
    // Picks a segment as a click does: applies it unless already picked.
    void pickAppearance(AppearancePreference preference);
    QAbstractButton* appearanceButton(AppearancePreference preference) const;
    QCheckBox* automaticChecks() const { return m_automatic; }
    QPushButton* checkNow() const { return m_checkNow; }
    QLabel* lastChecked() const { return m_lastChecked; }

    // "Last checked: " and the date (abbreviated date, short time), or
    // "Last checked: Never".
    static QString lastCheckedText(std::optional<double> secondsSince1970, const QLocale& locale = QLocale());

protected:
    // Each opening starts from the stored values, as a new view would.
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reloadFromStores();

    Updater* m_updater;
    Defaults* m_defaults;
    AppearancePreference m_appearance = AppearancePreference::dark;
    QButtonGroup* m_themes;
    QCheckBox* m_automatic;
    QPushButton* m_checkNow;
    QLabel* m_lastChecked;
};

} // namespace vantle
