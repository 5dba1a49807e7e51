#include "FilesSection.h"

#include "ui/components/TypingHold.h"
#include "ui/editor/MarkdownEditorPane.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/editor/ShareFilePopover.h"
#include "ui/editor/core/EditorEnvironment.h"
#include "ui/editor/core/EditorScheduler.h"
#include "ui/editor/core/KeptEditsNotice.h"
#include "ui/editor/core/MarkdownEditorSession.h"
#include "ui/files/FileHeaderBar.h"
#include "ui/files/FileOperations.h"
#include "ui/files/FilesDetailPane.h"
#include "ui/files/FilesScreenState.h"
#include "ui/files/FilesView.h"

#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "vault/Frontmatter.h"

#include <QEvent>
#include <QFileInfo>
#include <QVBoxLayout>

namespace vantle {

FilesSection::FilesSection(BoardStore& store, QWidget* parent)
    : QWidget(parent), m_environment(std::make_unique<BoardStoreEditorEnvironment>(store)) {
    m_scheduler = std::make_unique<TimerScheduler>();
    m_session = std::make_unique<MarkdownEditorSession>(*m_environment, *m_scheduler);
    // Typing never waits for the disk's flush.
    m_session->setSavesInBackground(true);
    m_files = new FilesView(store, std::make_unique<DefaultsSceneStorage>(Defaults::standard()), this);
    m_pane = new MarkdownEditorPane(*m_session);
    m_files->setEditorWidget(m_pane);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_files);

    FilesScreenState& state = m_files->state();
    connect(&state, &FilesScreenState::fileDataChanged, this, &FilesSection::updateFileIndex);
    connect(&state, &FilesScreenState::selectedFileIdChanged, this, &FilesSection::followSelection);
    // The open file chosen again: a file that could not be read is read anew.
    connect(&state, &FilesScreenState::fileChosen, this, [this](const QString& fileId) {
        if (m_session->selectedFileId() == fileId)
            m_session->readAgainIfUnreadable();
    });
    // "Loading…" follows the editor's own read of the file.
    state.followEditorLoad(std::nullopt);
    if (state.awaitsOpenFile())
        m_session->expectFile(*state.selectedFileId());
    MarkdownEditorSession* session = m_session.get();
    connect(session, &MarkdownEditorSession::editorChanged, &state,
            [&state, session] { state.followEditorLoad(session->loadingFileId()); });
    updateFileIndex();

    FileOperations::EditorHooks hooks;
    hooks.flush = [session] { session->flush(); };
    hooks.afterIndexWrites = [session](std::function<void()> work) {
        session->afterIndexWrites(std::move(work));
    };
    hooks.drop = [this](const QString& fileId) {
        if (m_session->selectedFileId() != fileId)
            return;
        // Out of the session's index first, so closing writes nothing back
        // to a path that has just left it (unsaved text is set aside).
        QHash<QString, FileEntry> entries = m_session->cachedFileEntries();
        entries.remove(fileId);
        m_session->setFileIndex(entries, {});
        m_session->closeFile();
    };
    hooks.reload = [session](const QString& fileId) {
        if (session->selectedFileId() == fileId)
            session->takeProgramRewrite();
    };
    m_files->operations().setEditorHooks(std::move(hooks));
    FileHeaderBar* header = m_files->detail()->headerBar();
    connect(session, &MarkdownEditorSession::dirtyChanged, header, &FileHeaderBar::setEditorDirty);
    const auto followHeld = [header, session] { header->setSaveHeld(session->isSaveHeld()); };
    connect(session, &MarkdownEditorSession::dirtyChanged, header, followHeld);
    connect(session, &MarkdownEditorSession::editorChanged, header, followHeld);
    // A file gone from the index stays on show while its edits wait.
    FilesDetailPane* detail = m_files->detail();
    connect(session, &MarkdownEditorSession::removedOpenFileChanged, detail,
            [detail, session] { detail->setRemovedOpenFile(session->removedOpenFile()); });
    connect(session, &MarkdownEditorSession::openFileClosed, this,
            [this](const QString& fileId) { m_files->state().closeOpenFile(fileId); });
    // The program's own write is hidden from the folder watcher, so the
    // folder is indexed here; the file then opens under its new row.
    connect(session, &MarkdownEditorSession::removedFileWrittenBack, this,
            [&store](const FileEntry& entry) { store.indexAddedFolder(entry.folderPath); });
    connect(session, &MarkdownEditorSession::openFileReindexed, this,
            [this](const FileEntry& entry) { m_files->state().selectFile(entry); });
    // A new file takes the keys at once: without it, typing went to whatever
    // had the focus (a section button, which Space pressed).
    // The keys typed since the command are held until then (TypingHold).
    const auto focusWhenLoaded = [this](const QString& fileId) {
        m_focusWhenLoaded = fileId;
        m_caretToBody = false;
        TypingHold::shared().claim();
        focusNewFileWhenLoaded();
    };
    connect(&m_files->state(), &FilesScreenState::editorKeysRequested, this, [this](const QString& fileId) {
        m_focusWhenLoaded = fileId;
        m_caretToBody = true;
        TypingHold& hold = TypingHold::shared();
        hold.begin();
        hold.claim();
        focusNewFileWhenLoaded();
    });
    connect(&m_files->operations(), &FileOperations::fileCreated, this, focusWhenLoaded);
    connect(&store, &BoardStore::fileCreated, this, focusWhenLoaded);
    connect(session, &MarkdownEditorSession::loadFinished, this, &FilesSection::focusNewFileWhenLoaded);
    header->setSharePopoverFactory([this, &store](const FileEntry& entry, QWidget* parent) -> QWidget* {
        return new ShareFilePopover(store, entry.folderPath, entry.relativePath,
                                    shareFileServices(entry.folderPath, entry.relativePath), parent);
    });
}

