#include "SnippetCaptureSheetModel.h"

#include "capture/CaptureLog.h"
#include "capture/SnippetCaptureCoordinator.h"
#include "capture/SnippetNote.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Text.h"
#include "store/BoardStore.h"
#include "store/ErrorText.h"
#include "vault/FolderManager.h"

namespace vantle {

SnippetCaptureSheetModel::SnippetCaptureSheetModel(BoardStore* store, SnippetCaptureCoordinator* coordinator,
                                                   QObject* parent)
    : QObject(parent), m_store(store), m_coordinator(coordinator), m_now([] { return Clock::now(); }) {
    if (coordinator) {
        connect(coordinator, &SnippetCaptureCoordinator::triggerCountChanged, this,
                &SnippetCaptureSheetModel::triggerCountChanged);
        connect(coordinator, &SnippetCaptureCoordinator::captureMessageChanged, this,
                &SnippetCaptureSheetModel::changed);
        connect(coordinator, &SnippetCaptureCoordinator::accessibilityTrustedChanged, this,
                &SnippetCaptureSheetModel::changed);
    }
}

void SnippetCaptureSheetModel::setTitle(const QString& title) {
    if (m_title == title)
        return;
    m_title = title;
    emit changed();
}

void SnippetCaptureSheetModel::setText(const QString& text) {
    if (m_text == text)
        return;
    m_text = text;
    emit changed();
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
    prefill();
    emit changed();
    emit focusTextRequested();
}

void SnippetCaptureSheetModel::triggerCountChanged(int count) {
    if (count == m_seenTriggerCount)
        return;
    m_seenTriggerCount = count;
    m_title.clear();
    m_text.clear();
    m_errorMessage.reset();
    m_prefilledFromSelection = false;
    prefill();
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
    emit changed();
    if (m_coordinator)
        m_coordinator->setIsPresented(false);
}

} // namespace vantle
