// The six tools on the markdown files of the registered folders. Work that
// changes a folder's index rows runs on that folder's one indexing queue, the
// queue every scan of the folder uses, so a tool never races a scan.

#include "MCPToolHandler.h"

#include "ToolArguments.h"
#include "ToolError.h"
#include "ToolFiles.h"

#include "model/DatabaseManager.h"
#include "model/FileEntryRecord.h"
#include "model/TagName.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "vault/FileActions.h"
#include "vault/FileWatcher.h"
#include "vault/FolderIndexer.h"
#include "vault/FolderManager.h"
#include "vault/Frontmatter.h"
#include "vault/SerialQueue.h"
#include "vault/TextFile.h"
#include "vault/UnsavedCopy.h"
#include "vault/VaultNames.h"
#include "vault/VaultPath.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QReadWriteLock>
#include <QSet>

namespace vantle {

namespace {

const QString subfolderError = QStringLiteral("subfolder must be a simple relative path with no '..' components");

// Runs `work` on the folder's indexing queue and waits for it.
void onIndexQueue(const QString& folderPath, const std::function<void()>& work) {
    FileWatcher::indexQueue(folderPath).sync(work);
}

// The subfolder's components with empty and "." ones dropped ("a//b/" is
// a/b), so the path matches the one the index keeps. Throws the subfolder
// error for "..", a leading "/", a backslash or NUL.
QStringList subfolderComponents(const QString& subfolder) {
    if (subfolder.contains(QStringLiteral("..")) || subfolder.startsWith(u'/') || subfolder.contains(u'\\') ||
        subfolder.contains(QChar(u'\0')))
        throw ToolError::invalidArgument(subfolderError);
    QStringList components = subfolder.split(u'/', Qt::SkipEmptyParts);
    components.removeAll(QStringLiteral("."));
    return components;
}

// The deepest part of `path` that exists, resolved; empty when none does.
QString canonicalExistingAncestor(QString path) {
    while (!path.isEmpty()) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash <= 0)
            return QStringLiteral("/");
        path.truncate(slash);
    }
    return {};
}

// Makes the target directory below the root, refusing one whose resolved
// place is outside the root (a symbolic link leading out). A directory that
// cannot be made is left to the write, which then reports it.
void makeTargetDirectory(const QString& root, const QString& directory) {
    QDir().mkpath(root);
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (directory == root)
        return;
    if (!vaultpath::isAtOrBelow(canonicalExistingAncestor(directory), canonicalRoot))
        throw ToolError::invalidArgument(subfolderError);
    QDir().mkpath(directory);
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    if (!canonical.isEmpty() && !vaultpath::isAtOrBelow(canonical, canonicalRoot))
        throw ToolError::invalidArgument(subfolderError);
}

// Tag names normalised, blank ones dropped, each lower-cased form once.
QStringList distinctTagNames(const QStringList& names) {
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& name : names) {
        const std::optional<QString> normalised = normalizedTagName(name);
        if (!normalised)
            continue;
        if (!seen.contains(normalised->toLower())) {
            seen.insert(normalised->toLower());
            distinct.append(*normalised);
        }
    }
    return distinct;
}

QJsonObject fileDictionary(const FileEntry& file, const QHash<QString, QList<Tag>>& tagsByFile) {
    QJsonArray tags;
    for (const Tag& tag : tagsByFile.value(file.id))
        tags.append(tag.name);
    return {{"id", file.id},
            {"title", file.title},
            {"path", file.relativePath},
            {"folderPath", file.folderPath},
            {"tags", tags}};
}

} // namespace

std::optional<FileEntry> MCPToolHandler::findFile(const QString& id) const {
    // The one row, not the whole index.
    return db->dbQueue().read([&](db::Connection& conn) -> std::optional<FileEntry> {
        const std::optional<db::Row> row =
            conn.queryOne(QStringLiteral("SELECT * FROM file_index WHERE id = ? LIMIT 1"), {id});
        if (!row)
            return std::nullopt;
        return FileEntryRecord::fromRow(*row).toFileEntry();
    });
}

