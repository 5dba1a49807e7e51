#include "SnippetCaptureSheetModel.h"

#include "capture/CaptureDraft.h"
#include "capture/CaptureLog.h"
#include "capture/SnippetCaptureCoordinator.h"
#include "capture/SnippetNote.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Text.h"
#include "store/BoardStore.h"
#include "store/ErrorText.h"
#include "vault/FolderManager.h"

#include <QCoreApplication>
#include <QSignalBlocker>

namespace vantle {

SnippetCaptureSheetModel::SnippetCaptureSheetModel(BoardStore* store, SnippetCaptureCoordinator* coordinator,
                                                   QObject* parent)
    : QObject(parent), m_store(store), m_coordinator(coordinator), m_now([] { return Clock::now(); }) {
    // Typed before a quit or a crash: the sheet holds it again.
    if (const std::optional<CaptureDraft> draft = CaptureDraft::load()) {
        m_title = draft->title;
        m_text = draft->text;
    }
    m_draftTimer.setSingleShot(true);
    m_draftTimer.setInterval(kDraftDelayMs);
    connect(&m_draftTimer, &QTimer::timeout, this, &SnippetCaptureSheetModel::writeDraft);
    // Quit (the command or SIGTERM) ends the event loop before any window
    // goes: the words are written first.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SnippetCaptureSheetModel::keepDraftNow);
    if (coordinator) {
        connect(coordinator, &SnippetCaptureCoordinator::triggerCountChanged, this,
                &SnippetCaptureSheetModel::triggerCountChanged);
        connect(coordinator, &SnippetCaptureCoordinator::captureMessageChanged, this,
                &SnippetCaptureSheetModel::changed);
        connect(coordinator, &SnippetCaptureCoordinator::accessibilityTrustedChanged, this,
                &SnippetCaptureSheetModel::changed);
    }
}

SnippetCaptureSheetModel::~SnippetCaptureSheetModel() {
    // The sheet that listens may be going too: written without a word.
    const QSignalBlocker quiet(this);
    keepDraftNow();
}

void SnippetCaptureSheetModel::setTitle(const QString& title) {
    if (m_title == title)
        return;
    m_title = title;
    typed();
    emit changed();
}

void SnippetCaptureSheetModel::setText(const QString& text) {
    if (m_text == text)
        return;
    m_text = text;
    typed();
    emit changed();
}

void SnippetCaptureSheetModel::typed() {
    // Within a second of the first key not yet on disk, however long the
    // typing goes on.
    if (!m_draftTimer.isActive())
        m_draftTimer.start();
}

bool SnippetCaptureSheetModel::holdsTypedText() const {
    return (m_title != m_filledTitle || m_text != m_filledText) &&
           (!text::trimmed(m_title).isEmpty() || !text::trimmed(m_text).isEmpty());
}

void SnippetCaptureSheetModel::writeDraft() {
    m_draftTimer.stop();
    try {
        if (holdsTypedText())
            CaptureDraft::store({m_title, m_text});
        else
            CaptureDraft::remove();
    } catch (const std::exception& error) {
        // A full disk or a refusing folder may take it in a while: tried
        // again, and the words stay in the sheet meanwhile.
        const QString problem = describe(error);
        if (m_draftProblem != problem)
            qCWarning(snippetCaptureViewLog).noquote() << "the typed snippet could not be kept:" << problem;
        m_draftTimer.start();
        setDraftProblem(problem);
        return;
    }
    setDraftProblem(std::nullopt);
}

void SnippetCaptureSheetModel::setDraftProblem(const std::optional<QString>& problem) {
    if (m_draftProblem == problem)
        return;
    m_draftProblem = problem;
    emit changed();
}

std::optional<QString> SnippetCaptureSheetModel::draftNotice() const {
    if (!m_draftProblem)
        return std::nullopt;
    return QString::fromLatin1(kDraftFailedPrefix) + *m_draftProblem + QStringLiteral(". Trying again.");
}

void SnippetCaptureSheetModel::keepDraftNow() {
    // A running timer is a draft not yet on disk.
    if (m_draftTimer.isActive())
        writeDraft();
}

void SnippetCaptureSheetModel::forgetTypedText() {
    m_filledTitle = m_title;
    m_filledText = m_text;
    m_draftTimer.stop();
    CaptureDraft::remove();
    setDraftProblem(std::nullopt);
}

QList<GlobalShortcut::HeldKey> SnippetCaptureSheetModel::takeHeldKeys() {
    return m_coordinator ? m_coordinator->takeHeldKeys() : QList<GlobalShortcut::HeldKey>{};
}

bool SnippetCaptureSheetModel::canSave() const { return !text::trimmed(m_text).isEmpty(); }

QString SnippetCaptureSheetModel::textAccessibilityHint() const {
    return m_text.isEmpty() ? QStringLiteral("Paste or type a snippet") : QString();
}

bool SnippetCaptureSheetModel::showsLimitedCapture() const {
    return m_coordinator && !m_coordinator->accessibilityTrusted();
}

std::optional<QString> SnippetCaptureSheetModel::captureMessage() const {
    return m_coordinator ? m_coordinator->captureMessage() : std::nullopt;
}

void SnippetCaptureSheetModel::appear() {
    if (m_coordinator) {
        m_seenTriggerCount = m_coordinator->triggerCount();
        m_coordinator->refreshTrust();
    }
    // Typed text kept from before meets the capture that opened the sheet.
    if (holdsTypedText() && captureWaits())
        m_asksToReplace = true;
    else if (!holdsTypedText()) {
        prefill();
        m_filledTitle = m_title;
        m_filledText = m_text;
    }
    emit changed();
    emit focusTextRequested();
}

bool SnippetCaptureSheetModel::captureWaits() const {
    return m_coordinator && m_coordinator->capturedSelection() && !m_coordinator->capturedSelection()->isEmpty();
}

void SnippetCaptureSheetModel::triggerCountChanged(int count) {
    if (count == m_seenTriggerCount)
        return;
    m_seenTriggerCount = count;
    if (holdsTypedText()) {
        // The typed text stays; a new selection waits for the user's answer,
        // an empty capture has nothing to put in its place.
        m_asksToReplace = captureWaits();
        m_errorMessage.reset();
        emit changed();
        emit focusTextRequested();
        return;
    }
    showNewCapture();
}

void SnippetCaptureSheetModel::showNewCapture() {
    m_title.clear();
    m_text.clear();
    m_errorMessage.reset();
    m_prefilledFromSelection = false;
    m_asksToReplace = false;
    prefill();
    forgetTypedText();
    emit changed();
    emit focusTextRequested();
}

void SnippetCaptureSheetModel::replaceWithNewCapture() {
    if (m_asksToReplace)
        showNewCapture();
}

void SnippetCaptureSheetModel::keepTypedText() {
    if (!m_asksToReplace)
        return;
    m_asksToReplace = false;
    if (m_coordinator)
        m_coordinator->setCapturedSelection(std::nullopt);
    emit changed();
    emit focusTextRequested();
}

void SnippetCaptureSheetModel::prefill() {
    if (!m_coordinator)
        return;
    const std::optional<QString> selection = m_coordinator->capturedSelection();
    qCDebug(snippetCaptureViewLog).noquote() << "prefill: capturedSelection=" + selection.value_or(QStringLiteral("nil"));
    if (!selection || selection->isEmpty())
        return;
    m_text = *selection;
    m_prefilledFromSelection = true;
    m_coordinator->setCapturedSelection(std::nullopt);
}

void SnippetCaptureSheetModel::setErrorMessage(const std::optional<QString>& message) {
    m_errorMessage = message;
    emit changed();
}

void SnippetCaptureSheetModel::cancel() {
    // Cancel discards: the text stays in the sheet until the next capture
    // empties it, but it is no longer kept.
    forgetTypedText();
    if (m_asksToReplace) {
        m_asksToReplace = false;
        emit changed();
    }
    if (m_coordinator)
        m_coordinator->setIsPresented(false);
}

void SnippetCaptureSheetModel::openAccessibilitySettings() {
    if (m_coordinator)
        m_coordinator->openAccessibilitySettings();
}

void SnippetCaptureSheetModel::save() {
    if (!m_store || !canSave())
        return;
    // The default folder is written to, not registered.
    const QString folder = m_store->folderManager().firstFolderOrDefault();

    FileEntry entry;
    try {
        entry = saveSnippet(m_title, m_text, folder, m_store->db(), m_now());
    } catch (const std::exception& error) {
        setErrorMessage(QLatin1String(kSaveFailedPrefix) + describe(error));
        return;
    }
    m_store->setPendingSection(AppSection::files);
    m_store->setPendingFileToOpen(entry.id);
    NotificationCenter::shared().post(QLatin1String(NotificationCenter::kReopenMainWindow));
    m_store->showToast(QStringLiteral("Saved to ") + entry.relativePath, ToastMessage::ToastType::success);
    m_title.clear();
    m_text.clear();
    m_errorMessage.reset();
    m_asksToReplace = false;
    forgetTypedText();
    emit changed();
    if (m_coordinator)
        m_coordinator->setIsPresented(false);
}

} // namespace vantle
