#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace vantle {

class BoardStore;
class SnippetCaptureCoordinator;

// The state and rules of the capture sheet: what its fields hold, what
// shows, when Save is possible, and what Cancel and Save do. The view draws
// from it; tests drive it without a display. Holds the store and the
// coordinator weakly.
class SnippetCaptureSheetModel : public QObject {
    Q_OBJECT
public:
    SnippetCaptureSheetModel(BoardStore* store, SnippetCaptureCoordinator* coordinator, QObject* parent = nullptr);

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    bool prefilledFromSelection() const { return m_prefilledFromSelection; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    int seenTriggerCount() const { return m_seenTriggerCount; }

    // Texts and switches of the face.
    bool canSave() const;
    bool showsPlaceholder() const { return m_text.isEmpty(); }
    QString textAccessibilityHint() const;
    bool showsLimitedCapture() const;
    std::optional<QString> captureMessage() const;

    // The sheet came on screen.
    void appear();
    void cancel();
    void save();
    void openAccessibilitySettings();

    // The moment a save stamps; tests pin it.
    void setClockForTesting(std::function<double()> now) { m_now = std::move(now); }

    static constexpr const char* kSaveFailedPrefix = "Save failed: ";

signals:
    // Anything the face shows changed.
    void changed();
    // The editor should take the keyboard focus.
    void focusTextRequested();

private:
    void triggerCountChanged(int count);
    void prefill();
    void setErrorMessage(const std::optional<QString>& message);

    QPointer<BoardStore> m_store;
    QPointer<SnippetCaptureCoordinator> m_coordinator;
    QString m_title;
    QString m_text;
    bool m_prefilledFromSelection = false;
    std::optional<QString> m_errorMessage;
    int m_seenTriggerCount = 0;
    std::function<double()> m_now;
};

} // namespace vantle