FileEntry MCPToolHandler::requiredFile(const QString& id) const {
    std::optional<FileEntry> file = findFile(id);
    if (!file)
        throw ToolError::notFound("File " + id);
    return std::move(*file);
}

void MCPToolHandler::linkFileToCard(const QString& cardId, const QString& fileId,
                                    const std::optional<QString>& detail) {
    db->linkFile(cardId, fileId, false);
    recordEvent(cardId, CardEvent::Kind::fileLinked, detail);
}

QFuture<void> MCPToolHandler::runOnIndexQueue(const QString& folderPath, QueueJob job) {
    return FileWatcher::indexQueue(folderPath).run([work = m_queueWork, job = std::move(job)] {
        QReadLocker life(&work->life);
        throwIfEnded(*work);
        job(*work->db, work->stopping);
    });
}

void MCPToolHandler::throwIfEnded(const QueueWork& work) {
    if (work.ended)
        throw Error(QStringLiteral("The server stopped before the tool finished"));
}

void MCPToolHandler::endQueueWork() {
    m_queueWork->stopping = true;
    QWriteLocker life(&m_queueWork->life);
    m_queueWork->ended = true;
}

QJsonObject MCPToolHandler::createFile(const QJsonObject& arguments) {
    const NewFile file = placeNewFile(newFileRequest(arguments));
    onIndexQueue(file.root, [&] { FolderIndexer(*db).indexFolder(file.root); });
    return newFileAnswer(*db, file);
}

QCoro::Task<QJsonObject> MCPToolHandler::createFileAsync(QJsonObject arguments, std::optional<QString> cardId) {
    // Only the arguments are checked here; the file is written, indexed and
    // looked up (and linked) on the folder's queue, so the calling thread
    // never waits for the disk or the database lock. Only the shared work
    // state is touched until the handler is known to live.
    const NewFileRequest request = newFileRequest(arguments);
    const std::shared_ptr<QueueWork> work = m_queueWork;
    const auto answer = std::make_shared<QJsonObject>();
    QFuture<void> creating =
        runOnIndexQueue(request.root, [this, request, cardId, answer](DatabaseManager& database,
                                                                      const std::atomic<bool>& stop) {
            const NewFile file = placeNewFile(request);
            FolderIndexer(database, &stop).indexFolder(file.root);
            *answer = newFileAnswer(database, file);
            // The queue's job runs only while the handler lives.
            if (cardId)
                *answer = linkCreatedFile(*cardId, *answer);
        });
    co_await creating;
    throwIfEnded(*work);
    co_return *answer;
}

MCPToolHandler::NewFileRequest MCPToolHandler::newFileRequest(const QJsonObject& arguments) const {
    const std::optional<QString> filename = toolargs::optionalString(arguments, "filename");
    if (!filename)
        throw ToolError::missingParam(QStringLiteral("filename"));
    const std::optional<QString> content = toolargs::optionalString(arguments, "content");
    if (!content)
        throw ToolError::missingParam(QStringLiteral("content"));
    if (!folderManager || folderManager->folders().isEmpty())
        throw ToolError::noVaultConfigured();
    if (!toolfiles::isSingleComponent(*filename))
        throw ToolError::invalidArgument(QStringLiteral("filename must be a plain file name with no '/', '\\' or '..'"));
    NewFileRequest request{folderManager->folders().first().path, {}, *filename, content->toUtf8()};
    if (const std::optional<QString> subfolder = toolargs::optionalString(arguments, "subfolder"))
        request.subpath = subfolderComponents(text::trimmedWhitespace(*subfolder)).join(u'/');
    return request;
}

