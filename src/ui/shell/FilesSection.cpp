#include "FilesSection.h"

#include "ui/editor/MarkdownEditorPane.h"
#include "ui/editor/core/EditorEnvironment.h"
#include "ui/editor/core/EditorScheduler.h"
#include "ui/editor/core/MarkdownEditorSession.h"
#include "ui/files/FilesScreenState.h"
#include "ui/files/FilesView.h"

#include <QVBoxLayout>

namespace vantle {

FilesSection::FilesSection(BoardStore& store, QWidget* parent)
    : QWidget(parent), m_environment(std::make_unique<BoardStoreEditorEnvironment>(store)) {
    m_scheduler = new TimerScheduler(this);
    m_session = new MarkdownEditorSession(*m_environment, *m_scheduler, this);
    m_files = new FilesView(store, nullptr, this);
    m_pane = new MarkdownEditorPane(*m_session);
    m_files->setEditorWidget(m_pane);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_files);

    FilesScreenState& state = m_files->state();
    connect(&state, &FilesScreenState::fileDataChanged, this, &FilesSection::updateFileIndex);
    connect(&state, &FilesScreenState::selectedFileIdChanged, this, &FilesSection::followSelection);
    updateFileIndex();
}

ShareFileServices FilesSection::shareFileServices(const QString& folderPath, const QString& relativePath) const {
    ShareFileServices services;
    services.currentText = ShareFileState::editorText(*m_session, folderPath, relativePath);
    return services;
}

FilesSection::~FilesSection() {
    // Unsaved edits are written before the session goes.
    m_session->closeFile();
}

void FilesSection::updateFileIndex() {
    const FilesScreenState& state = m_files->state();
    QHash<QString, FileEntry> entries;
    entries.reserve(state.cachedFileEntries().size());
    for (const FileEntry& entry : state.cachedFileEntries())
        entries.insert(entry.id, entry);
    QHash<QString, QStringList> tagNames;
    for (auto it = state.cachedTagsByFileId().cbegin(); it != state.cachedTagsByFileId().cend(); ++it) {
        QStringList names;
        for (const Tag& tag : it.value())
            names.append(tag.name);
        tagNames.insert(it.key(), names);
    }
    m_session->setFileIndex(entries, tagNames);
    // A file selected before its index arrived opens now.
    if (!m_session->selectedFileId())
        followSelection();
}

void FilesSection::followSelection() {
    const std::optional<QString> id = m_files->state().selectedFileId();
    if (!id) {
        m_session->closeFile();
        return;
    }
    if (m_session->selectedFileId() != id)
        m_session->selectFileById(*id);
}

} // namespace vantle
