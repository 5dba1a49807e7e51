#include "MarkdownEditorSession.h"

#include "EditorEnvironment.h"

#include "platform/Log.h"
#include "vault/Frontmatter.h"
#include "vault/UnsavedCopy.h"

#include <QDir>
#include <QFileInfo>

namespace vantle {

// ---- Conflicts and held text ----

void MarkdownEditorSession::holdOpenEdits(Notice notice) {
    cancelSave();
    changeText([](OpenText& text) { text.holdFor(OpenText::Hold::conflict); });
    setNotice(notice, textOf(notice));
    emit editorChanged();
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
    if (performSave(*m_open, m_buffer.content) && m_removed)
        emit removedFileWrittenBack(*m_open);
}

void MarkdownEditorSession::reloadFromDisk() {
    if (!m_open)
        return;
    const QString id = m_open->id;
    cancelSave();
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
    const EditorFile::ReadResult disk = EditorFile::read(pathOf(*m_open));
    if (disk.ok) {
        const QString merged = updatingFrontmatterTags(titleAndTags(disk.text, {}).tags, m_buffer.content);
        if (merged != m_buffer.content)
            applyEditorContent(merged);
    }
    holdOpenEdits(Notice::changedOnDisk);
}

// ---- Leaving the open text ----

std::optional<QString> MarkdownEditorSession::leaveOpenText(bool tell) {
    cancelSave();
    if (!m_open)
        return std::nullopt;
    switch (m_text.exit(isWritable())) {
    case OpenText::Exit::nothing:
        return std::nullopt;
    case OpenText::Exit::write:
        if (performSave(currentEntry(*m_open), m_buffer.content))
            return std::nullopt;
        break; // the write failed: set aside below
    case OpenText::Exit::setAside:
        break;
    }
    return setAsideOpenText(tell);
}

std::optional<QString> MarkdownEditorSession::setAsideOpenText(bool tell) {
    const QString text = m_onDisk.value(m_open->id).edited(m_buffer.content).toFile();
    const QString path = pathOf(currentEntry(*m_open));
    // Beside the file; in the home folder when its folder is gone.
    for (const QString& near : {path, QDir::homePath() + u'/' + QFileInfo(path).fileName()}) {
        try {
            const QString written = unsavedcopy::writeBeside(near, text.toUtf8());
            changeText([](OpenText& open) { open.setAside(); });
            if (tell)
                m_env.showToast(QStringLiteral("Unsaved edits were kept in ") + written,
                                ToastMessage::ToastType::info);
            return written;
        } catch (const std::exception& error) {
            Log::system(QStringLiteral("[Editor] Could not keep unsaved edits of ") + path +
                        QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    }
    if (tell)
        m_env.showToast(QStringLiteral("Could not keep unsaved edits of ") + path,
                        ToastMessage::ToastType::error);
    return std::nullopt;
}

QStringList MarkdownEditorSession::keepHeldEditsAside() {
    if (const std::optional<QString> path = leaveOpenText(false))
        return {*path};
    return {};
}

std::optional<QString> MarkdownEditorSession::leaveClosedView() {
    if (!m_open || !m_text.isUnsaved())
        return std::nullopt;
    const std::optional<QString> aside = leaveOpenText(false);
    // Its text is in the copy now; held on screen it would be offered twice.
    if (m_text.state() == OpenText::State::setAside)
        reloadFromDisk();
    return aside;
}

} // namespace vantle