MCPToolHandler::NewFile MCPToolHandler::placeNewFile(const NewFileRequest& request) {
    const QString directory = vaultpath::appendingPathComponent(request.root, request.subpath);
    makeTargetDirectory(request.root, directory);
    const QString chosen = toolfiles::createNewFile(directory, request.filename, request.content);
    return {request.root, directory, request.subpath, chosen};
}

QJsonObject MCPToolHandler::newFileAnswer(DatabaseManager& database, const NewFile& file) {
    const QString relativePath = file.subpath.isEmpty() ? file.chosen : file.subpath + u'/' + file.chosen;
    const std::optional<FileEntry> entry = database.fetchFile(file.root, relativePath);
    return {{"ok", true},
            {"id", entry ? entry->id : QString()},
            {"path", vaultpath::appendingPathComponent(file.directory, file.chosen)},
            {"filename", file.chosen}};
}

QString MCPToolHandler::fileToRead(const QJsonObject& arguments) const {
    std::optional<FileEntry> file;
    if (const std::optional<QString> id = toolargs::optionalString(arguments, "id")) {
        file = findFile(*id);
    } else if (const std::optional<QString> path = toolargs::optionalString(arguments, "path")) {
        for (FileEntry& candidate : db->fetchAllFiles()) {
            if (candidate.relativePath == *path) {
                file = std::move(candidate);
                break;
            }
        }
    } else {
        throw ToolError::missingParam(QStringLiteral("id or path"));
    }
    if (!file)
        throw ToolError::notFound(QStringLiteral("File not found"));
    return absolutePath(*file);
}

QJsonObject MCPToolHandler::readFileAt(const QString& path) {
    return {{"text", textfile::read(path)}};
}

QJsonObject MCPToolHandler::readFile(const QJsonObject& arguments) {
    return readFileAt(fileToRead(arguments));
}

QJsonObject MCPToolHandler::listFiles(const QJsonObject& arguments) {
    QList<FileEntry> files;
    if (const std::optional<QString> cardId = toolargs::optionalString(arguments, "card_id"))
        files = db->fetchLinkedFiles(*cardId);
    else if (const std::optional<QString> folder = toolargs::optionalString(arguments, "folder"))
        files = db->fetchFiles(*folder);
    else
        files = db->fetchAllFiles();

    // A tag named twice counts once; a tag that does not exist matches no file.
    const QStringList tagNames = distinctTagNames(toolargs::optionalStringList(arguments, "tags").value_or(QStringList()));
    if (!tagNames.isEmpty()) {
        QStringList tagIds = db->dbQueue().read([&](db::Connection& conn) {
            QStringList ids;
            for (const QString& name : tagNames) {
                const db::SqlValue id = conn.scalar(QStringLiteral("SELECT id FROM tags WHERE LOWER(name) = LOWER(?)"), {name});
                if (const auto* text = std::get_if<QString>(&id.storage()))
                    ids.append(*text);
            }
            return ids;
        });
        tagIds.removeDuplicates();
        if (tagIds.size() != tagNames.size()) {
            files.clear();
        } else {
            QSet<QString> tagged;
            for (const FileEntry& file : db->fetchFilesTaggedWithAll(tagIds))
                tagged.insert(file.id);
            files.removeIf([&](const FileEntry& file) { return !tagged.contains(file.id); });
        }
    }

    if (files.isEmpty())
        return {{"text", "No files found."}, {"files", QJsonArray()}};
    const QHash<QString, QList<Tag>> tagsByFile = db->fetchTagsByFile();
    QStringList lines;
    QJsonArray dictionaries;
    for (const FileEntry& file : files) {
        lines.append("- [" + file.id + "] " + file.title + " (" + file.relativePath + ")");
        dictionaries.append(fileDictionary(file, tagsByFile));
    }
    return {{"text", lines.join(u'\n')}, {"files", dictionaries}};
}

