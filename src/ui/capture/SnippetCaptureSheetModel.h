#pragma once

#include "platform/GlobalShortcut.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace vantle {

class BoardStore;
class SnippetCaptureCoordinator;

// The state and rules of the capture sheet: what its fields hold, what
// shows, when Save is possible, and what Cancel and Save do. The view draws
// from it; tests drive it without a display. Holds the store and the
// coordinator weakly.
//
// What the user typed is theirs until Save or Cancel: it is on disk within
// a second of the last key (a draft the next capture brings back, after a
// quit or a crash too), and a new capture does not replace it unasked.
class SnippetCaptureSheetModel : public QObject {
    Q_OBJECT
public:
    // The longest typed text waits before it is on disk.
    static constexpr int kDraftDelayMs = 1000;

    SnippetCaptureSheetModel(BoardStore* store, SnippetCaptureCoordinator* coordinator, QObject* parent = nullptr);
    // Writes what waits to be kept.
    ~SnippetCaptureSheetModel() override;

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    bool prefilledFromSelection() const { return m_prefilledFromSelection; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // Why what was typed is not on disk, as the sheet says it; it is tried
    // again meanwhile.
    std::optional<QString> draftNotice() const;
    static constexpr const char* kDraftFailedPrefix = "What you typed could not be kept on disk: ";
    int seenTriggerCount() const { return m_seenTriggerCount; }

    // Texts and switches of the face.
    bool canSave() const;
    bool showsPlaceholder() const { return m_text.isEmpty(); }
    QString textAccessibilityHint() const;
    bool showsLimitedCapture() const;
    std::optional<QString> captureMessage() const;

    // The sheet holds what the user typed (more than blanks), not only what
    // a capture put in.
    bool holdsTypedText() const;
    // A new capture came while the sheet held typed text: the sheet asks
    // before it replaces that text.
    bool asksToReplace() const { return m_asksToReplace; }
    static constexpr const char* kReplaceQuestion = "Replace what you typed with the new capture?";
    // The answers: the new capture in place of the typed text, or the typed
    // text kept and the new capture dropped.
    void replaceWithNewCapture();
    void keepTypedText();
    // Writes what waits to be kept now (quit).
    void keepDraftNow();

    // The keys typed since the shortcut's press, held from every other
    // window; the sheet's focused field takes them.
    QList<GlobalShortcut::HeldKey> takeHeldKeys();

    // The sheet came on screen.
    void appear();
    // A discard: the typed text is no longer kept.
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
    // The fields emptied for the new capture, which fills them.
    void showNewCapture();
    // A selection waits in the coordinator for the sheet.
    bool captureWaits() const;
    void setErrorMessage(const std::optional<QString>& message);
    void typed();
    // The draft on disk follows the sheet: written while it holds typed
    // text, removed once it does not.
    void writeDraft();
    void setDraftProblem(const std::optional<QString>& problem);
    // What the sheet holds now counts as put in, not typed (a capture, a
    // save, a discard).
    void forgetTypedText();

    QPointer<BoardStore> m_store;
    QPointer<SnippetCaptureCoordinator> m_coordinator;
    QString m_title;
    QString m_text;
    bool m_prefilledFromSelection = false;
    std::optional<QString> m_errorMessage;
    int m_seenTriggerCount = 0;
    std::function<double()> m_now;
    // What the last capture (or save, or discard) left in the fields.
    QString m_filledTitle;
    QString m_filledText;
    bool m_asksToReplace = false;
    // Runs while something typed is not yet on disk.
    QTimer m_draftTimer;
    std::optional<QString> m_draftProblem;
};

} // namespace vantle
