#include "MarkdownEditorSession.h"

#include "EditorEnvironment.h"

#include "vault/UnsavedCopy.h"

#include <QFile>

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
                  told + QStringLiteral(" This note changed after they were kept: Restore Edits keeps the note's "
                                        "text as it is now in a copy beside it."));
    else
        setNotice(told.isEmpty() ? Notice::none : Notice::keptCopy, told);
}

bool MarkdownEditorSession::changedSince(const QString& copy) const {
    // What the note holds now, typed keys included, against what the words
    // were typed on: a copy is written after the change that held them, so
    // its date says nothing of it.
    const std::optional<QString> base = m_env.copyBase(copy);
    return !base || digestOf(m_buffer.content) != *base;
}

void MarkdownEditorSession::restoreKeptCopy() {
    if (!m_open || m_notice != Notice::keptCopy || m_keptCopies.isEmpty() || !isEditable())
        return;
    // What was typed since the last save is in the note before its text
    // gives way to the copy's.
    flush(SaveWait::untilWritten);
    if (m_text.isUnsaved())
        return;
    const QString copy = m_keptCopies.first();
    const EditorFile::ReadResult kept = EditorFile::read(copy);
    QFile file(copy);
    if (!kept.ok || !file.open(QIODevice::ReadOnly)) {
        m_env.showToast(QStringLiteral("Could not read ") + copy + QStringLiteral(": ") +
                            (kept.ok ? file.errorString() : kept.error),
                        ToastMessage::ToastType::error);
        return;
    }
    // Only the newest words: those set aside before them stay in the copy,
    // and the line between them never reaches the note.
    const unsavedcopy::CopyWords bytes = unsavedcopy::splitEarlierWords(file.readAll());
    const QString words = QString::fromUtf8(unsavedcopy::splitEarlierWords(kept.text.toUtf8()).held);
    // The note's own text, when it is not the one the words were typed on
    // (another program's change), is kept too, and said where.
    std::optional<QString> aside;
    if (changedSince(copy) && m_buffer.content != words) {
        const QString now = m_buffer.content;
        aside = writeBesideOpenNote(m_onDisk.value(m_open->id).edited(now).toFile().toUtf8());
        if (!aside) {
            m_env.showToast(QStringLiteral("Edits were not restored: the note's text as it is now could not be "
                                           "kept beside it."),
                            ToastMessage::ToastType::error);
            return;
        }
        m_env.setCopyBase(*aside, digestOf(now));
    }
    m_keptCopies.removeFirst();
    if (aside)
        m_keptCopies.append(*aside);
    // The note's one copy from now on: written over while its words are
    // held again, gone once they are saved into the note.
    m_heldCopy = HeldCopy{copy, kept.stamp, {}};
    if (bytes.earlier)
        m_heldCopy->earlier = HeldCopy::Earlier{*bytes.earlier, kept.stamp.modifiedNanoseconds, std::nullopt};
    m_env.rememberKeptCopy(copy);
    applyEditorContent(words);
    takeEdit();
    showKeptCopies();
    if (aside)
        m_env.showToast(QStringLiteral("The note's text before Restore Edits was kept in ") + *aside,
                        ToastMessage::ToastType::info);
    emit editorChanged();
}

} // namespace vantle
