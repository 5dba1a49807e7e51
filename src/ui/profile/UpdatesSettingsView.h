#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vantle {

class ThemedLabel;
class Updater;

// The profile's updates pane: the automatic-check switch, "Check now" with
// the last check's time, and the running version. Every value is read from
// the updater when the pane is shown, and every change goes straight to it.
class UpdatesSettingsView : public QWidget {
    Q_OBJECT
public:
    UpdatesSettingsView(Updater& updater, std::function<void()> onBack, QWidget* parent = nullptr);

    QAbstractButton* automaticSwitch() const { return m_switch; }
    QAbstractButton* checkNowButton() const { return m_checkNow; }
    ThemedLabel* lastCheckLabel() const { return m_lastCheck; }
    // None while the program's version is unknown.
    ThemedLabel* versionLabel() const { return m_version; }
    // What the updater reports of the last check it ran from here, and a
    // newer version found by any check (the one at launch too).
    ThemedLabel* outcomeLabel() const { return m_outcome; }
    // Opens the newer version's page; shown only while one is known.
    QAbstractButton* viewReleaseButton() const { return m_viewRelease; }

    void reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showOutcome();

    Updater& m_updater;
    std::function<void()> m_onBack;
    QAbstractButton* m_switch;
    QAbstractButton* m_checkNow;
    ThemedLabel* m_lastCheck;
    ThemedLabel* m_version = nullptr;
    ThemedLabel* m_outcome;
    QAbstractButton* m_viewRelease;
    bool m_checkedHere = false;
};

} // namespace vantle