MCPToolHandler::TagChange MCPToolHandler::tagChange(const QJsonObject& arguments) const {
    const QString fileId = requiredString(arguments, "file_id");
    TagChange change{requiredFile(fileId), toolargs::optionalStringList(arguments, "add").value_or(QStringList()),
                     toolargs::optionalStringList(arguments, "remove").value_or(QStringList())};
    if (change.add.isEmpty() && change.remove.isEmpty())
        throw ToolError::invalidArgument(QStringLiteral("Provide at least one of 'add' or 'remove'"));
    return change;
}

QStringList MCPToolHandler::applyTagChange(DatabaseManager& db, const TagChange& change) {
    const QString path = absolutePath(change.file);
    // The index lists a copy of unsaved words without tags, so that it is
    // never taken for its note: its own tags are in its text only.
    const bool isCopy = unsavedcopy::isCopyName(QFileInfo(change.file.relativePath).fileName());
    QStringList indexed;
    if (!isCopy) {
        for (const Tag& tag : db.fetchTags(change.file.id))
            indexed.append(tag.name);
    }
    QSet<QString> removed;
    for (const QString& name : distinctTagNames(change.remove))
        removed.insert(name.toLower());
    const auto changed = [&](const QStringList& current) {
        QStringList names;
        for (const QString& name : current) {
            if (!removed.contains(name.toLower()))
                names.append(name);
        }
        return distinctTagNames(names + change.add);
    };

    // The file first: it is what a later scan reads the tags from, so a
    // failed index write is repaired by the next scan. It is written back
    // only as the version that was read: an editor's save or another
    // program's write in between is seen, and the tags go into that newer
    // text. A file that cannot be read keeps its content and its tags.
    QStringList names;
    textfile::rewrite(path, [&](const QString& text) {
        names = changed(isCopy ? titleAndTags(text, {}).tags : indexed);
        return updatingFrontmatterTags(names, text);
    });
    db.dbQueue().write([&](db::Connection& conn) {
        db.replaceFileTags(change.file.id,
                           isCopy ? QStringList() : DatabaseManager::findOrCreateTagIds(conn, names));
    });
    return names;
}

QJsonObject MCPToolHandler::tagFile(const QJsonObject& arguments) {
    const TagChange change = tagChange(arguments);
    QStringList names;
    onIndexQueue(change.file.folderPath, [&] { names = applyTagChange(*db, change); });
    return {{"ok", true}, {"tags", QJsonArray::fromStringList(names)}};
}

QCoro::Task<QJsonObject> MCPToolHandler::tagFileAsync(QJsonObject arguments) {
    const std::shared_ptr<QueueWork> work = m_queueWork;
    // The file's row is read on the database thread: a running index may
    // hold the database lock.
    QCoro::Task<TagChange> checking = onDatabaseThread<TagChange>([this, arguments] { return tagChange(arguments); });
    const TagChange change = co_await checking;
    throwIfEnded(*work);
    const auto names = std::make_shared<QStringList>();
    QFuture<void> tagging = runOnIndexQueue(
        change.file.folderPath,
        [change, names](DatabaseManager& database, const std::atomic<bool>&) { *names = applyTagChange(database, change); });
    co_await tagging;
    throwIfEnded(*work);
    co_return QJsonObject{{"ok", true}, {"tags", QJsonArray::fromStringList(*names)}};
}

QJsonObject MCPToolHandler::attachFile(const QJsonObject& arguments) {
    const std::optional<QString> cardId = toolargs::optionalString(arguments, "card_id");
    if (!cardId)
        throw ToolError::missingParam(QStringLiteral("card_id"));
    requiredCard(*cardId);

    if (const std::optional<QString> fileId = toolargs::optionalString(arguments, "file_id")) {
        const FileEntry file = requiredFile(*fileId);
        linkFileToCard(*cardId, file.id, vaultpath::lastPathComponent(file.relativePath));
        return {{"ok", true}};
    }

    const std::optional<QString> filename = toolargs::optionalString(arguments, "filename");
    const std::optional<QString> content = toolargs::optionalString(arguments, "content");
    if (!filename || !content)
        throw ToolError::missingParam(QStringLiteral("file_id or filename+content"));
    // Only markdown files are indexed, so only they can be linked; refuse
    // others before writing anything.
    if (toolfiles::isSingleComponent(*filename) && !vaultnames::isMarkdownFile(*filename))
        throw ToolError::invalidArgument(QStringLiteral("filename must end in .md, .markdown or .mdx to be linked"));

    return linkCreatedFile(*cardId, createFile({{"filename", *filename}, {"content", *content}}));
}

