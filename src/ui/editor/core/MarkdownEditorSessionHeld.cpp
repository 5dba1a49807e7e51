#include "MarkdownEditorSession.h"

#include "EditorEnvironment.h"
#include "OutsideChangeMerge.h"

#include "platform/Log.h"
#include "platform/SafeFileWriter.h"
#include "vault/Frontmatter.h"
#include "vault/Trash.h"
#include "vault/UnsavedCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace vantle {

// ---- Conflicts and held text ----

void MarkdownEditorSession::holdOpenEdits(Notice notice, const QString& drops) {
    cancelSave();
    changeText([](OpenText& text) { text.holdFor(OpenText::Hold::conflict); });
    m_conflictDrops = drops;
    setNotice(notice, conflictText(notice));
    m_copyBehind = true;
    keepHeldCopy();
    emit editorChanged();
}

QString MarkdownEditorSession::conflictText(Notice notice) const {
    if (notice != Notice::changedOnDisk || m_conflictDrops.isEmpty())
        return textOf(notice);
    return textOf(notice) + u' ' + m_conflictDrops;
}

bool MarkdownEditorSession::mergeOutsideChangeOnDisk(QString& drops, std::optional<EditorFile::ReadResult>* read) {
    const auto base = m_onDisk.constFind(m_open->id);
    if (base == m_onDisk.constEnd())
        return false;
    // A note is read whole on the GUI thread here, as it is written there:
    // the merge must see the very text the stamp stands for. Only a regular
    // file, whose read never waits on another program.
    const QString path = pathOf(currentEntry(*m_open));
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const EditorFile::ReadResult disk = EditorFile::read(path);
    if (read)
        *read = disk;
    return mergeOutsideChange(base->text(), disk, drops);
}

bool MarkdownEditorSession::mergeOutsideChange(const QString& base, const EditorFile::ReadResult& disk,
                                               QString& drops) {
    if (!disk.ok)
        return false;
    const OutsideChangeMerge merge(base, m_buffer.content, disk.text);
    if (!merge.merged()) {
        drops = merge.whatEachChoiceDrops();
        return false;
    }
    const QString id = m_open->id;
    // The disk's text is the base now; only the person's part is unsaved.
    m_onDisk.insert(id, disk.note);
    m_stamps.insert(id, disk.stamp);
    m_buffer.cacheContent(disk.text, id);
    if (*merge.merged() != m_buffer.content) {
        // The caret stays on its words when the block above them changed.
        const qsizetype start = merge.mappedPosition(m_selection.location);
        m_selection = {start, merge.mappedPosition(m_selection.end()) - start};
        applyEditorContent(*merge.merged());
    }
    scheduleSave(currentEntry(*m_open), m_buffer.content);
    return true;
}

// ---- The copy of held text ----

std::optional<QString> MarkdownEditorSession::heldCopyPath() const {
    if (!m_heldCopy)
        return std::nullopt;
    return m_heldCopy->path;
}

void MarkdownEditorSession::scheduleHeldCopy() {
    m_copyBehind = true;
    if (m_copyToken)
        return;
    // Not a debounce: steady typing is copied once a second.
    m_copyToken = m_scheduler.after(autosaveDelayMs, [this] {
        m_copyToken.reset();
        keepHeldCopy();
    });
}

void MarkdownEditorSession::keepHeldCopy() {
    if (m_copyToken)
        m_scheduler.cancel(*std::exchange(m_copyToken, std::nullopt));
    if (!m_open || !m_text.isHeld())
        return;
    const bool copyStands = m_heldCopy && EditorFile::stamp(m_heldCopy->path) == m_heldCopy->stamp;
    if (copyStands && !m_copyBehind)
        return;
    if (writeCopyOfOpenText()) {
        m_copyBehind = false;
    } else {
        // A full disk may have room again in a while.
        m_copyToken = m_scheduler.after(retryDelayMs, [this] {
            m_copyToken.reset();
            keepHeldCopy();
        });
    }
    showHeldNotice();
}

