/*
 * Turns a release of the global shortcut into a capture sheet and keeps that shortcut bound.
 * captureSelection tries the desktop's selection first and falls back to the focused application's
 * text, which needs accessibility trust. Without trust it asks the user, then polls until access
 * is granted or the limit passes. m_asking covers the time of the question and the poll timer the
 * wait after it; later presses, held keys and late answers are judged by these two. Every sheet is
 * opened through presentCapture, and every change of keys goes through takeKeys.
 */
#include "SnippetCaptureCoordinator.h"

#include "CaptureLog.h"
#include "FutureWait.h"
#include "ShortcutSettings.h"

#include "platform/Clock.h"

#include <utility>

namespace vantle {

SnippetCaptureCoordinator::SnippetCaptureCoordinator(std::shared_ptr<SelectedTextReader> reader,
                                                     std::shared_ptr<AccessibilityTrust> trust,
                                                     GlobalShortcut* shortcut, QObject* parent)
    : SnippetCaptureCoordinator(std::move(reader), std::move(trust), shortcut, ShortcutSettings::shared(),
                                parent) {}

SnippetCaptureCoordinator::SnippetCaptureCoordinator(std::shared_ptr<SelectedTextReader> reader,
                                                     std::shared_ptr<AccessibilityTrust> trust,
                                                     GlobalShortcut* shortcut, ShortcutSettings& shortcuts,
                                                     QObject* parent)
    : QObject(parent), m_reader(std::move(reader)), m_trust(std::move(trust)), m_shortcuts(shortcuts) {
    m_trustPollTimer.setInterval(kTrustPollIntervalMs);
    connect(&m_trustPollTimer, &QTimer::timeout, this, &SnippetCaptureCoordinator::trustPollTick);
    m_retakeTimer.setInterval(kRetakeIntervalMs);
    connect(&m_retakeTimer, &QTimer::timeout, this, &SnippetCaptureCoordinator::retakeShortcut);

    m_shortcut = shortcut;
    // No binder is registered in this case, so ShortcutSettings records new keys without anyone
    // refusing them. The problem is set directly because nothing can be connected to this object's
    // signals during construction.
    if (!shortcut) {
        m_shortcutProblem = QStringLiteral("No global shortcut on this desktop.");
        qCWarning(snippetCaptureLog).noquote() << "shortcut not available:" << m_shortcutProblem;
        return;
    }
    const QString name = ShortcutName::captureSnippet().name;
    QPointer<SnippetCaptureCoordinator> self(this);
    // Acts on release, not on press. The m_boundKeys check ignores a release that arrives after
    // the keys were cleared or lost.
    connect(shortcut, &GlobalShortcut::released, this, [self, name](const QString& released) {
        if (self && self->m_boundKeys && released == name)
            self->captureSelection();
    });
    connect(shortcut, &GlobalShortcut::holdEnding, this, [this] {
        // Access is still being asked for: the sheet that follows the grant
        // takes what was typed, however long the answer takes.
        if (m_asking || isPolling())
            m_keptKeys += m_shortcut->takeHeldKeys();
    });
    connect(shortcut, &GlobalShortcut::lost, this, [this, name](const QString& lost, const QString& problem) {
        if (lost != name)
            return;
        // Reset first, so that whoever hears of the problem finds holdsShortcut() false and the
        // next retake really binds again.
        m_boundKeys.reset();
        setShortcutProblem(problem);
    });
    connect(shortcut, &GlobalShortcut::keyMapChanged, this, &SnippetCaptureCoordinator::retakeShortcut);
    // Recorded keys come here before they are stored, so keys that cannot
    // be had are never recorded and the keys held stay.
    m_shortcuts.setBinder(name, this, [self](std::optional<QKeyCombination> keys, QString* problem) {
        return !self || self->takeKeys(keys, problem);
    });
    // Keys stored some other way are taken as they come.
    connect(&m_shortcuts, &ShortcutSettings::changed, this, [this, name](const QString& changed) {
        if (changed == name && m_shortcuts.keys(ShortcutName::captureSnippet()) != m_boundKeys)
            bindShortcut();
    });
    bindShortcut();
}

// Makes `keys` the held ones, or lets go of the present ones when there are none. m_boundKeys
// changes only on success, so after a refusal it still names what is held.
bool SnippetCaptureCoordinator::takeKeys(std::optional<QKeyCombination> keys, QString* problem) {
    const QString& name = ShortcutName::captureSnippet().name;
    if (!m_shortcut) {
        *problem = QStringLiteral("No global shortcut on this desktop.");
        // Clearing succeeds without a shortcut object, since nothing has to be let go; any real
        // keys are refused.
        return !keys;
    }
    if (!keys) {
        // Cleared by the user: only the menus capture.
        m_shortcut->unbind(name);
        m_boundKeys.reset();
        setShortcutProblem({});
        return true;
    }
    if (keys == m_boundKeys)
        return true;
    if (!m_shortcut->bind(name, *keys, problem)) {
        // Asked again every minute: said once.
        if (*problem != m_shortcutProblem)
            qCWarning(snippetCaptureLog).noquote()
                << "shortcut" << GlobalShortcut::displayText(*keys) << "not available:" << *problem;
        // Refused keys in place of held ones leave those; with none held,
        // the refusal is why there is no shortcut.
        if (!m_boundKeys)
            setShortcutProblem(*problem);
        return false;
    }
    // Set before the problem is cleared, which also stops the retake timer.
    m_boundKeys = keys;
    setShortcutProblem({});
    return true;
}

void SnippetCaptureCoordinator::bindShortcut() {
    if (!m_shortcut)
        return;
    QString problem;
    // The answer and the text are not needed here: takeKeys logs a refusal itself and, when no
    // keys are held, makes it the current problem.
    takeKeys(m_shortcuts.keys(ShortcutName::captureSnippet()), &problem);
}

// True only when the held keys are the recorded ones. For a cleared shortcut both are none and the
// answer is still false, so a retake then just runs the unbinding again.
bool SnippetCaptureCoordinator::holdsShortcut() const {
    return m_boundKeys && m_boundKeys == m_shortcuts.keys(ShortcutName::captureSnippet());
}

void SnippetCaptureCoordinator::retakeShortcut() {
    if (m_shortcut && !holdsShortcut())
        bindShortcut();
}

void SnippetCaptureCoordinator::setShortcutProblem(const QString& problem) {
    // The settings' line is set every time: the pane clears it when hidden.
    m_shortcuts.setProblem(ShortcutName::captureSnippet().name, problem);
    // The retake timer runs while there is a problem. It is not started again when active, because
    // QTimer::start would begin the interval anew and push the next try back.
    if (problem.isEmpty())
        m_retakeTimer.stop();
    else if (!m_retakeTimer.isActive())
        m_retakeTimer.start();
    if (problem == m_shortcutProblem)
        return;
    m_shortcutProblem = problem;
    emit shortcutProblemChanged(problem);
}

SnippetCaptureCoordinator::~SnippetCaptureCoordinator() = default;

// Emits even when the value is unchanged, so a capture made while the sheet is up is announced as
// well.
void SnippetCaptureCoordinator::setIsPresented(bool presented) {
    m_isPresented = presented;
    emit isPresentedChanged(presented);
}

void SnippetCaptureCoordinator::setCapturedSelection(const std::optional<QString>& selection) {
    if (m_capturedSelection == selection)
        return;
    m_capturedSelection = selection;
    emit capturedSelectionChanged();
}

void SnippetCaptureCoordinator::refreshTrust() {
    QPointer<SnippetCaptureCoordinator> self(this);
    // No answer in time, or a failed query, counts as not trusted.
    whenFinished<bool>(m_trust->isTrusted(), m_trustTimeoutMs, this, [self](std::optional<bool> trusted) {
        if (self)
            self->setTrusted(trusted.value_or(false));
    });
}

// `done` gets an empty text when the settings opened, else the reason. A call that fails or is
// cancelled gets the same text as one that times out.
void SnippetCaptureCoordinator::openAccessibilitySettings(std::function<void(const QString& problem)> done) {
    QPointer<SnippetCaptureCoordinator> self(this);
    whenFinished<QString>(m_trust->openSettings(), kSwitchTimeoutMs, this,
                          [self, done = std::move(done)](std::optional<QString> problem) {
                              if (!self)
                                  return;
                              const QString why =
                                  problem.value_or(QStringLiteral("Accessibility did not answer in time."));
                              if (!why.isEmpty())
                                  qCWarning(snippetCaptureLog).noquote() << why;
                              // This only starts the query; `done` runs before the new trust value
                              // is in.
                              self->refreshTrust();
                              if (done)
                                  done(why);
                          });
}

QList<GlobalShortcut::HeldKey> SnippetCaptureCoordinator::takeHeldKeys() {
    // Kept keys were typed earlier than those the shortcut still holds, so they go first. The
    // exchange empties the store, and each key is handed out once.
    QList<GlobalShortcut::HeldKey> keys = std::exchange(m_keptKeys, {});
    if (m_shortcut)
        keys += m_shortcut->takeHeldKeys();
    return keys;
}

void SnippetCaptureCoordinator::dropHeldKeys() {
    takeHeldKeys();
}

void SnippetCaptureCoordinator::captureSelection() {
    // The alert is up for an earlier press: that request, and the
    // application it was made for, stand, and the keys typed since wait
    // for its sheet as well.
    if (m_asking)
        return;
    // The desktop's selection needs no trust: when it holds text, that is
    // the capture, whatever else was under way.
    QPointer<SnippetCaptureCoordinator> self(this);
    // The outer optional is none when the read failed or timed out, the inner one when there was
    // no text. Both are flattened to none and lead to the focused application.
    whenFinished<std::optional<QString>>(m_reader->readPrimarySelection(), m_readTimeoutMs, this,
                                         [self](std::optional<std::optional<QString>> read) {
                                             // Checked again because an earlier press may have
                                             // started the question while this read was under way.
                                             if (!self || self->m_asking)
                                                 return;
                                             const std::optional<QString> text = read.value_or(std::nullopt);
                                             if (!text || text->isEmpty()) {
                                                 self->captureFocusedSelection();
                                                 return;
                                             }
                                             // A capture found this way ends the wait for access.
                                             // The noted process belonged to the earlier request
                                             // and goes with it, while held keys remain for the
                                             // sheet that opens now.
                                             if (self->isPolling()) {
                                                 self->stopTrustPolling();
                                                 self->m_pendingSourcePID.reset();
                                             }
                                             self->presentCapture(text, std::nullopt);
                                         });
}

void SnippetCaptureCoordinator::captureFocusedSelection() {
    // A press during the wait that finds no selection ends the wait and opens an empty sheet
    // saying that access was not granted.
    if (isPolling()) {
        stopTrustPolling();
        presentCapture(std::nullopt, kNotGrantedMessage);
        return;
    }
    QPointer<SnippetCaptureCoordinator> self(this);
    whenFinished<bool>(m_trust->isTrusted(), m_trustTimeoutMs, this, [self](std::optional<bool> answer) {
        // Of two quick presses that both got this far, only the first may raise the question.
        if (!self || self->m_asking)
            return;
        const bool trusted = answer.value_or(false);
        self->setTrusted(trusted);
        if (trusted) {
            // No process is named here; only the read after a grant passes the one noted before
            // the alert.
            whenFinished<std::optional<QString>>(self->m_reader->readSelectedText(std::nullopt),
                                                 self->m_readTimeoutMs, self,
                                                 [self](std::optional<std::optional<QString>> text) {
                                                     if (self)
                                                         self->presentRead(text.value_or(std::nullopt));
                                                 });
            return;
        }
        // Set before the front process is asked for, so a press in the meantime returns early and
        // cannot replace the process noted for this request.
        self->m_asking = true;
        whenFinished<std::optional<qint64>>(self->m_reader->frontProcessId(), self->m_readTimeoutMs, self,
                                            [self](std::optional<std::optional<qint64>> pid) {
                                                if (!self)
                                                    return;
                                                // The process is noted before the alert goes up,
                                                // since the alert may change what is in front. A
                                                // failed lookup leaves none, and the question is
                                                // asked all the same.
                                                self->m_pendingSourcePID = pid.value_or(std::nullopt);
                                                self->promptForAccessibility();
                                            });
    });
}

void SnippetCaptureCoordinator::presentRead(const std::optional<QString>& text) {
    if (text && !text->isEmpty())
        presentCapture(text, std::nullopt);
    else
        presentCapture(std::nullopt, kNoTextMessage);
}

void SnippetCaptureCoordinator::presentCapture(const std::optional<QString>& selection,
                                               const std::optional<QString>& message) {
    // Selection and message are set before the count and the presentation are announced, so
    // listeners to those two signals find both in place.
    setCapturedSelection(selection);
    if (m_captureMessage != message) {
        m_captureMessage = message;
        emit captureMessageChanged();
    }
    qCDebug(snippetCaptureLog).noquote()
        << "present: capturedSelection=" + selection.value_or(QStringLiteral("nil"));
    // Grows with every capture, which lets listeners tell a new one from the last even if the text
    // is the same.
    ++m_triggerCount;
    emit triggerCountChanged(m_triggerCount);
    setIsPresented(true);
}

void SnippetCaptureCoordinator::setTrusted(bool trusted) {
    if (m_accessibilityTrusted == trusted)
        return;
    m_accessibilityTrusted = trusted;
    emit accessibilityTrustedChanged(trusted);
}

// Runs with m_asking set and keeps it set until the alert is answered and, after a yes, until the
// settings call has answered too. Each way out without a grant forgets the process and the held
// keys, as no sheet will open for them.
void SnippetCaptureCoordinator::promptForAccessibility() {
    // What was typed after the press stays held, away from the alert, for
    // the sheet a grant opens.
    if (!m_prompt) {
        m_asking = false;
        m_pendingSourcePID.reset();
        dropHeldKeys();
        return;
    }
    QPointer<SnippetCaptureCoordinator> self(this);
    m_prompt->ask([self](bool openSettings) {
        if (!self)
            return;
        if (!openSettings) {
            self->m_asking = false;
            self->m_pendingSourcePID.reset();
            self->dropHeldKeys();
            return;
        }
        self->openAccessibilitySettings([self](const QString& problem) {
            if (!self)
                return;
            self->m_asking = false;
            // An empty text means the settings opened. The noted process and the held keys stay
            // for the poll, and from here a new press is accepted again.
            if (problem.isEmpty()) {
                self->startTrustPolling();
                return;
            }
            // Nothing will grant access: say so rather than wait for it.
            self->m_pendingSourcePID.reset();
            self->dropHeldKeys();
            if (self->m_prompt)
                self->m_prompt->tell(problem);
        });
    });
}

void SnippetCaptureCoordinator::startTrustPolling() {
    // Starts from a clean state: a new generation and no tick in flight. The first query goes out
    // one interval later, not at once.
    stopTrustPolling();
    m_pollStartedAt = Clock::now();
    m_trustPollTimer.start();
    emit pollingChanged(true);
}

void SnippetCaptureCoordinator::stopTrustPolling() {
    const bool wasPolling = m_trustPollTimer.isActive();
    m_trustPollTimer.stop();
    m_pollStartedAt.reset();
    // Makes answers still under way stale: a query sent in generation 4 finds 5 when it returns
    // and is ignored.
    ++m_pollGeneration;
    // Must be cleared here, because a stale answer returns before it reaches its own reset;
    // otherwise the next round of polling would skip all its ticks.
    m_tickInFlight = false;
    if (wasPolling)
        emit pollingChanged(false);
}

void SnippetCaptureCoordinator::trustPollTick() {
    // One query at a time: when an answer takes longer than the interval, the ticks in between are
    // skipped.
    if (m_tickInFlight)
        return;
    m_tickInFlight = true;
    const quint64 generation = m_pollGeneration;
    QPointer<SnippetCaptureCoordinator> self(this);
    whenFinished<bool>(
        m_trust->isTrusted(), m_trustTimeoutMs, this, [self, generation](std::optional<bool> answer) {
            if (!self || generation != self->m_pollGeneration)
                return;
            self->m_tickInFlight = false;
            const bool trusted = answer.value_or(false);
            self->setTrusted(trusted);
            if (!trusted) {
                // The limit is looked at only after an answer of no, so a grant that arrives late
                // but before that check still counts.
                if (self->m_pollStartedAt && Clock::now() - *self->m_pollStartedAt > kTrustPollLimitSeconds) {
                    qCDebug(snippetCaptureLog) << "trust poll timed out without grant";
                    self->m_pendingSourcePID.reset();
                    self->dropHeldKeys();
                    self->stopTrustPolling();
                }
                return;
            }
            // Copied before the reset, as the read below needs it. Polling stops before that read
            // starts, so no further tick can begin a second one.
            const std::optional<qint64> pid = self->m_pendingSourcePID;
            self->m_pendingSourcePID.reset();
            self->stopTrustPolling();
            // Access was granted, but the front process was never found, so there is nothing to
            // read from and the sheet opens empty.
            if (!pid) {
                self->presentCapture(std::nullopt, kNoTextMessage);
                return;
            }
            whenFinished<std::optional<QString>>(self->m_reader->readSelectedText(pid), self->m_readTimeoutMs,
                                                 self,
                                                 [self, pid](std::optional<std::optional<QString>> text) {
                                                     if (!self)
                                                         return;
                                                     // Runs after the read, whether or not it found text,
                                                     // and before the sheet is announced.
                                                     self->m_reader->activate(*pid);
                                                     self->presentRead(text.value_or(std::nullopt));
                                                 });
        });
}

} // namespace vantle
