#pragma once

#include "model/ToastMessage.h"
#include "vault/FileStamp.h"
#include "vault/KeptCopyRecord.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace vantle {

class BoardStore;
class DatabaseManager;
class FolderIndexing;

// What the editor's buffer needs of the rest of the program.
class EditorEnvironment {
public:
    virtual ~EditorEnvironment() = default;

    // The registered folder whose path is `path` or a parent of it.
    virtual std::optional<QString> registeredFolder(const QString& path) const = 0;
    // Marks the program's own write of a file in a registered folder, as
    // written (`stamp`), so the folder watcher skips the change it causes
    // and nothing else; nothing without a watcher.
    virtual void markSelfWrite(const QString& filePath, const FileStamp& stamp) = 0;
    virtual void showToast(const QString& message, ToastMessage::ToastType type) = 0;
    // The database the file index lives in; none without one.
    virtual std::shared_ptr<DatabaseManager> database() const = 0;
    // A copy of held words now stands at `path`: told at the next start,
    // should the program end before the words go anywhere else (a crash).
    virtual void rememberKeptCopy(const QString& path) { Q_UNUSED(path); }
    // The copy went, or the user has been told of it.
    virtual void forgetKeptCopy(const QString& path) { Q_UNUSED(path); }
    // The copies the program wrote, as it wrote them (KeptCopyRecord):
    // none but these are its own to offer, restore or remove.
    virtual std::optional<KeptCopy> keptCopy(const QString& path) const;
    virtual QHash<QString, KeptCopy> keptCopyRecord() const { return m_keptCopyRecord; }
    // Records the copy at `path` as written, or with nothing, forgets it.
    virtual void recordKeptCopy(const QString& path, const std::optional<KeptCopy>& copy);

private:
    QHash<QString, KeptCopy> m_keptCopyRecord;
};

// The environment of the running program: the store's folders, watcher,
// toasts and database.
class BoardStoreEditorEnvironment : public EditorEnvironment {
public:
    explicit BoardStoreEditorEnvironment(BoardStore& store) : m_store(store) {}

    std::optional<QString> registeredFolder(const QString& path) const override;
    void markSelfWrite(const QString& filePath, const FileStamp& stamp) override;
    void showToast(const QString& message, ToastMessage::ToastType type) override;
    std::shared_ptr<DatabaseManager> database() const override;
    void rememberKeptCopy(const QString& path) override;
    void forgetKeptCopy(const QString& path) override;
    // Kept in the Defaults, so a copy found at the next start is known too.
    std::optional<KeptCopy> keptCopy(const QString& path) const override;
    QHash<QString, KeptCopy> keptCopyRecord() const override;
    void recordKeptCopy(const QString& path, const std::optional<KeptCopy>& copy) override;

    // The mark on the store's folder watcher, when it is the vault's one.
    static void markSelfWrite(FolderIndexing* indexing, const QString& filePath, const FileStamp& stamp);

private:
    BoardStore& m_store;
};

} // namespace vantle
