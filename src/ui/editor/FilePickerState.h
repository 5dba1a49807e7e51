#pragma once

#include "model/FileEntry.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vantle {

class BoardStore;

// The writes of the file picker; empty entries take the store's own (the
// link through the store, with its "file_linked" event; the unlink straight
// on the database). Each throws when the write fails.
struct FilePickerWrites {
    std::function<void(const QString& fileId, const QString& cardId, const QString& fileName)> link;
    std::function<void(const QString& cardId, const QString& fileId)> unlink;
};

// What the file picker of one card knows and does: every indexed file, the
// ones linked to the card, the search, the row chosen with the arrow keys
// and the row under the pointer; linking and unlinking with one click or
// Return. No widgets; lives on the GUI thread.
class FilePickerState : public QObject {
    Q_OBJECT
public:
    FilePickerState(BoardStore& store, QString cardId, FilePickerWrites writes = {}, QObject* parent = nullptr);

    const QString& cardId() const { return m_cardId; }
    const QList<FileEntry>& allFiles() const { return m_allFiles; }
    const QSet<QString>& attachedIds() const { return m_attachedIds; }
    bool isAttached(const QString& fileId) const { return m_attachedIds.contains(fileId); }
    const QString& searchText() const { return m_searchText; }
    const std::optional<QString>& hoveredId() const { return m_hoveredId; }
    const std::optional<int>& focusedIndex() const { return m_focusedIndex; }
    bool isLoaded() const { return m_loaded; }

    // The rows shown: all files, or those whose title or path holds the
    // search text (trimmed of spaces and tabs, compared lower-cased).
    QList<FileEntry> filteredFiles() const;

    // Reads the file index away from the GUI thread, then the card's links
    // from the store (once: later store changes do not reach the sheet).
    // A failed read lists nothing.
    QCoro::Task<void> load();

    // Links or unlinks one file. The checkmark changes only when the write
    // succeeded; a failure is an error toast.
    void toggle(const FileEntry& file);

    void setSearchText(const QString& text);
    void setHoveredId(const std::optional<QString>& id);
    // Leaving a row clears the hover only when it is still that row's.
    void clearHover(const QString& id);

    // Keys of the search field.
    void submit();
    void moveDown();
    void moveUp();

    static QString toolTip(bool attached) {
        return attached ? QStringLiteral("Detach this file") : QStringLiteral("Attach this file");
    }
    static QString accessibleName(const FileEntry& file, bool attached) {
        return (attached ? QStringLiteral("Detach ") : QStringLiteral("Attach ")) + file.title;
    }

signals:
    void loaded();
    // The list of rows or their checkmarks changed.
    void rowsChanged();
    void hoveredIdChanged();
    // Also the scroll target: a new index scrolls to that row.
    void focusedIndexChanged(std::optional<int> index);

private:
    void setFocusedIndex(std::optional<int> index);

    BoardStore& m_store;
    QString m_cardId;
    FilePickerWrites m_writes;
    QList<FileEntry> m_allFiles;
    QSet<QString> m_attachedIds;
    QString m_searchText;
    std::optional<QString> m_hoveredId;
    std::optional<int> m_focusedIndex;
    bool m_loaded = false;
};

} // namespace vantle