ShareFileServices FilesSection::shareFileServices(const QString& folderPath,
                                                  const QString& relativePath) const {
    ShareFileServices services;
    services.currentText = ShareFileState::editorText(*m_session, folderPath, relativePath);
    return services;
}

FilesSection::~FilesSection() {
    // Written, or set aside before anything forgets the text; the next
    // start says where.
    KeptEditsNotice::remember(Defaults::standard(), m_session->keepHeldEditsAside());
    m_session->closeFile();
    // The views that show the session go before it.
    delete m_files;
    m_files = nullptr;
    m_pane = nullptr;
}

void FilesSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (window() == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window();
    m_window->installEventFilter(this);
}

bool FilesSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Close) {
        // The program goes on in the tray: written, or set aside now, and
        // told where once the window is back (or at the next start).
        if (const std::optional<QString> aside = m_session->leaveClosedView())
            KeptEditsNotice::remember(Defaults::standard(), {*aside});
    } else if (event->type() == QEvent::Show) {
        QStringList kept = KeptEditsNotice::takePaths(Defaults::standard());
        // The copy of words still held on screen is told by their notice,
        // and stays to be told after a crash.
        if (const std::optional<QString> held = m_session->heldCopyPath(); held && kept.removeAll(*held) > 0)
            KeptEditsNotice::remember(Defaults::standard(), {*held});
        if (!kept.isEmpty())
            m_environment->showToast(QStringLiteral("Unsaved edits were kept in ") + kept.join(QStringLiteral(", ")),
                                     ToastMessage::ToastType::info);
    }
    return QWidget::eventFilter(watched, event);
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
    const std::optional<FileEntry> open = m_session->openEntry();
    m_session->setFileIndex(entries, tagNames);
    if (open && !entries.contains(open->id) && m_session->openEntry() && m_session->openEntry()->id == open->id &&
        !m_session->removedOpenFile() && !QFileInfo::exists(MarkdownEditorSession::pathOf(*open))) {
        // Gone from disk with nothing unsaved: the note closes, and says so.
        m_environment->showToast(MarkdownEditorSession::pathOf(*open) +
                                     QStringLiteral(" was moved or deleted by another program."),
                                 ToastMessage::ToastType::info);
    }
    // A file selected before its index arrived opens now.
    if (!m_session->selectedFileId())
        followSelection();
    // The file expected at the start is not in the file data that came.
    if (m_session->expectedFileId() && !state.awaitsOpenFile())
        m_session->closeFile();
}

void FilesSection::focusNewFileWhenLoaded() {
    if (m_focusWhenLoaded.isEmpty() || !m_pane)
        return;
    if (m_session->selectedFileId() != m_focusWhenLoaded || m_session->loadingFileId() == m_focusWhenLoaded)
        return;
    if (m_session->isApplyingEditorContent()) {
        // The text is still going into the view; keys before that ends are
        // not taken as edits.
        QMetaObject::invokeMethod(this, &FilesSection::focusNewFileWhenLoaded, Qt::QueuedConnection);
        return;
    }
    m_focusWhenLoaded.clear();
    MarkdownTextEditor* editor = m_pane->editor();
    if (m_caretToBody) {
        // Past the frontmatter, where the words are.
        const std::optional<FrontmatterSplit> split = splitFrontmatter(editor->currentText());
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(int(split ? split->bodyStart : 0));
        editor->setTextCursor(cursor);
        editor->ensureCursorVisible();
    } else {
        editor->moveCursor(QTextCursor::End);
    }
    editor->setFocus(Qt::OtherFocusReason);
    if (TypingHold::shared().awaitsText())
        TypingHold::shared().deliverTo(editor);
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
