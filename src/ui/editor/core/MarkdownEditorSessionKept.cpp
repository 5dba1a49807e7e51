#include "MarkdownEditorSession.h"

#include "EditorEnvironment.h"

#include "platform/Text.h"
#include "vault/NoteText.h"
#include "vault/UnsavedCopy.h"

#include <QFile>

namespace vantle {

// ---- Copies of the open note set aside earlier ----

std::optional<MarkdownEditorSession::OurCopy> MarkdownEditorSession::readOurCopy(const QString& path) const {
    const std::optional<KeptCopy> record = m_env.keptCopy(path);
    if (!record)
        return std::nullopt;
    OurCopy copy{{}, *record, EditorFile::stamp(path)};
    QFile file(path);
    if (!copy.stamp.exists || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    copy.bytes = file.readAll();
    // Changed while it was read: not as written, whatever was read.
    if (file.error() != QFileDevice::NoError || EditorFile::stamp(path) != copy.stamp ||
        !record->isAsWritten(copy.bytes))
        return std::nullopt;
    return copy;
}

void MarkdownEditorSession::disownCopy(const QString& path) {
    m_env.forgetKeptCopy(path);
    m_env.recordKeptCopy(path, std::nullopt);
    m_keptCopies.removeAll(path);
}

void MarkdownEditorSession::recordCopy(const QString& path, const QByteArray& bytes, KeptCopy::Holds holds,
                                       const std::optional<QString>& base) {
    const KeptCopy next = KeptCopy::of(bytes, holds, base);
    const std::optional<KeptCopy> before = m_env.keptCopy(path);
    m_env.recordKeptCopy(path, before ? before->rewritten(next) : next);
}

QStringList MarkdownEditorSession::offeredCopies() const {
    QStringList kept = m_keptCopies;
    // Held text says where its own copy is.
    if (m_heldCopy)
        kept.removeAll(m_heldCopy->path);
    return kept;
}

bool MarkdownEditorSession::offersRestore() const {
    return m_notice == Notice::keptCopy && !offeredCopies().isEmpty();
}

QString MarkdownEditorSession::keptCopiesText() const {
    const QStringList kept = offeredCopies();
    QStringList told;
    if (!kept.isEmpty())
        told << QStringLiteral("Unsaved edits of this note were kept in ") + kept.join(QStringLiteral(", ")) +
                    u'.';
    if (!m_setAsideTexts.isEmpty())
        told << QStringLiteral("The note's text before Restore Edits was kept in ") +
                    m_setAsideTexts.join(QStringLiteral(", ")) + u'.';
    return told.join(u' ');
}

void MarkdownEditorSession::showKeptCopies() {
    if (!m_open || m_unreadable.contains(m_open->id))
        return;
    // Held text says where its own copy is.
    if (m_notice != Notice::none && m_notice != Notice::keptCopy && m_notice != Notice::readOnly)
        return;
    const QString told = keptCopiesText();
    const QStringList kept = offeredCopies();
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
    const std::optional<KeptCopy> record = m_env.keptCopy(copy);
    return !record || !record->base || digestOf(m_buffer.content) != *record->base;
}

void MarkdownEditorSession::restoreKeptCopy() {
    if (!m_open || !offersRestore() || !isEditable())
        return;
    // What was typed since the last save is in the note before its text
    // gives way to the copy's.
    flush(SaveWait::untilWritten);
    if (m_text.isUnsaved())
        return;
    const QString copy = offeredCopies().first();
    const std::optional<OurCopy> ours = readOurCopy(copy);
    if (!ours) {
        // Someone else's now, or gone: left as it is, offered no more.
        disownCopy(copy);
        showKeptCopies();
        m_env.showToast(
            QStringLiteral("Edits were not restored: ") + copy +
                QStringLiteral(" was changed or removed after they were kept, so it was left as it is."),
            ToastMessage::ToastType::error);
        return;
    }
    // Only the newest words: those set aside before them stay in the copy,
    // and the line between them never reaches the note.
    const unsavedcopy::CopyWords bytes = unsavedcopy::splitEarlierWords(ours->bytes);
    const std::optional<QString> decoded = text::strictUtf8(bytes.held, text::InitialBom::keep);
    if (!decoded) {
        m_env.showToast(QStringLiteral("Could not read ") + copy +
                            QStringLiteral(": The file is not UTF-8 text."),
                        ToastMessage::ToastType::error);
        return;
    }
    const QString words = NoteText::fromFile(*decoded).text();
    // The note's own text, when it is not the one the words were typed on
    // (another program's change), is kept too, and said where: as the
    // note's text, never offered back as the person's words.
    std::optional<QString> aside;
    if (changedSince(copy) && m_buffer.content != words) {
        aside = writeBesideOpenNote(m_onDisk.value(m_open->id).edited(m_buffer.content).toFile().toUtf8(),
                                    KeptCopy::Holds::noteText, std::nullopt);
        if (!aside) {
            m_env.showToast(QStringLiteral("Edits were not restored: the note's text as it is now could not be "
                                           "kept beside it."),
                            ToastMessage::ToastType::error);
            return;
        }
        m_setAsideTexts.append(*aside);
    }
    m_keptCopies.removeAll(copy);
    // The note's one copy from now on: written over while its words are
    // held again, gone once they are saved into the note.
    m_heldCopy = HeldCopy{copy, ours->stamp, {}};
    if (bytes.earlier)
        m_heldCopy->earlier =
            HeldCopy::Earlier{*bytes.earlier, ours->stamp.modifiedNanoseconds, std::nullopt};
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
