#include "MarkdownEditorSession.h"

#include "EditorEnvironment.h"

namespace vantle {

// ---- Copies of the open note set aside earlier ----

void MarkdownEditorSession::showKeptCopies() {
    if (!m_open || m_unreadable.contains(m_open->id))
        return;
    // Held text says where its own copy is.
    if (m_notice != Notice::none && m_notice != Notice::keptCopy && m_notice != Notice::readOnly)
        return;
    QStringList kept = m_keptCopies;
    if (m_heldCopy)
        kept.removeAll(m_heldCopy->path);
    const QString told = kept.isEmpty() ? QString()
                                        : QStringLiteral("Unsaved edits of this note were kept in ") +
                                              kept.join(QStringLiteral(", ")) + u'.';
    // A note that cannot be saved at all says so first.
    if (m_writeProtected.contains(m_open->id))
        setNotice(Notice::readOnly,
                  told.isEmpty() ? writeProtectedText() : writeProtectedText() + u' ' + told);
    else if (!kept.isEmpty() && changedSince(kept.first()))
        setNotice(Notice::keptCopy,
                  told + QStringLiteral(
                             " This note changed after they were kept: Restore Edits drops those changes."));
    else
        setNotice(told.isEmpty() ? Notice::none : Notice::keptCopy, told);
}

bool MarkdownEditorSession::changedSince(const QString& copy) const {
    // Edited since it opened, or written (by anyone) after the copy was made.
    return m_editedSinceOpen || EditorFile::stamp(pathOf(currentEntry(*m_open))).modifiedNanoseconds >
                                    EditorFile::stamp(copy).modifiedNanoseconds;
}

void MarkdownEditorSession::restoreKeptCopy() {
    if (!m_open || m_notice != Notice::keptCopy || m_keptCopies.isEmpty() || !isEditable())
        return;
    // What was typed since the last save is in the note before its text
    // gives way to the copy's.
    flush();
    if (m_text.isUnsaved())
        return;
    const QString copy = m_keptCopies.first();
    const EditorFile::ReadResult kept = EditorFile::read(copy);
    if (!kept.ok) {
        m_env.showToast(QStringLiteral("Could not read ") + copy + QStringLiteral(": ") + kept.error,
                        ToastMessage::ToastType::error);
        return;
    }
    m_keptCopies.removeFirst();
    // The note's one copy from now on: written over while its words are
    // held again, gone once they are saved into the note.
    m_heldCopy = HeldCopy{copy, kept.stamp, {}};
    m_env.rememberKeptCopy(copy);
    applyEditorContent(kept.text);
    takeEdit();
    showKeptCopies();
    emit editorChanged();
}

} // namespace vantle
