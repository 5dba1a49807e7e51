#pragma once

#include "AppearancePreference.h"

#include <QLocale>
#include <QTimeZone>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;

namespace vantle {

class Defaults;
class Updater;

// The settings window: the theme, the capture shortcut and the update
// settings. The theme picker starts at the stored preference; the update
// settings read and write the updater's own.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(Updater& updater, Defaults& defaults, QWidget* parent = nullptr);

    AppearancePreference selectedAppearance() const { return m_appearance; }
    // Picks a segment as a click does: applies it unless already picked.
    void pickAppearance(AppearancePreference preference);
    QAbstractButton* appearanceButton(AppearancePreference preference) const;
    QAbstractButton* automaticChecksBox() const { return m_automaticChecks; }
    QAbstractButton* checkNowButton() const { return m_checkNow; }
    QLabel* lastCheckedLabel() const { return m_lastChecked; }
    // "Last checked: Never", or the date in the locale's abbreviated style
    // and the time in its short one.
    static QString lastCheckedText(std::optional<double> lastCheck, const QLocale& locale = QLocale(),
                                   const QTimeZone& zone = QTimeZone::systemTimeZone());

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
    QAbstractButton* m_automaticChecks = nullptr;
    QAbstractButton* m_checkNow = nullptr;
    QLabel* m_lastChecked = nullptr;
};

} // namespace vantle
