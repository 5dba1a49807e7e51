/*
 * Loads the file index and one card's links, then turns clicks and keys into link or unlink
 * writes. load() fills the file list and the set of attached ids, and toggle() later edits that
 * set only after a write. The shown rows are not stored: filteredFiles() derives them on each
 * call, and the focused index counts in those rows, not in the whole index. Signals tell the view
 * when to read the state again.
 */
#include "ui/editor/FilePickerState.h"

#include "model/DatabaseManager.h"
#include "model/ToastMessage.h"
#include "platform/BackgroundPool.h"
#include "platform/Text.h"
#include "store/BoardStore.h"
#include "store/ErrorText.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

namespace vantle {

namespace {

// "docs/plan.md" gives "plan.md"; a path without a slash comes back whole, and one ending in a
// slash gives an empty string.
QString lastPathComponent(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

FilePickerState::FilePickerState(BoardStore& store, QString cardId, FilePickerWrites writes, QObject* parent)
    : QObject(parent), m_store(store), m_cardId(std::move(cardId)), m_writes(std::move(writes)) {
    // The default writes hold the store by reference, so it must outlive this object. link takes
    // the file id first and unlink the card id first; both are strings, so the compiler cannot
    // catch a swap.
    if (!m_writes.link) {
        m_writes.link = [&store](const QString& fileId, const QString& cardId, const QString& fileName) {
            store.linkFile(fileId, cardId, fileName);
        };
    }
    if (!m_writes.unlink) {
        m_writes.unlink = [&store](const QString& cardId, const QString& fileId) { store.db().unlinkFile(cardId, fileId); };
    }
}

QList<FileEntry> FilePickerState::filteredFiles() const {
    // Only spaces and tabs: a pasted line break is part of what is searched.
    const QString query = text::trimmedSpacesAndTabs(m_searchText).toLower();
    if (query.isEmpty())
        return m_allFiles;
    QList<FileEntry> shown;
    for (const FileEntry& file : m_allFiles) {
        if (file.title.toLower().contains(query) || file.relativePath.toLower().contains(query))
            shown << file;
    }
    return shown;
}

QCoro::Task<void> FilePickerState::load() {
    // This object may be deleted while the read is awaited, so no member is touched after the wait
    // until the pointer is checked. The worker holds only the shared database pointer, which keeps
    // the database alive until the read ends.
    QPointer<FilePickerState> self(this);
    std::shared_ptr<DatabaseManager> db = m_store.sharedDb();
    auto reading = QtConcurrent::run(BackgroundPool::instance(), [db]() -> QList<FileEntry> {
        try {
            return db->fetchAllFiles();
        } catch (const std::exception&) {
            return {};
        }
    });
    QList<FileEntry> files = co_await reading;
    if (!self)
        co_return;
    m_allFiles = std::move(files);
    m_attachedIds.clear();
    for (const FileEntry& linked : m_store.linkedFilesByCard().value(m_cardId))
        m_attachedIds.insert(linked.id);
    // Set before the signals, so their receivers already see isLoaded() as true.
    m_loaded = true;
    emit rowsChanged();
    emit loaded();
}

void FilePickerState::toggle(const FileEntry& file) {
    // Taken before the write, since it picks the write, the wording of a failure and the change to
    // the set.
    const bool attached = m_attachedIds.contains(file.id);
    try {
        if (attached)
            m_writes.unlink(m_cardId, file.id);
        else
            m_writes.link(file.id, m_cardId, lastPathComponent(file.relativePath));
    } catch (const std::exception& error) {
        m_store.showToast((attached ? QStringLiteral("Failed to detach file: ") : QStringLiteral("Failed to attach file: ")) +
                              describe(error),
                          ToastMessage::ToastType::error);
        return;
    }
    if (attached)
        m_attachedIds.remove(file.id);
    else
        m_attachedIds.insert(file.id);
    emit rowsChanged();
}

void FilePickerState::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    // The old index counted in the old rows, so it is dropped before the view hears of the new
    // ones.
    setFocusedIndex(std::nullopt);
    emit rowsChanged();
}

void FilePickerState::setHoveredId(const std::optional<QString>& id) {
    if (id == m_hoveredId)
        return;
    m_hoveredId = id;
    emit hoveredIdChanged();
}

void FilePickerState::clearHover(const QString& id) {
    // When the pointer enters the next row before leaving this one, the newer hover stays.
    if (m_hoveredId == id)
        setHoveredId(std::nullopt);
}

void FilePickerState::submit() {
    const QList<FileEntry> shown = filteredFiles();
    // The bound matters because moveDown() sets index 0 even when no row is shown.
    if (m_focusedIndex && *m_focusedIndex < shown.size()) {
        toggle(shown.at(*m_focusedIndex));
    } else if (!m_searchText.isEmpty() && !shown.isEmpty()) {
        // The untrimmed text: blanks alone still pick the first row.
        toggle(shown.first());
    }
}

void FilePickerState::moveDown() {
    // With three rows, repeated calls go from none to 0, 1, 2 and then stay at 2.
    const int last = std::max(0, int(filteredFiles().size()) - 1);
    const int next = m_focusedIndex ? *m_focusedIndex + 1 : 0;
    setFocusedIndex(std::min(next, last));
}

void FilePickerState::moveUp() {
    if (!m_focusedIndex)
        return;
    // Up from the first row leaves no row chosen, so submit() falls back to the first match of a
    // search.
    if (*m_focusedIndex == 0)
        setFocusedIndex(std::nullopt);
    else
        setFocusedIndex(*m_focusedIndex - 1);
}

void FilePickerState::setFocusedIndex(std::optional<int> index) {
    if (index == m_focusedIndex)
        return;
    m_focusedIndex = index;
    emit focusedIndexChanged(index);
}

} // namespace vantle