std::optional<QString> MarkdownEditorSession::writeCopyOfOpenText() {
    const QByteArray bytes = m_onDisk.value(m_open->id).edited(m_buffer.content).toFile().toUtf8();
    // Changed by someone else since it was written: theirs now, left as it
    // is; these words go into a copy of the program's own. (Its stamp as
    // written says so without reading it.)
    if (m_heldCopy && EditorFile::stamp(m_heldCopy->path) != m_heldCopy->stamp) {
        disownCopy(m_heldCopy->path);
        m_heldCopy.reset();
    }
    // One copy per note: words of it set aside earlier and never brought
    // back share their copy with these.
    for (qsizetype i = 0; !m_heldCopy && i < m_keptCopies.size(); ++i)
        takeOverCopy(m_keptCopies.at(i));
    if (m_heldCopy) {
        const QByteArray content =
            m_heldCopy->earlier ? unsavedcopy::withEarlierWords(bytes, m_heldCopy->earlier->bytes) : bytes;
        try {
            recordCopy(m_heldCopy->path, content, KeptCopy::Holds::edits, baseOf(m_open->id));
            SafeFileWriter::replace(m_heldCopy->path, content, unsavedcopy::copyModeFor(pathOf(*m_open)));
            m_heldCopy->stamp = EditorFile::stamp(m_heldCopy->path);
            return m_heldCopy->path;
        } catch (const std::exception& error) {
            Log::system(QStringLiteral("[Editor] Could not update ") + m_heldCopy->path +
                        QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
        // Left as it stands, earlier words and all; these go elsewhere.
        if (!m_heldCopy->earlier)
            m_env.forgetKeptCopy(m_heldCopy->path);
        m_heldCopy.reset();
    }
    const std::optional<QString> written =
        writeBesideOpenNote(bytes, KeptCopy::Holds::edits, baseOf(m_open->id));
    if (written)
        m_heldCopy = HeldCopy{*written, EditorFile::stamp(*written), {}};
    return written;
}

std::optional<QString> MarkdownEditorSession::writeBesideOpenNote(const QByteArray& bytes,
                                                                  KeptCopy::Holds holds,
                                                                  const std::optional<QString>& base) {
    return writeBesideNote(pathOf(currentEntry(*m_open)), bytes, holds, base);
}

std::optional<QString> MarkdownEditorSession::writeBesideNote(const QString& path, const QByteArray& bytes,
                                                              KeptCopy::Holds holds,
                                                              const std::optional<QString>& base) {
    // Beside the file; else at the top of its registered folder, named
    // after its place there, where it is listed and found. The home folder
    // only when neither takes it: words kept unlisted beat words lost.
    QStringList places = unsavedcopy::placesFor(path, m_env.registeredFolder(path).value_or(QString()));
    places << QDir::homePath() + u'/' + QFileInfo(path).fileName();
    const mode_t mode = unsavedcopy::copyModeFor(path);
    for (const QString& near : std::as_const(places)) {
        try {
            const QString written = m_copyWriter(near, bytes, mode);
            m_env.recordKeptCopy(written, KeptCopy::of(bytes, holds, base));
            // The person's words are told at the next start, should the
            // program end before they go anywhere else.
            if (holds == KeptCopy::Holds::edits)
                m_env.rememberKeptCopy(written);
            return written;
        } catch (const std::exception& error) {
            Log::system(QStringLiteral("[Editor] Could not keep unsaved edits of ") + path + QStringLiteral(": ") +
                        QString::fromUtf8(error.what()));
        }
    }
    return std::nullopt;
}

QString MarkdownEditorSession::digestOf(const QString& text) {
    return KeptCopy::digestOf(text.toUtf8());
}

std::optional<QString> MarkdownEditorSession::baseOf(const QString& fileId) const {
    const auto read = m_onDisk.constFind(fileId);
    return read == m_onDisk.constEnd() ? std::nullopt : std::optional<QString>(digestOf(read->text()));
}

void MarkdownEditorSession::tellSetAside(const std::optional<QString>& written, const QString& notePath) {
    if (!written) {
        m_env.showToast(QStringLiteral("Could not keep unsaved edits of ") + notePath, ToastMessage::ToastType::error);
        return;
    }
    m_env.showToast(QStringLiteral("Unsaved edits were kept in ") + *written, ToastMessage::ToastType::info);
    m_env.forgetKeptCopy(*written); // told now
}

bool MarkdownEditorSession::takeOverCopy(const QString& path) {
    const std::optional<OurCopy> ours = readOurCopy(path);
    if (!ours || ours->record.holds != KeptCopy::Holds::edits)
        return false;
    m_heldCopy = HeldCopy{path, ours->stamp,
                          HeldCopy::Earlier{ours->bytes, ours->stamp.modifiedNanoseconds, ours->record.base}};
    m_env.rememberKeptCopy(path);
    return true;
}

void MarkdownEditorSession::dropHeldCopy(bool wordsDropped) {
    if (m_copyToken)
        m_scheduler.cancel(*std::exchange(m_copyToken, std::nullopt));
    if (!m_heldCopy)
        return;
    const HeldCopy copy = *std::exchange(m_heldCopy, std::nullopt);
    // Changed by someone else meanwhile: theirs, never touched, nor offered
    // as the program's.
    if (EditorFile::stamp(copy.path) != copy.stamp) {
        disownCopy(copy.path);
        return;
    }
    // Words it held before, never brought back: it holds them again,
    // offered with the note.
    if (copy.earlier) {
        putBackEarlierWords(copy, wordsDropped);
        if (!m_keptCopies.contains(copy.path))
            m_keptCopies.prepend(copy.path);
        return;
    }
    disownCopy(copy.path);
    // The program's own copy as it wrote it, of words now in the note:
    // nothing in it is lost.
    if (!wordsDropped) {
        QFile::remove(copy.path);
        return;
    }
    // The user's choice; the Trash still has the words (or, failing that,
    // the copy stays where it is).
    try {
        Trash::moveToTrash(copy.path);
    } catch (const std::exception& error) {
        Log::system(QStringLiteral("[Editor] Could not move ") + copy.path + QStringLiteral(" to the Trash: ") +
                    QString::fromUtf8(error.what()));
    }
}

void MarkdownEditorSession::putBackEarlierWords(const HeldCopy& copy, bool wordsDropped) {
    try {
        const mode_t mode = unsavedcopy::copyModeFor(copy.path);
        // The dropped words go to the Trash first, as a copy of their own.
        if (wordsDropped)
            Trash::moveToTrash(copy.path);
        recordCopy(copy.path, copy.earlier->bytes, KeptCopy::Holds::edits, copy.earlier->base);
        SafeFileWriter::replace(copy.path, copy.earlier->bytes, mode);
        // Dated as the earlier words: a note changed after them says so.
        const qint64 modified = copy.earlier->modifiedNanoseconds;
        const timespec times[2] = {{0, UTIME_OMIT}, {modified / 1000000000, modified % 1000000000}};
        ::utimensat(AT_FDCWD, QFile::encodeName(copy.path).constData(), times, 0);
    } catch (const std::exception& error) {
        Log::system(QStringLiteral("[Editor] Could not put back the earlier words of ") + copy.path +
                    QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
}

void MarkdownEditorSession::showHeldNotice() {
    if (!m_text.isHeld())
        return;
    const QString copy = m_heldCopy ? QStringLiteral(" A copy of your edits is in ") + m_heldCopy->path + u'.'
                                    : QStringLiteral(" A copy of your edits could not be written yet.");
    if (m_text.isConflict() && m_notice != Notice::saveFailed && m_notice != Notice::none)
        setNotice(m_notice, conflictText(m_notice) + copy);
    else if (!m_text.isConflict())
        setNotice(Notice::saveFailed, QStringLiteral("This file could not be saved: ") + m_saveFailure + u'.' + copy);
}

void MarkdownEditorSession::keepMyChanges() {
    if (!m_open || !m_text.isConflict())
        return;
    const QString id = m_open->id;
    m_stamps.insert(id, EditorFile::stamp(pathOf(*m_open)));
    changeText([](OpenText& text) { text.release(); });
    setNotice(Notice::none, {});
    emit editorChanged();
    cancelSave();
    // Back on disk under its old path; it stays open while the index finds
    // it anew.
    performSave(*m_open, m_buffer.content, SaveWait::queued, true);
}

void MarkdownEditorSession::reloadFromDisk() {
    if (!m_open)
        return;
    const QString id = m_open->id;
    cancelSave();
    if (m_text.isHeld())
        dropHeldCopy(true);
    changeText([](OpenText& text) { text.reset(); });
    if (m_removed) {
        // Nothing left on disk to show.
        closeFile();
        emit openFileClosed(id);
        return;
    }
    setNotice(Notice::none, {});
    ++m_loadGeneration;
    setLoadingFile(id);
    emit editorChanged();
    startLoad(*m_open);
}

void MarkdownEditorSession::takeProgramRewrite() {
    if (!m_open)
        return;
    if (!m_text.isUnsaved()) {
        reloadFromDisk();
        return;
    }
    QString drops;
    std::optional<EditorFile::ReadResult> read;
    if (!m_text.isConflict() && mergeOutsideChangeOnDisk(drops, &read))
        return;
    // Read once: the merge's read, when it made one.
    const EditorFile::ReadResult disk = read ? *read : EditorFile::read(pathOf(*m_open));
    if (disk.ok) {
        const QString merged = updatingFrontmatterTags(titleAndTags(disk.text, {}).tags, m_buffer.content);
        if (merged != m_buffer.content)
            applyEditorContent(merged);
    }
    holdOpenEdits(Notice::changedOnDisk);
}

// ---- Leaving the open text ----

std::optional<QString> MarkdownEditorSession::leaveOpenText(bool tell, SaveWait wait) {
    cancelSave();
    if (!m_open)
        return std::nullopt;
    switch (m_text.exit(isWritable())) {
    case OpenText::Exit::nothing:
        return std::nullopt;
    case OpenText::Exit::write:
        if (performSave(currentEntry(*m_open), m_buffer.content, wait))
            return std::nullopt;
        break; // the write failed: set aside below
    case OpenText::Exit::setAside:
        break;
    }
    return setAsideOpenText(tell);
}

std::optional<QString> MarkdownEditorSession::setAsideOpenText(bool tell) {
    if (m_copyToken)
        m_scheduler.cancel(*std::exchange(m_copyToken, std::nullopt));
    if (const std::optional<QString> written = writeCopyOfOpenText()) {
        // The copy is the text now; nothing of it is held any more.
        m_heldCopy.reset();
        changeText([](OpenText& open) { open.setAside(); });
        if (tell)
            tellSetAside(written, pathOf(currentEntry(*m_open)));
        return written;
    }
    if (tell)
        tellSetAside(std::nullopt, pathOf(currentEntry(*m_open)));
    return std::nullopt;
}

void MarkdownEditorSession::setAsideLeftText(const PendingSave& save) {
    const QByteArray bytes = save.written.toFile().toUtf8();
    // Typed on the text the note held when it was left.
    tellSetAside(writeBesideNote(save.path, bytes, KeptCopy::Holds::edits, baseOf(save.entry.id)), save.path);
}

QStringList MarkdownEditorSession::keepHeldEditsAside() {
    if (const std::optional<QString> path = leaveOpenText(false, SaveWait::untilWritten))
        return {*path};
    return {};
}

std::optional<QString> MarkdownEditorSession::leaveClosedView() {
    if (!m_open || !m_text.isUnsaved())
        return std::nullopt;
    const std::optional<QString> aside = leaveOpenText(false, SaveWait::untilWritten);
    // Its text is in the copy now; held on screen it would be offered twice.
    if (m_text.state() == OpenText::State::setAside)
        reloadFromDisk();
    return aside;
}

} // namespace vantle
