#pragma once

#include "ui/components/AppearancePreference.h"

#include <QLocale>
#include <QTimeZone>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QScrollArea;

namespace vantle {

class Defaults;
class Updater;

// The settings window: the theme, the capture shortcut and the update
// settings. The theme picker starts at the stored preference; the update
// settings read and write the updater's own.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;
    static constexpr int kMinimumWidth = 420;
    static constexpr int kMinimumHeight = 240;

    SettingsWindow(Updater& updater, Defaults& defaults, QWidget* parent = nullptr);

    AppearancePreference selectedAppearance() const { return m_appearance; }
    // Picks a segment as a click does: applies it unless already picked.
    void pickAppearance(AppearancePreference preference);
    QAbstractButton* appearanceButton(AppearancePreference preference) const;
    QAbstractButton* automaticChecksBox() const { return m_automaticChecks; }
    QAbstractButton* checkNowButton() const { return m_checkNow; }
    QLabel* lastCheckedLabel() const { return m_lastChecked; }
    QLabel* shortcutHelpLabel() const { return m_shortcutHelp; }
    // Places the window in the centre of its screen (the primary one when it
    // has none yet).
    void centreOnScreen();
    // "Last checked: Never", or the date in the locale's abbreviated style
    // and the time in its short one.
    static QString lastCheckedText(std::optional<double> lastCheck, const QLocale& locale = QLocale(),
                                   const QTimeZone& zone = QTimeZone::systemTimeZone());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Each opening starts from the stored values, as a new view would.
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reloadFromStores();
    void fitToContent();

    Updater* m_updater;
    Defaults* m_defaults;
    AppearancePreference m_appearance = AppearancePreference::dark;
    QButtonGroup* m_themes;
    QAbstractButton* m_automaticChecks = nullptr;
    QAbstractButton* m_checkNow = nullptr;
    QLabel* m_lastChecked = nullptr;
    QLabel* m_shortcutHelp = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace vantle