QCoro::Task<QJsonObject> MCPToolHandler::attachFileAsync(QJsonObject arguments) {
    const std::shared_ptr<QueueWork> work = m_queueWork;
    // The arguments are told apart by type as attach_file tells them: a
    // file_id that is no string is as good as none.
    const std::optional<QString> cardId = toolargs::optionalString(arguments, "card_id");
    if (!cardId)
        throw ToolError::missingParam(QStringLiteral("card_id"));
    // With a file id nothing is indexed: the plain tool, on the database
    // thread.
    if (toolargs::optionalString(arguments, "file_id")) {
        QCoro::Task<QJsonObject> linking =
            onDatabaseThread<QJsonObject>([this, arguments] { return attachFile(arguments); });
        co_return co_await linking;
    }
    QCoro::Task<bool> checking = onDatabaseThread<bool>([this, cardId] {
        requiredCard(*cardId);
        return true;
    });
    co_await checking;
    throwIfEnded(*work);
    const std::optional<QString> filename = toolargs::optionalString(arguments, "filename");
    const std::optional<QString> content = toolargs::optionalString(arguments, "content");
    if (!filename || !content)
        throw ToolError::missingParam(QStringLiteral("file_id or filename+content"));
    if (toolfiles::isSingleComponent(*filename) && !vaultnames::isMarkdownFile(*filename))
        throw ToolError::invalidArgument(QStringLiteral("filename must end in .md, .markdown or .mdx to be linked"));
    // Read on this thread, where the folder registry lives.
    QCoro::Task<QJsonObject> creating = createFileAsync({{"filename", *filename}, {"content", *content}}, *cardId);
    co_return co_await creating;
}

QJsonObject MCPToolHandler::linkCreatedFile(const QString& cardId, const QJsonObject& created) {
    const QString id = created.value("id").toString();
    if (id.isEmpty())
        throw ToolError::notFound("File " + created.value("filename").toString() + " is not in the index");
    linkFileToCard(cardId, id, created.value("filename").toString());
    return {{"ok", true}, {"id", id}};
}

namespace {
void removeFileAndRow(DatabaseManager& db, const FileEntry& file) {
    // Gone from disk already is fine: the row goes all the same.
    QFile::remove(absolutePath(file));
    db.deleteFileEntry(file.id);
}
} // namespace

QJsonObject MCPToolHandler::deleteFile(const QJsonObject& arguments) {
    const FileEntry file = requiredFile(requiredString(arguments, "id"));
    onIndexQueue(file.folderPath, [&] { removeFileAndRow(*db, file); });
    return {{"ok", true}};
}

QCoro::Task<QJsonObject> MCPToolHandler::deleteFileAsync(QJsonObject arguments) {
    const std::shared_ptr<QueueWork> work = m_queueWork;
    QCoro::Task<FileEntry> finding =
        onDatabaseThread<FileEntry>([this, arguments] { return requiredFile(requiredString(arguments, "id")); });
    const FileEntry file = co_await finding;
    throwIfEnded(*work);
    QFuture<void> deleting = runOnIndexQueue(
        file.folderPath, [file](DatabaseManager& database, const std::atomic<bool>&) { removeFileAndRow(database, file); });
    co_await deleting;
    throwIfEnded(*work);
    co_return QJsonObject{{"ok", true}};
}

} // namespace vantle
