// The file tools on a temporary vault folder and a real board database.

#include "McpTestClient.h"
#include "ToolFixture.h"

#include "vault/FileWatcher.h"
#include "vault/FolderIndexer.h"
#include "vault/SerialQueue.h"

#include "support/TaskProbe.h"
#include "support/TestUtil.h"

#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace vantle;
using namespace vantle::test;

namespace {

// The fixture sets up two sibling folders, one registered as the vault and one that stays
// unregistered, so a test can tell a write in the right place from one that escaped. Tools are
// driven three ways: call and callError for a direct answer, serverError over a real connection,
// and handler.callToolAsync with a probe where timing matters.
class FileToolsTest : public ToolFixture {
protected:
    FileToolsTest() : vault(AppPaths::documentsDir() + "/vault"), outside(AppPaths::documentsDir() + "/outside") {
        QDir().mkpath(vault);
        QDir().mkpath(outside);
        // Only the vault is registered, so it is where create_file and attach_file put new files.
        // Tests that need a second indexed folder scan it directly with index and leave it
        // unregistered.
        folders.registerFolder(vault);
    }

    // Every entry under the documents folder (vault and outside), sorted.
    static QStringList tree() {
        QStringList entries;
        // Hidden and System make leftover dot files and dangling links show up too. Without the
        // FollowSymlinks flag a linked directory is listed as one entry and not entered, so the
        // contents of outside are not listed a second time through a link in the vault.
        QDirIterator it(AppPaths::documentsDir(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next();
        // The iterator promises no order, and two snapshots are compared as whole lists.
        entries.sort();
        return entries;
    }
    // Scans on a FolderIndexer of its own and not through FileWatcher's folder queue. A file
    // written straight to disk by a test needs this call before fileId can find it.
    void index(const QString& folder) { FolderIndexer(db).indexFolder(folder); }
    // An empty folder argument means the vault. The lookup needs the full path relative to that
    // folder, such as "sub/same.md", not the bare file name.
    QString fileId(const QString& relativePath, const QString& folder = {}) {
        const std::optional<FileEntry> entry = db.fetchFile(folder.isEmpty() ? vault : folder, relativePath);
        EXPECT_TRUE(entry.has_value()) << relativePath.toStdString();
        // EXPECT_TRUE does not stop the function, so a missing row must not be dereferenced here.
        // The failure is recorded and the caller goes on with an empty id.
        return entry ? entry->id : QString();
    }

    // The error an agent reads for the call through the local server, over
    // a real connection (the tools' asynchronous path); "<no error>" when
    // it succeeds.
    QString serverError(const QString& name, const QJsonObject& arguments) {
        // The server is started at the first call and kept for the rest of the test. It has its
        // own MCPToolHandler but shares db and folders with the direct calls, so a folder
        // unregistered by a test is gone for both.
        if (!server) {
            server = std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), 0, kToken);
            server->start();
        }
        // The server was given port 0, which lets the system pick a free one, so the real port has
        // to be asked for after start.
        const quint16 port = server->actualPort();
        const RawResponse response = exchange(port, rpcRequest(port, toolCallBody(1, name, arguments)), 20000);
        // Missing JSON members turn into empty objects, arrays and strings on the way down. A
        // broken or absent response therefore ends as an empty text, which the next check reports
        // together with the raw bytes.
        const QJsonObject result = response.json().value("result").toObject();
        const QString text = result.value("content").toArray().at(0).toObject().value("text").toString();
        if (!result.value("isError").toBool())
            return text.isEmpty() ? "<no answer: " + QString::fromUtf8(response.raw) + '>' : "<no error>";
        // "Error: " is 7 characters long, so "Error: Not found: Card nope" becomes "Not found:
        // Card nope", the same form callError gives. The texts in angle brackets match none of the
        // expected errors, so a wrong outcome fails the comparison and shows what came back.
        return text.startsWith("Error: ") ? text.sliced(7) : "<not an error text: " + text + '>';
    }

