#pragma once

#include "AccessibilityPrompt.h"
#include "platform/AccessibilityTrust.h"
#include "platform/GlobalShortcut.h"
#include "platform/SelectedTextReader.h"

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vantle {

class ShortcutSettings;

// Turns one gesture (the global shortcut, the menu command, the tray item)
// into a capture: takes the desktop's selection when there is one, else
// checks accessibility trust and reads the selected text of the application
// in front, asks for access when it is missing and waits for the grant, and
// publishes what the capture sheet shows. It owns no window: the presenter
// watches `isPresented`. One instance lives on the GUI thread for the life
// of the process.
class SnippetCaptureCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr int kTrustPollIntervalMs = 500;
    static constexpr double kTrustPollLimitSeconds = 60.0;
    // Turning accessibility on may first start the desktop's bus.
    static constexpr int kSwitchTimeoutMs = 5000;
    // Keys another program held are asked for again at least this often.
    static constexpr int kRetakeIntervalMs = 60'000;
    static inline const QString kNoTextMessage =
        QStringLiteral("This app doesn't expose its text. Paste below.");
    static inline const QString kNotGrantedMessage =
        QStringLiteral("Paste manually - Accessibility access not granted.");

    // Binds the keys the capture shortcut holds in `shortcuts` (the shared
    // settings unless given) to `shortcut` and takes the keys recorded later
    // (none: no shortcut, the menus still capture). Keys that cannot be had
    // are told through `shortcutProblem` and the settings' problem.
    SnippetCaptureCoordinator(std::shared_ptr<SelectedTextReader> reader,
                              std::shared_ptr<AccessibilityTrust> trust, GlobalShortcut* shortcut,
                              QObject* parent = nullptr);
    SnippetCaptureCoordinator(std::shared_ptr<SelectedTextReader> reader,
                              std::shared_ptr<AccessibilityTrust> trust, GlobalShortcut* shortcut,
                              ShortcutSettings& shortcuts, QObject* parent = nullptr);
    ~SnippetCaptureCoordinator() override;

    // The screen layer's permission alert; without one a missing permission
    // ends the capture as a refusal would.
    void setPrompt(AccessibilityPrompt* prompt) { m_prompt = prompt; }

    bool isPresented() const { return m_isPresented; }
    // Every write is announced, a repeated true as well.
    void setIsPresented(bool presented);
    const std::optional<QString>& capturedSelection() const { return m_capturedSelection; }
    void setCapturedSelection(const std::optional<QString>& selection);
    const std::optional<QString>& captureMessage() const { return m_captureMessage; }
    int triggerCount() const { return m_triggerCount; }
    const std::optional<qint64>& pendingSourcePID() const { return m_pendingSourcePID; }
    bool isPolling() const { return m_trustPollTimer.isActive(); }
    // The permission request is under way (from the press until its answer).
    bool isAsking() const { return m_asking; }

    // The last answer of the trust check (false until one came). The sheet
    // shows its limited-capture hint from it; refreshTrust() asks again.
    bool accessibilityTrusted() const { return m_accessibilityTrusted; }
    void refreshTrust();

    // Why the global shortcut is not in place; empty when it is.
    const QString& shortcutProblem() const { return m_shortcutProblem; }
    // Whether the stored keys are held on the desktop now.
    bool holdsShortcut() const;
    // Asks for the stored keys again when they are not held (another
    // program may have let go of them); also done on a new keyboard map and
    // every kRetakeIntervalMs until they are held.
    void retakeShortcut();
    void setRetakeIntervalForTesting(int ms) { m_retakeTimer.setInterval(ms); }
    // The keys typed since the shortcut was pressed, which no other window
    // got; the sheet takes them once it has the keyboard, and from then on
    // keys reach it directly. While access is asked for, they wait for the
    // sheet that follows the grant.
    QList<GlobalShortcut::HeldKey> takeHeldKeys();

    // Turns the desktop's accessibility on; `done` gets the reason when it
    // could not be (empty when it is on), on the GUI thread.
    void openAccessibilitySettings(std::function<void(const QString& problem)> done = {});

    // Limits on the platform's answers, so an application that does not
    // answer never holds a capture up.
    void setTimeoutsForTesting(int trustMs, int readMs) {
        m_trustTimeoutMs = trustMs;
        m_readTimeoutMs = readMs;
    }

public slots:
    // The capture action of the shortcut and both menus.
    void captureSelection();
    // The entry the menu command and the tray item call.
    void capture() { captureSelection(); }

signals:
    void isPresentedChanged(bool presented);
    void capturedSelectionChanged();
    void captureMessageChanged();
    void triggerCountChanged(int count);
    void accessibilityTrustedChanged(bool trusted);
    void pollingChanged(bool polling);
    void shortcutProblemChanged(const QString& problem);

private:
    void bindShortcut();
    void setShortcutProblem(const QString& problem);
    // The capture asked for ends with no sheet: what was typed for it goes.
    void dropHeldKeys();
    bool takeKeys(std::optional<QKeyCombination> keys, QString* problem);
    void captureFocusedSelection();
    void presentCapture(const std::optional<QString>& selection, const std::optional<QString>& message);
    void presentRead(const std::optional<QString>& text);
    void setTrusted(bool trusted);
    void promptForAccessibility();
    void startTrustPolling();
    void stopTrustPolling();
    void trustPollTick();

    std::shared_ptr<SelectedTextReader> m_reader;
    std::shared_ptr<AccessibilityTrust> m_trust;
    AccessibilityPrompt* m_prompt = nullptr;

    bool m_isPresented = false;
    std::optional<QString> m_capturedSelection;
    std::optional<QString> m_captureMessage;
    int m_triggerCount = 0;
    std::optional<qint64> m_pendingSourcePID;
    QTimer m_trustPollTimer;
    std::optional<double> m_pollStartedAt;
    // Ticks and answers that belong to a poll that has since stopped are
    // dropped by comparing generations.
    quint64 m_pollGeneration = 0;
    bool m_tickInFlight = false;

    bool m_accessibilityTrusted = false;
    QString m_shortcutProblem;
    QPointer<GlobalShortcut> m_shortcut;
    ShortcutSettings& m_shortcuts;
    // The keys held now; none when nothing is.
    std::optional<QKeyCombination> m_boundKeys;
    bool m_asking = false;
    // Typed after the press, kept past the keyboard's hold for the sheet
    // that follows a grant.
    QList<GlobalShortcut::HeldKey> m_keptKeys;
    QTimer m_retakeTimer;
    int m_trustTimeoutMs = 1000;
    int m_readTimeoutMs = 2000;
};

} // namespace vantle
