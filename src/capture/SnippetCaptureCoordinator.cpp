#include "SnippetCaptureCoordinator.h"

#include "CaptureLog.h"
#include "FutureWait.h"
#include "ShortcutSettings.h"

#include "platform/Clock.h"

namespace vantle {

SnippetCaptureCoordinator::SnippetCaptureCoordinator(std::shared_ptr<SelectedTextReader> reader,
                                                     std::shared_ptr<AccessibilityTrust> trust,
                                                     GlobalShortcut* shortcut, QObject* parent)
    : QObject(parent), m_reader(std::move(reader)), m_trust(std::move(trust)) {
    m_trustPollTimer.setInterval(kTrustPollIntervalMs);
    connect(&m_trustPollTimer, &QTimer::timeout, this, &SnippetCaptureCoordinator::trustPollTick);

    m_shortcut = shortcut;
    if (!shortcut) {
        m_shortcutProblem = QStringLiteral("No global shortcut on this desktop.");
        qCWarning(snippetCaptureLog).noquote() << "shortcut not available:" << m_shortcutProblem;
    } else {
        QPointer<SnippetCaptureCoordinator> self(this);
        connect(shortcut, &GlobalShortcut::released, this, [self](const QString& released) {
            if (self && self->m_shortcutBound && released == ShortcutName::captureSnippet().name)
                self->captureSelection();
        });
        connect(&ShortcutSettings::shared(), &ShortcutSettings::changed, this, [this](const QString& name) {
            if (name == ShortcutName::captureSnippet().name)
                bindShortcut();
        });
        bindShortcut();
    }
}

void SnippetCaptureCoordinator::bindShortcut() {
    if (!m_shortcut)
        return;
    const ShortcutName& name = ShortcutName::captureSnippet();
    m_shortcut->unbind(name.name);
    m_shortcutBound = false;
    m_shortcutProblem.clear();
    // Whatever keys the name holds now are the capture's; none means the
    // user cleared the shortcut and only the menus capture.
    const std::optional<QKeyCombination> keys = ShortcutSettings::shared().keys(name);
    if (!keys)
        return;
    QString problem;
    m_shortcutBound = m_shortcut->bind(ShortcutName{name.name, *keys}, &problem);
    if (!m_shortcutBound) {
        m_shortcutProblem = problem;
        qCWarning(snippetCaptureLog).noquote() << "shortcut" << ShortcutName::displayText(*keys)
                                               << "not available:" << m_shortcutProblem;
    }
}

SnippetCaptureCoordinator::~SnippetCaptureCoordinator() = default;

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
    whenFinished<bool>(m_trust->isTrusted(), m_trustTimeoutMs, this, [self](std::optional<bool> trusted) {
        if (self)
            self->setTrusted(trusted.value_or(false));
    });
}

void SnippetCaptureCoordinator::openAccessibilitySettings() { m_trust->openSettings(); }

void SnippetCaptureCoordinator::captureSelection() {
    if (isPolling()) {
        stopTrustPolling();
        presentCapture(std::nullopt, kNotGrantedMessage);
        return;
    }
    QPointer<SnippetCaptureCoordinator> self(this);
    whenFinished<bool>(m_trust->isTrusted(), m_trustTimeoutMs, this, [self](std::optional<bool> answer) {
        if (!self)
            return;
        const bool trusted = answer.value_or(false);
        self->setTrusted(trusted);
        if (trusted) {
            whenFinished<std::optional<QString>>(
                self->m_reader->readSelectedText(std::nullopt), self->m_readTimeoutMs, self,
                [self](std::optional<std::optional<QString>> text) {
                    if (self)
                        self->presentRead(text.value_or(std::nullopt));
                });
            return;
        }
        whenFinished<std::optional<qint64>>(self->m_reader->frontProcessId(), self->m_readTimeoutMs, self,
                                            [self](std::optional<std::optional<qint64>> pid) {
                                                if (!self)
                                                    return;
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
    setCapturedSelection(selection);
    if (m_captureMessage != message) {
        m_captureMessage = message;
        emit captureMessageChanged();
    }
    qCDebug(snippetCaptureLog).noquote() << "present: capturedSelection=" + selection.value_or(QStringLiteral("nil"));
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

void SnippetCaptureCoordinator::promptForAccessibility() {
    if (!m_prompt) {
        m_pendingSourcePID.reset();
        return;
    }
    QPointer<SnippetCaptureCoordinator> self(this);
    m_prompt->ask([self](bool openSettings) {
        if (!self)
            return;
        if (!openSettings) {
            self->m_pendingSourcePID.reset();
            return;
        }
        self->openAccessibilitySettings();
        self->startTrustPolling();
    });
}

void SnippetCaptureCoordinator::startTrustPolling() {
    stopTrustPolling();
    m_pollStartedAt = Clock::now();
    m_trustPollTimer.start();
    emit pollingChanged(true);
}

void SnippetCaptureCoordinator::stopTrustPolling() {
    const bool wasPolling = m_trustPollTimer.isActive();
    m_trustPollTimer.stop();
    m_pollStartedAt.reset();
    ++m_pollGeneration;
    m_tickInFlight = false;
    if (wasPolling)
        emit pollingChanged(false);
}

void SnippetCaptureCoordinator::trustPollTick() {
    if (m_tickInFlight)
        return;
    m_tickInFlight = true;
    const quint64 generation = m_pollGeneration;
    QPointer<SnippetCaptureCoordinator> self(this);
    whenFinished<bool>(m_trust->isTrusted(), m_trustTimeoutMs, this, [self, generation](std::optional<bool> answer) {
        if (!self || generation != self->m_pollGeneration)
            return;
        self->m_tickInFlight = false;
        const bool trusted = answer.value_or(false);
        self->setTrusted(trusted);
        if (!trusted) {
            if (self->m_pollStartedAt && Clock::now() - *self->m_pollStartedAt > kTrustPollLimitSeconds) {
                qCDebug(snippetCaptureLog) << "trust poll timed out without grant";
                self->m_pendingSourcePID.reset();
                self->stopTrustPolling();
            }
            return;
        }
        const std::optional<qint64> pid = self->m_pendingSourcePID;
        self->m_pendingSourcePID.reset();
        self->stopTrustPolling();
        if (!pid) {
            self->presentCapture(std::nullopt, kNoTextMessage);
            return;
        }
        whenFinished<std::optional<QString>>(self->m_reader->readSelectedText(pid), self->m_readTimeoutMs, self,
                                             [self, pid](std::optional<std::optional<QString>> text) {
                                                 if (!self)
                                                     return;
                                                 self->m_reader->activate(*pid);
                                                 self->presentRead(text.value_or(std::nullopt));
                                             });
    });
}

} // namespace vantle