    QString vault;
    QString outside;
    // Null until serverError first needs it. As a member of the derived class it is destroyed
    // before the base fixture's db and folders, to which its handler holds pointers.
    std::unique_ptr<LocalMCPServer> server;
};

// A taken name gets a counter before its extension, starting at 2: notes.md, notes-2.md,
// notes-3.md. Whatever occupies the name counts, be it a file, a directory or a link.
TEST_F(FileToolsTest, CreateFileTakesTheNextFreeName) {
    const QJsonObject first = call("create_file", {{"filename", "notes.md"}, {"content", "# Notes\n"}});
    EXPECT_EQ(first.value("ok"), QJsonValue(true));
    EXPECT_EQ(first.value("filename").toString(), "notes.md");
    EXPECT_EQ(first.value("path").toString(), vault + "/notes.md");
    // The lookup comes right after the call with no scan by the test, so the tool must have
    // indexed the new file before it answered.
    EXPECT_EQ(first.value("id").toString(), fileId("notes.md"));

    const QJsonObject second = call("create_file", {{"filename", "notes.md"}, {"content", "second"}});
    EXPECT_EQ(second.value("filename").toString(), "notes-2.md");
    EXPECT_EQ(second.value("path").toString(), vault + "/notes-2.md");
    EXPECT_EQ(second.value("id").toString(), fileId("notes-2.md"));
    EXPECT_EQ(call("create_file", {{"filename", "notes.md"}, {"content", ""}}).value("filename").toString(),
              "notes-3.md");
    // The first file is never replaced.
    EXPECT_EQ(read(vault + "/notes.md"), "# Notes\n");
    EXPECT_EQ(read(vault + "/notes-2.md"), "second");
    // The indexed title comes from the "# Notes" heading, not from the file name.
    EXPECT_EQ(db.fetchFile(vault, "notes.md")->title, "Notes");

    // No extension; a directory and a dangling link also take the name.
    write(vault + "/README", "r");
    QDir().mkpath(vault + "/plan.md");
    // The link's target does not exist. A check that follows links would call link.md free, and a
    // write through it would create target.md outside the vault, which is what the exists check
    // further down rules out.
    ASSERT_TRUE(QFile::link(outside + "/target.md", vault + "/link.md"));
    EXPECT_EQ(call("create_file", {{"filename", "README"}, {"content", "x"}}).value("filename").toString(), "README-2");
    EXPECT_EQ(call("create_file", {{"filename", "plan.md"}, {"content", "x"}}).value("filename").toString(),
              "plan-2.md");
    EXPECT_EQ(call("create_file", {{"filename", "link.md"}, {"content", "x"}}).value("filename").toString(),
              "link-2.md");
    EXPECT_FALSE(QFile::exists(outside + "/target.md"));
    EXPECT_EQ(read(vault + "/README"), "r");

    // A file the index does not hold (not markdown) has no id.
    EXPECT_EQ(call("create_file", {{"filename", "data.txt"}, {"content", "x"}}).value("id").toString(), "");
    // No temporary file is left behind.
    EXPECT_TRUE(QDir(vault).entryList({".*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(FileToolsTest, CreateFileInSubfolders) {
    // Neither a nor a/b exists yet, so the tool has to create the whole chain of folders.
    const QJsonObject nested = call("create_file", {{"filename", "n.md"}, {"content", "x"}, {"subfolder", "a/b"}});
    EXPECT_TRUE(QFileInfo(vault + "/a/b").isDir());
    EXPECT_EQ(nested.value("path").toString(), vault + "/a/b/n.md");
    EXPECT_EQ(nested.value("id").toString(), fileId("a/b/n.md"));

    struct Case {
        const char* subfolder;
        const char* relativePath;
    };
    // Each subfolder is trimmed and cleaned before use: blanks alone mean the vault itself,
    // "a//b/" becomes a/b and "./c" becomes c. The four cases end in four different folders, so
    // blank.md is free each time and no "-2" suffix appears.
    const Case cases[] = {
        {"   ", "blank.md"},
        {"\t notes \t", "notes/blank.md"},
        {"a//b/", "a/b/blank.md"},
        {"./c", "c/blank.md"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subfolder);
        const QJsonObject result = call("create_file", {{"filename", "blank.md"}, {"content", "x"}, {"subfolder", c.subfolder}});
        EXPECT_EQ(result.value("path").toString(), vault + "/" + c.relativePath);
        // The row must hold the cleaned path as well. A row stored as "a//b/blank.md" would not be
        // found here.
        EXPECT_EQ(result.value("id").toString(), fileId(c.relativePath));
    }
    // A subfolder that is not a string counts as absent.
    EXPECT_EQ(call("create_file", {{"filename", "root.md"}, {"content", "x"}, {"subfolder", 3}}).value("path").toString(),
              vault + "/root.md");
}

TEST_F(FileToolsTest, CreateFileFailureNamesTheFileAndLeavesNothing) {
    // Longer than a file name may be: the content is written, the name is refused.
    const QString name = QString(300, u'n') + ".md";
    EXPECT_EQ(callError("create_file", {{"filename", name}, {"content", "x"}}),
              "Couldn't write " + vault + "/" + name + ": File name too long");
    // Hidden belongs in the filter because the tools' temporary files start with a dot. The one
    // holding the content must be gone after the refused rename.
    EXPECT_TRUE(QDir(vault).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(FileToolsTest, PathEscapesAreRefusedWithNothingWritten) {
    // The link gives a subfolder that is relative and has no "..", yet leads out of the vault.
    // Checking the text of the path is not enough to refuse it; the path has to be resolved.
    ASSERT_TRUE(QFile::link(outside, vault + "/out"));
    write(vault + "/keep.md", "keep");
    // Indexing before the snapshot means the scan at the end changes the counts only if a call
    // left something new behind.
    index(vault);
    const Card card = addCard("card", "This Week");
    const QStringList before = tree();
    const auto counts = tableCounts();

    const QString subfolderError = "Invalid argument: subfolder must be a simple relative path with no '..' components";
    const QString filenameError = "Invalid argument: filename must be a plain file name with no '/', '\\' or '..'";
    struct Case {
        QString filename;
        QString subfolder;
        QString error;
    };
    // ".." is refused anywhere in a name, even where it would do no harm as in "x..md" or "a..b".
    // "out/deeper" does not exist, so the check must also work on a path whose last part is still
    // to be made. An empty filename is an invalid argument here, not a missing one.
    const Case cases[] = {
        {"x.md", "../x", subfolderError},
        {"x.md", "/tmp", subfolderError},
        {"x.md", "a..b", subfolderError},
        {"x.md", "a\\b", subfolderError},
        {"x.md", "out", subfolderError},
        {"x.md", "out/deeper", subfolderError},
        {"../x.md", "", filenameError},
        {"a/x.md", "", filenameError},
        {"..", "", filenameError},
        {".", "", filenameError},
        {"", "", filenameError},
        {"a\\x.md", "", filenameError},
        {QString("x") + QChar(u'\0') + ".md", "", filenameError},
        {"x..md", "", filenameError},
    };
    for (const Case& c : cases) {
        QJsonObject arguments{{"filename", c.filename}, {"content", "escaped"}};
        if (!c.subfolder.isEmpty())
            arguments.insert("subfolder", c.subfolder);
        EXPECT_EQ(callError("create_file", arguments), c.error) << c.filename.toStdString() << " in " << c.subfolder.toStdString();
        // attach_file takes its filename through the same rule, so the filename cases are repeated
        // with it. The subfolder cases are left out because no subfolder is passed to it here.
        if (c.subfolder.isEmpty()) {
            const QJsonObject attach{{"card_id", card.id}, {"filename", c.filename}, {"content", "x"}};
            EXPECT_EQ(callError("attach_file", attach), c.error) << c.filename.toStdString();
        }
    }
    // This scan brings in markdown files a call might have written without indexing them, so the
    // row counts would show them as well as the tree does.
    index(vault);
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(tableCounts(), counts);
}

TEST_F(FileToolsTest, CreateFileArgumentErrors) {
    // A filename of the wrong type is reported as missing, not as invalid. Direct and server calls
    // must give the same words, which is why both run through one check.
    for (const QString& error : {callError("create_file", {{"filename", 12}, {"content", "x"}}),
                                 serverError("create_file", {{"filename", 12}, {"content", "x"}})})
        EXPECT_EQ(error, "Missing required parameter: filename");
    for (const QString& error :
         {callError("create_file", {{"filename", "a.md"}}), serverError("create_file", {{"filename", "a.md"}})})
        EXPECT_EQ(error, "Missing required parameter: content");
    folders.unregisterFolder(vault);
    // Without a folder the missing arguments are told first, then the
    // missing vault, whatever the name or subfolder.
    const QString noVault =
        QStringLiteral("No file vault configured. Open vantle and add a folder in Files \u2192 Add Folder.");
    // The order of checks is visible here: "../a.md" without content reports the missing content,
    // and with content it reports the missing vault. The name itself is not judged until a folder
    // is known.
    const std::pair<QJsonObject, QString> cases[] = {
        {{{"content", "x"}}, "Missing required parameter: filename"},
        {{{"filename", "../a.md"}}, "Missing required parameter: content"},
        {{{"filename", "a.md"}, {"content", "x"}}, noVault},
        {{{"filename", "../a.md"}, {"content", "x"}}, noVault},
        {{{"filename", ""}, {"content", "x"}}, noVault},
        {{{"filename", "a.md"}, {"content", "x"}, {"subfolder", "../up"}}, noVault},
    };
    for (const auto& [arguments, error] : cases) {
        SCOPED_TRACE(compact(arguments).toStdString());
        EXPECT_EQ(callError("create_file", arguments), error);
        EXPECT_EQ(serverError("create_file", arguments), error);
    }
    EXPECT_TRUE(QDir(vault).isEmpty());
}

TEST_F(FileToolsTest, ReadFileByIdOrPath) {
    // Both folders hold sub/same.md, so the relative path alone is ambiguous and only an id picks
    // one. This folder is indexed but not registered, and its files can still be read.
    const QString second = AppPaths::documentsDir() + "/second";
    write(vault + "/sub/same.md", "first folder");
    write(second + "/sub/same.md", "second folder");
    // The byte 0xE9 is "é" in Latin-1. In UTF-8 it opens a sequence of three bytes, and with
    // nothing after it the file is not valid text.
    write(vault + "/latin1.md", "caf\xe9");
    index(vault);
    index(second);
    const QString firstId = fileId("sub/same.md");
    const QString secondId = fileId("sub/same.md", second);

    EXPECT_EQ(call("read_file", {{"id", secondId}}), QJsonObject({{"text", "second folder"}}));
    // The id wins over the path; a path takes the first row of any folder.
    EXPECT_EQ(call("read_file", {{"id", secondId}, {"path", "sub/same.md"}}).value("text").toString(), "second folder");
    // Which of the two rows comes first is not fixed by the test, so the expected text is worked
    // out from the order fetchAllFiles returns.
    QString firstInDatabase;
    for (const FileEntry& file : db.fetchAllFiles()) {
        if (file.relativePath == "sub/same.md") {
            firstInDatabase = file.id == firstId ? "first folder" : "second folder";
            break;
        }
    }
    EXPECT_EQ(call("read_file", {{"path", "sub/same.md"}}).value("text").toString(), firstInDatabase);

    // An unknown id is an error even next to a path that would match; the path is not a fallback.
    // An id that is not a string, as in the call with 3, counts as absent instead.
    EXPECT_EQ(callError("read_file", {{"id", "nope"}, {"path", "sub/same.md"}}), "Not found: File not found");
    EXPECT_EQ(callError("read_file", {{"path", "same.md"}}), "Not found: File not found");
    EXPECT_EQ(callError("read_file", {{"id", 3}}), "Missing required parameter: id or path");
    EXPECT_TRUE(callError("read_file", {{"path", "latin1.md"}}).contains("not UTF-8")) << callError("read_file", {{"path", "latin1.md"}}).toStdString();
    // Only the file goes, the row stays. The tool gets as far as opening the file and must name
    // the full path it could not read.
    QFile::remove(second + "/sub/same.md");
    EXPECT_TRUE(callError("read_file", {{"id", secondId}}).startsWith("Couldn't read " + second + "/sub/same.md"));
}

TEST_F(FileToolsTest, ListFilesFiltersByCardFolderAndTags) {
    const QString second = AppPaths::documentsDir() + "/second";
    write(vault + "/plan.md", "---\ntags: [Work, urgent]\n---\n# Plan\n");
    write(vault + "/notes/log.md", "---\ntags:\n  - work\n---\n# Log\n");
    write(second + "/other.md", "# Other\n");
    // The tag exists with this spelling before the scan, so the "Work" expected below does not
    // depend on whether plan.md or notes/log.md, which spells it "work", is indexed first.
    db.findOrCreateTagIds({"Work"});
    index(vault);
    index(second);
    const QString plan = fileId("plan.md");
    const QString log = fileId("notes/log.md");
    const Card card = addCard("card", "This Week");
    db.linkFile(card.id, plan, false);

    // card_id wins over folder: the answer is the linked plan.md from the vault although the
    // folder argument names the other one.
    const QJsonObject byCard = call("list_files", {{"card_id", card.id}, {"folder", second}});
    EXPECT_EQ(byCard.value("text").toString(), "- [" + plan + "] Plan (plan.md)");
    const QJsonObject planDictionary{{"id", plan},
                                     {"title", "Plan"},
                                     {"path", "plan.md"},
                                     {"folderPath", vault},
                                     {"tags", QJsonArray{"Work", "urgent"}}};
    EXPECT_EQ(byCard.value("files").toArray(), QJsonArray{planDictionary}) << compact(byCard).toStdString();
    EXPECT_EQ(call("list_files", {{"folder", second}}).value("text").toString(),
              "- [" + fileId("other.md", second) + "] Other (other.md)");
    EXPECT_EQ(call("list_files").value("files").toArray().size(), 3);
    // An unknown card gives an empty list, not an error. The parentheses around the QJsonObject
    // are needed because the macro would split its braces at the commas.
    EXPECT_EQ(call("list_files", {{"card_id", "no card"}}), (QJsonObject{{"text", "No files found."}, {"files", QJsonArray()}}));

    struct Case {
        QJsonArray tags;
        QStringList ids;
    };
    // Several tags narrow the result: "work" alone finds plan and log, "work" with "Urgent" only
    // plan, and one unknown name empties the list. Case and outer blanks do not matter.
    const Case cases[] = {
        {{"WORK"}, {plan, log}},
        {{"work", "Urgent"}, {plan}},
        {{"work", " work "}, {plan, log}}, // a tag named twice counts once
        {{"work", "missing"}, {}},
        {{"   "}, {plan, log, fileId("other.md", second)}}, // no name left: no filter
        {{}, {plan, log, fileId("other.md", second)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(compact(c.tags).toStdString());
        QStringList ids;
        for (const QJsonValue& file : call("list_files", {{"tags", c.tags}}).value("files").toArray())
            ids << file.toObject().value("id").toString();
        QStringList expected = c.ids;
        // The order of the answer is not part of this check, so both lists are sorted before they
        // are compared.
        ids.sort();
        expected.sort();
        EXPECT_EQ(ids, expected);
    }
    EXPECT_EQ(call("list_files", {{"tags", QJsonArray{"work", "missing"}}}).value("text").toString(), "No files found.");
}

TEST_F(FileToolsTest, TagFileRewritesIndexAndFrontmatter) {
    // The title stands before the tags and the tags are in bracket form. The rewrite below moves
    // the tags to the front as a block list, while the title line and the body have to come
    // through unchanged.
    write(vault + "/a.md", "---\ntitle: A\ntags: [x, Keep]\n---\n\n# A\nbody\n");
    index(vault);
    const QString id = fileId("a.md");
    EXPECT_EQ(fileTagNames(id), (QStringList{"x", "Keep"}));

    // Adding a name that differs only in case changes nothing.
    EXPECT_EQ(call("tag_file", {{"file_id", id}, {"add", QJsonArray{"X"}}}),
              (QJsonObject{{"ok", true}, {"tags", QJsonArray{"x", "Keep"}}}));
    EXPECT_EQ(fileTagNames(id), (QStringList{"x", "Keep"}));

    // From x and Keep, removing "X" takes x whatever its case. "New  Idea" is stored with a single
    // space, "new idea" is then a repeat and is dropped, and z is added, which leaves Keep, New
    // Idea, z.
    EXPECT_EQ(call("tag_file", {{"file_id", id}, {"remove", QJsonArray{"X"}}, {"add", QJsonArray{"New  Idea", "new idea", "z"}}}),
              (QJsonObject{{"ok", true}, {"tags", QJsonArray{"Keep", "New Idea", "z"}}}));
    EXPECT_EQ(fileTagNames(id), (QStringList{"Keep", "New Idea", "z"}));
    // The file gets the names in lower case while the database keeps their spelling. The next scan
    // must therefore match "keep" to the existing Keep, or it would change the displayed name.
    EXPECT_EQ(read(vault + "/a.md"), "---\ntags:\n  - keep\n  - new idea\n  - z\ntitle: A\n---\n\n# A\nbody\n");

    // A later scan reads the same tags back.
    index(vault);
    EXPECT_EQ(fileTagNames(id), (QStringList{"Keep", "New Idea", "z"}));

    call("tag_file", {{"file_id", id}, {"remove", QJsonArray{"keep", "NEW IDEA", "z"}}});
    EXPECT_TRUE(fileTagNames(id).isEmpty());
    // With the last tag gone the whole tags key disappears, not just its entries.
    EXPECT_EQ(read(vault + "/a.md"), "---\ntitle: A\n---\n\n# A\nbody\n");
}

TEST_F(FileToolsTest, TagFileErrorsChangeNothing) {
    write(vault + "/a.md", "---\ntags: [x]\n---\nbody\n");
    // The bytes 0xFF and 0xFE never occur in UTF-8, so the file cannot be decoded and written back
    // without damage.
    write(vault + "/bad.md", "---\ntags: [x]\n---\n\xff\xfe bytes");
    write(vault + "/gone.md", "---\ntags: [x]\n---\n");
    index(vault);
    // Removed after the scan, so its row is still there and the failure comes from reading the
    // file, not from the lookup.
    QFile::remove(vault + "/gone.md");
    const auto counts = tableCounts();
    const auto tagsBefore = db.fetchTagsByFile();

    struct Case {
        QJsonObject arguments;
        QString error; // a prefix
    };
    // "add" given as a plain string counts as absent, just like an empty array, so that call has
    // nothing to do and is refused.
    const Case cases[] = {
        {{{"add", QJsonArray{"y"}}}, "Missing required parameter: file_id"},
        {{{"file_id", "nope"}, {"add", QJsonArray{"y"}}}, "Not found: File nope"},
        {{{"file_id", fileId("a.md")}}, "Invalid argument: Provide at least one of 'add' or 'remove'"},
        {{{"file_id", fileId("a.md")}, {"add", QJsonArray()}, {"remove", QJsonArray()}},
         "Invalid argument: Provide at least one of 'add' or 'remove'"},
        {{{"file_id", fileId("a.md")}, {"add", "y"}}, "Invalid argument: Provide at least one of 'add' or 'remove'"},
        {{{"file_id", fileId("bad.md")}, {"add", QJsonArray{"y"}}}, "Couldn't read " + vault + "/bad.md"},
        {{{"file_id", fileId("gone.md")}, {"remove", QJsonArray{"x"}}}, "Couldn't read " + vault + "/gone.md"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(compact(c.arguments).toStdString());
        for (const QString& error : {callError("tag_file", c.arguments), serverError("tag_file", c.arguments)})
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    }
    // Each case ran twice, directly and through the server, so these checks cover both ways. On
    // disk, bad.md must keep its exact bytes, and gone.md must not come back as a file holding
    // only frontmatter.
    EXPECT_EQ(tableCounts(), counts);
    EXPECT_EQ(db.fetchTagsByFile(), tagsBefore);
    EXPECT_EQ(read(vault + "/bad.md"), "---\ntags: [x]\n---\n\xff\xfe bytes");
    EXPECT_FALSE(QFile::exists(vault + "/gone.md"));
}

TEST_F(FileToolsTest, AttachFileLinksOrCreates) {
    write(vault + "/sub/existing.md", "# Existing\n");
    write(vault + "/new.md", "taken");
    index(vault);
    const QString existing = fileId("sub/existing.md");
    const Card card = addCard("card", "This Week");
    // Counts the top level of the vault only, which is where a wrongly created new-2.md would
    // appear.
    const int filesBefore = QDir(vault).entryList(QDir::Files).size();

    // file_id wins over filename and content.
    EXPECT_EQ(call("attach_file", {{"card_id", card.id}, {"file_id", existing}, {"filename", "new.md"}, {"content", "x"}}),
              (QJsonObject{{"ok", true}}));
    EXPECT_EQ(QDir(vault).entryList(QDir::Files).size(), filesBefore);
    // Linking again keeps one link.
    call("attach_file", {{"card_id", card.id}, {"file_id", existing}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_files WHERE cardId = ?", {card.id}), 1);

    // The name goes through the same search for a free one as in create_file: new.md is taken, so
    // new-2.md is written, indexed and linked.
    const QJsonObject created = call("attach_file", {{"card_id", card.id}, {"filename", "new.md"}, {"content", "fresh"}});
    // QJsonObject returns its keys sorted, so this also states that there are no others.
    EXPECT_EQ(created.keys(), (QStringList{"id", "ok"}));
    EXPECT_EQ(created.value("id").toString(), fileId("new-2.md"));
    EXPECT_EQ(read(vault + "/new-2.md"), "fresh");
    EXPECT_EQ(read(vault + "/new.md"), "taken");

    QStringList linked;
    for (const FileEntry& file : db.fetchLinkedFiles(card.id))
        linked << file.relativePath;
    linked.sort();
    EXPECT_EQ(linked, (QStringList{"new-2.md", "sub/existing.md"}));
    QStringList details;
    // Every attach call records an event, even the one that repeated an existing link. That gives
    // existing.md twice in the events against a single row in card_files. The detail is the bare
    // file name, without its subfolder.
    for (const CardEvent& event : db.fetchEvents(card.id)) {
        EXPECT_EQ(event.kind, CardEvent::Kind::fileLinked);
        EXPECT_EQ(event.actor, CardEvent::Actor::claude);
        details << event.detail.value_or("-");
    }
    details.sort();
    EXPECT_EQ(details, (QStringList{"existing.md", "existing.md", "new-2.md"}));
    // Linking files leaves nothing in sync_queue.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_queue"), 0);
}

TEST_F(FileToolsTest, AttachFileErrors) {
    write(vault + "/a.md", "# A\n");
    index(vault);
    const Card card = addCard("card", "This Week");
    const QStringList before = tree();
    const auto counts = tableCounts();

    struct Case {
        QJsonObject arguments;
        const char* error;
    };
    // The card is checked before the file arguments: an unknown card with a content of the wrong
    // type reports the card. The .txt name is refused although create_file accepts such files,
    // because without a row in the index there is no id to link.
    const Case cases[] = {
        {{{"file_id", fileId("a.md")}}, "Missing required parameter: card_id"},
        {{{"card_id", 5}, {"file_id", fileId("a.md")}}, "Missing required parameter: card_id"},
        {{{"card_id", "nope"}, {"file_id", fileId("a.md")}}, "Not found: Card nope"},
        {{{"card_id", card.id}, {"file_id", "nope"}}, "Not found: File nope"},
        {{{"card_id", card.id}}, "Missing required parameter: file_id or filename+content"},
        {{{"card_id", card.id}, {"filename", "b.md"}}, "Missing required parameter: file_id or filename+content"},
        {{{"card_id", card.id}, {"content", "x"}}, "Missing required parameter: file_id or filename+content"},
        // Arguments of another type count as absent.
        {{{"card_id", 5}, {"filename", "b.md"}, {"content", "x"}}, "Missing required parameter: card_id"},
        {{{"card_id", card.id}, {"filename", "b.md"}, {"content", 7}},
         "Missing required parameter: file_id or filename+content"},
        {{{"card_id", card.id}, {"file_id", QJsonValue::Null}, {"filename", QJsonArray{"b.md"}}, {"content", "x"}},
         "Missing required parameter: file_id or filename+content"},
        {{{"card_id", "nope"}, {"filename", "b.md"}, {"content", 7}}, "Not found: Card nope"},
        // What would not be indexed could not be linked: nothing is written.
        {{{"card_id", card.id}, {"filename", "b.txt"}, {"content", "x"}},
         "Invalid argument: filename must end in .md, .markdown or .mdx to be linked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(compact(c.arguments).toStdString());
        EXPECT_EQ(callError("attach_file", c.arguments), c.error);
        EXPECT_EQ(serverError("attach_file", c.arguments), c.error);
    }
    // A refused call must leave no file behind, so the checks have to come before the write, not
    // after it.
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(tableCounts(), counts);
}

// A file_id that is no string is as good as none: attach_file creates the
// file, and does it on the folder's queue, not on the database thread: a
// board tool called while the folder is busy is answered meanwhile.
TEST_F(FileToolsTest, AttachFileWithAFileIdThatIsNoStringCreatesOffTheDatabaseThread) {
    const Card card = addCard("card", "This Week");
    const QJsonValue notStrings[] = {QJsonValue::Null, 12};
    int made = 0;
    for (const QJsonValue& notString : notStrings) {
        SCOPED_TRACE(compact(notString).toStdString());
        const QString name = QStringLiteral("made-%1.md").arg(++made);
        QSemaphore release;
        // The job keeps the folder's queue busy until it is released. The time limit lets the
        // queue go on by itself should the test thread get stuck and never reach the release.
        FileWatcher::indexQueue(vault).async([&] { release.tryAcquire(1, 10000); });
        const auto attaching = test::probe(handler.callToolAsync(
            "attach_file", {{"card_id", card.id}, {"file_id", notString}, {"filename", name}, {"content", "# M\n"}}));
        // Called second on purpose: if attach_file were waiting for the folder on the database
        // thread, this call would be stuck behind it.
        const auto listing = test::probe(handler.callToolAsync("list_columns", {}));
        const bool boardToolAnswered = waitUntil([&] { return listing->done; }, 2000);
        // Both results are stored before the release and checked after it, so the queue is let go
        // whatever they turn out to be.
        const bool attachWaited = !attaching->done;
        release.release();
        EXPECT_TRUE(boardToolAnswered) << "the database thread waited for the folder";
        EXPECT_TRUE(attachWaited);
        ASSERT_TRUE(waitUntil([&] { return attaching->done; }, 20000));
        ASSERT_FALSE(attaching->error) << attaching->errorText().toStdString();
        EXPECT_EQ(attaching->value->value("id").toString(), fileId(name));
        EXPECT_EQ(read(vault + "/" + name), "# M\n");
    }
    // One link for each of the two rounds, null and 12.
    EXPECT_EQ(db.fetchLinkedFilesByCard().value(card.id).size(), 2);
}

TEST_F(FileToolsTest, DeleteFileRemovesFileRowTagsAndLinks) {
    write(vault + "/a.md", "---\ntags: [x]\n---\n");
    write(vault + "/b.md", "# B\n");
    write(vault + "/gone.md", "# Gone\n");
    index(vault);
    const Card card = addCard("card", "This Week");
    // a.md is the only file with a tag and the only one with a link, so both tables must be
    // completely empty once it is deleted.
    db.linkFile(card.id, fileId("a.md"), false);

    EXPECT_EQ(call("delete_file", {{"id", fileId("a.md")}}), (QJsonObject{{"ok", true}}));
    EXPECT_FALSE(QFile::exists(vault + "/a.md"));
    EXPECT_TRUE(QFile::exists(vault + "/b.md"));
    EXPECT_FALSE(db.fetchFile(vault, "a.md").has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_files"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_tags"), 0);
    // Not into the Trash.
    EXPECT_FALSE(QFileInfo::exists(AppPaths::dataDir() + "/../Trash/files/a.md"));

    // Already gone from disk: the row goes all the same.
    const QString gone = fileId("gone.md");
    // With the file already missing, a failed removal from disk must not keep the row alive. Of
    // three files only b.md is left afterwards.
    QFile::remove(vault + "/gone.md");
    EXPECT_EQ(call("delete_file", {{"id", gone}}), (QJsonObject{{"ok", true}}));
    EXPECT_EQ(db.fetchAllFiles().size(), 1);

    EXPECT_EQ(callError("delete_file", {{"id", gone}}), "Not found: File " + gone);
    EXPECT_EQ(callError("delete_file", {}), "Missing required parameter: id");
}

TEST_F(FileToolsTest, SqlInTextArgumentsTouchesOnlyTheIntendedRows) {
    write(vault + "/keep.md", "---\ntags: [keep]\n---\n# Keep\n");
    index(vault);
    const Card card = addCard("card", "This Week");
    // The texts hold quotes, SQL comments and the LIKE wildcards % and _. None contains a slash, a
    // backslash or "..", so each one passes as a file name and reaches the queries.
    const QStringList hostile = {"x'; DROP TABLE file_index; --", "\" OR 1=1 --", "100%", "a_b", "'); DELETE FROM tags; --"};
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.toStdString());
        const QJsonObject created = call("attach_file", {{"card_id", card.id}, {"filename", text + ".md"}, {"content", text}});
        const QString id = created.value("id").toString();
        EXPECT_EQ(id, fileId(text + ".md"));
        // The read has to come before tag_file, which puts frontmatter into the file; after that
        // the text would no longer equal the content given.
        EXPECT_EQ(call("read_file", {{"path", text + ".md"}}).value("text").toString(), text);
        EXPECT_EQ(call("tag_file", {{"file_id", id}, {"add", QJsonArray{text}}}).value("tags").toArray(), QJsonArray{text});
        // Exactly one match shows that the tag is compared as plain text.
        EXPECT_EQ(call("list_files", {{"tags", QJsonArray{text}}}).value("files").toArray().size(), 1);
        EXPECT_EQ(call("list_files", {{"folder", text}}).value("text").toString(), "No files found.");
        EXPECT_EQ(call("list_files", {{"card_id", text}}).value("text").toString(), "No files found.");
        EXPECT_EQ(callError("delete_file", {{"id", text}}), "Not found: File " + text);
        EXPECT_EQ(callError("read_file", {{"id", text}}), "Not found: File not found");
    }
    // One file and one tag come from keep.md and one of each from every text, 1 + 5 = 6. The links
    // are 5, as keep.md is not attached.
    EXPECT_EQ(db.fetchAllFiles().size(), 1 + hostile.size());
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_files"), hostile.size());
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 1 + hostile.size());
    EXPECT_EQ(fileTagNames(fileId("keep.md")), QStringList{"keep"});
    // As a LIKE pattern "%" would match each tag in the table; as a name it matches none.
    EXPECT_EQ(call("list_files", {{"tags", QJsonArray{"%"}}}).value("text").toString(), "No files found.");
}

// The tools index through the same per-folder queue as the board's watcher:
// however their scans interleave, each new file gets exactly one row.
TEST_F(FileToolsTest, ToolScansAndWatcherScansNeverDuplicateRows) {
    FileWatcher watcher(db);
    watcher.indexFolderSync(vault);
    int changes = 0;
    // The callback scans the folder again on each change, so these scans compete with the ones the
    // tools start themselves.
    watcher.watchFolder(vault, [&] {
        ++changes;
        watcher.indexFolderSync(vault);
    });
    // Even rounds write to the vault itself and odd ones to sub, 10 files in each, named n.md and
    // n-2.md up to n-10.md.
    for (int i = 0; i < 20; ++i)
        call("create_file", {{"filename", "n.md"}, {"content", "# N\n"}, {"subfolder", i % 2 ? "sub" : ""}});
    // Without at least one change seen by the watcher, no scans would have met and the counts
    // below would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }, 5000));
    spin(500);
    // The two counts work together: 20 rows in all and 20 different paths mean that no file is
    // missing and none has a second row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_index"), 20);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT relativePath) FROM file_index"), 20);
}

} // namespace

// create_file and attach_file answer after the folder is indexed, while the
// calling thread keeps turning its event loop meanwhile.
TEST_F(FileToolsTest, IndexingToolsAnswerWithoutHoldingTheCaller) {
    // The notes are not indexed beforehand, so the first tool call has 300 files to take in and
    // cannot be finished the moment it returns.
    for (int i = 0; i < 300; ++i) {
        QFile note(vault + QStringLiteral("/note-%1.md").arg(i));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("# Note\n\nSome text.\n");
    }
    const Card card = addCard("card", "This Week");
    const struct {
        const char* tool;
        QJsonObject arguments;
    } cases[] = {
        {"create_file", {{"filename", "fresh.md"}, {"content", "# Fresh\n"}}},
        {"attach_file", {{"card_id", card.id}, {"filename", "linked.md"}, {"content", "# Linked\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        int turns = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
        // A timer with interval 0 fires whenever the event loop comes round, so a count above zero
        // shows that the calling thread was not blocked.
        ticker.start(0);
        const auto outcome = test::probe(handler.callToolAsync(QString::fromUtf8(c.tool), c.arguments));
        EXPECT_FALSE(outcome->done); // the index is still being written
        ASSERT_TRUE(test::waitUntil([&] { return outcome->done; }, 20000));
        ticker.stop();
        ASSERT_FALSE(outcome->error) << outcome->errorText().toStdString();
        EXPECT_GT(turns, 0);
        const QString id = outcome->value->value("id").toString();
        EXPECT_FALSE(id.isEmpty());
        EXPECT_TRUE(db.fetchFile(vault, std::string(c.tool) == "create_file" ? "fresh.md" : "linked.md"));
    }
    // Only attach_file links its file; create_file leaves the card alone.
    EXPECT_EQ(db.fetchLinkedFilesByCard().value(card.id).size(), 1);
}

// tag_file and delete_file wait for the folder's indexing queue (busy here
// with a scan) without holding the calling thread, and run in the order
// they were called: the tag is written before the file goes.
TEST_F(FileToolsTest, FileChangingToolsWaitForTheFolderQueueElsewhereInCallOrder) {
    write(vault + "/a.md", "# A\n");
    index(vault);
    const QString id = fileId("a.md");

    QSemaphore release;
    // The job holds the queue as a long scan would. It uses the local semaphore by reference, so
    // it has to be released before the test ends.
    FileWatcher::indexQueue(vault).async([&] { release.acquire(); });
    // Let go in any case, so a caller that waits cannot hang the test.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        release.release();
    });
    const auto tagging = test::probe(handler.callToolAsync("tag_file", {{"file_id", id}, {"add", QJsonArray{"x"}}}));
    // Read as soon as the call returns. Had the tool held this thread until the queue was free, it
    // would be done by now and the flag would be false.
    const bool tagWaits = !tagging->done;
    const auto deleting = test::probe(handler.callToolAsync("delete_file", {{"id", id}}));
    const bool deleteWaits = !deleting->done;
    // The join guarantees that the semaphore has been released, and it must come before the thread
    // object goes out of scope.
    releaser.join();
    ASSERT_TRUE(waitUntil([&] { return tagging->done && deleting->done; }, 20000));

    EXPECT_TRUE(tagWaits) << "tag_file held the caller";
    EXPECT_TRUE(deleteWaits) << "delete_file held the caller";
    ASSERT_FALSE(tagging->error) << tagging->errorText().toStdString();
    ASSERT_FALSE(deleting->error) << deleting->errorText().toStdString();
    // The tag in the answer proves the order: had the delete run first, tag_file would have found
    // neither row nor file.
    EXPECT_EQ(compact(tagging->value->value("tags")), R"(["x"])");
    EXPECT_FALSE(QFile::exists(vault + "/a.md"));
    EXPECT_FALSE(db.fetchFile(vault, "a.md"));
}

// While another thread holds the database lock (a first index's write, say),
// every file tool leaves the calling thread free at once and answers, as it
// would have, once the lock is let go.
TEST_F(FileToolsTest, FileToolsLeaveTheCallerFreeWhileTheDatabaseIsHeld) {
    write(vault + "/a.md", "# A\n");
    write(vault + "/b.md", "# B\n");
    write(vault + "/c.md", "# C\n");
    index(vault);
    const Card card = addCard("card", "This Week");
    // The cases build on each other, so their order matters: read_file finds "tags:" because the
    // first case tagged a.md, and list_files shows linked.md because attach_file created it. The
    // ids are looked up while the list is built, before a thread holds the lock.
    const struct {
        const char* tool;
        QJsonObject arguments;
        const char* answer;
    } cases[] = {
        {"tag_file", {{"file_id", fileId("a.md")}, {"add", QJsonArray{"x"}}}, R"({"ok":true,"tags":["x"]})"},
        {"tag_file", {{"file_id", "nope"}, {"add", QJsonArray{"x"}}}, "Not found: File nope"},
        {"create_file", {{"filename", "new.md"}, {"content", "# N\n"}}, R"("filename":"new.md")"},
        {"create_file", {{"filename", "new.md"}, {"content", "# N\n"}, {"subfolder", "../out"}},
         "Invalid argument: subfolder must be a simple relative path with no '..' components"},
        {"attach_file", {{"card_id", card.id}, {"filename", "linked.md"}, {"content", "# L\n"}}, R"("ok":true)"},
        {"attach_file", {{"card_id", "nope"}, {"filename", "never.md"}, {"content", "# L\n"}}, "Not found: Card nope"},
        {"attach_file", {{"card_id", card.id}, {"file_id", fileId("b.md")}}, R"({"ok":true})"},
        {"read_file", {{"path", "a.md"}}, "tags:"},
        {"list_files", {}, "linked.md"},
        {"delete_file", {{"id", fileId("c.md")}}, R"({"ok":true})"},
        {"delete_file", {{"id", "nope"}}, "Not found: File nope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + compact(c.arguments).toStdString());
        std::atomic<bool> holding{false};
        std::atomic<bool> gaveUp{false};
        QSemaphore letGo;
        std::thread holder([&] {
            // The write keeps the database locked for as long as its function runs, so waiting
            // inside it stands for a long write elsewhere.
            db.dbQueue().write([&](db::Connection&) {
                holding = true;
                // A caller that waits for the lock is let go in the end, and
                // the test sees that it waited.
                if (!letGo.tryAcquire(1, 4000))
                    gaveUp = true;
            });
        });
        // The tool may be called only once the lock is really held; otherwise it could finish
        // before the holder gets there and the case would show nothing.
        while (!holding)
            std::this_thread::yield();
        const auto outcome = test::probe(handler.callToolAsync(QString::fromUtf8(c.tool), c.arguments));
        // Must be read before the release. If the call had waited for the lock, it could return
        // only after the holder gave up, and the flag would already be set.
        const bool callerWaited = gaveUp;
        letGo.release();
        holder.join();
        EXPECT_FALSE(callerWaited) << "the calling thread waited for the database";
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }, 20000));
        // Errors and results are brought to one text, and the expected answer only has to occur in
        // it, since generated ids cannot be written into the table.
        const QString answer = outcome->error ? outcome->errorText() : compact(*outcome->value);
        EXPECT_TRUE(answer.contains(QString::fromUtf8(c.answer))) << answer.toStdString();
    }
    EXPECT_EQ(fileTagNames(fileId("a.md")), QStringList{"x"});
    EXPECT_FALSE(QFile::exists(vault + "/c.md"));
    EXPECT_FALSE(QFile::exists(vault + "/never.md"));
    EXPECT_FALSE(QFile::exists(outside + "/new.md"));
    // The two links are linked.md, created by attach_file, and b.md, attached by its id.
    EXPECT_EQ(db.fetchLinkedFilesByCard().value(card.id).size(), 2);
}

// Quit while an agent's create_file indexes a big folder: the handler ends
// the index before the database is freed, and the call, resumed after the
// handler is gone, fails without touching it.
TEST_F(FileToolsTest, AHandlerEndedDuringItsIndexLeavesNothingOnFreedObjects) {
    // Enough files that the index is still running when the test sees the first rows and takes
    // everything down.
    for (int i = 0; i < 3000; ++i)
        write(vault + QStringLiteral("/n%1.md").arg(i), "---\ntags: [a, b]\n---\n# Note\n\ntext\n");
    // A database separate from the fixture's, so the test can free it early and still use db for
    // the last scan.
    auto database = std::make_unique<DatabaseManager>(true);
    auto tools = std::make_unique<MCPToolHandler>(database.get(), &folders);
    const auto outcome = test::probe(tools->callToolAsync("create_file", {{"filename", "late.md"}, {"content", "# L\n"}}));
    // Quit once the index is writing.
    ASSERT_TRUE(waitUntil([&] { return database->countFiles() > 0; }, 30000));
    // The call must still be open at this point, or the teardown would not hit a running index.
    ASSERT_FALSE(outcome->done);

    // As quit ends them: the server's handler first, then the database.
    tools.reset();
    database.reset();
    // The handler and its database no longer exist here, yet the call must still end with an error
    // instead of staying open for ever.
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }, 30000));
    EXPECT_EQ(outcome->errorText(), "The server stopped before the tool finished");

    // The folder's queue is free: the next scan indexes everything.
    FileWatcher(db).indexFolderSync(vault);
    // 3000 notes and late.md, which create_file had already written to disk before its index was
    // cut short.
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_index"), 3001);
}
