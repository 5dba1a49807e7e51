// An agent's tag_file over the local server and the editor's save of the
// same note, each forced into the other's gap between its look at the note
// and its write: neither writes over the other, and the note ends with the
// person's words and the tag.

#include "EditorCoreTestSupport.h"
#include "mcp/McpTestClient.h"
#include "support/TestUtil.h"

#include "ui/editor/core/MarkdownEditorSession.h"

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "vault/FolderIndexer.h"
#include "vault/FolderManager.h"
#include "vault/Frontmatter.h"
#include "vault/StampedWrite.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vantle::test {
namespace {

const QString kBase = QStringLiteral("# Plan\n\nbody\n");
const QString kTyped = QStringLiteral("# Plan\n\nbody\nthe person's words\n");

class TagFileBesideSave : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        vault = dir.path() + QStringLiteral("/vault");
        QDir().mkpath(vault);
        QFile file(vault + QStringLiteral("/plan.md"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kBase.toUtf8());
        file.close();
        folders.registerFolder(vault);
        FolderIndexer(*env.db).indexFolder(vault);
        const std::optional<FileEntry> row = env.db->fetchFile(vault, QStringLiteral("plan.md"));
        ASSERT_TRUE(row);
        entry = *row;
        env.folder = vault;
        env.watchedFile = path();
        server = std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(env.db.get(), &folders), 0, kToken);
        server->start();
        ASSERT_TRUE(waitUntil([this] { return server->actualPort() != 0; }));

        session.setSavesInBackground(true);
        session.setFileIndex({{entry.id, entry}}, {});
        session.selectFile(entry);
        ASSERT_TRUE(waitUntil([this] { return !session.isLoading(); }));
        QCoreApplication::processEvents(); // the text put in is taken
    }
    void TearDown() override { StampedWrite::setHookForTesting({}); }

    QString path() const { return vault + QStringLiteral("/plan.md"); }

    // The agent's call, on a thread of its own as an agent's connection is;
    // `answered` once the answer is in.
    void callTagFile() {
        answered = false;
        client = std::thread([this] {
            const int fd = clientSocket();
            if (connectTo(fd, server->actualPort()) &&
                sendAll(fd, rpcRequest(server->actualPort(),
                                       toolCallBody(1, QStringLiteral("tag_file"),
                                                    {{"file_id", entry.id}, {"add", QJsonArray{"urgent"}}}))))
                answer = parseResponse(readToEnd(fd), true).json();
            ::close(fd);
            answered = true;
        });
    }
    // The answer, waited for with the event loop running.
    QJsonObject awaitAnswer() {
        EXPECT_TRUE(waitUntil([this] { return answered.load(); }, 60'000));
        client.join();
        return answer;
    }
    bool written() {
        return waitUntil([this] { return !session.isWriting(); }, 30'000);
    }
    QStringList indexedTags() {
        QStringList names;
        for (const Tag& tag : env.db->fetchTags(entry.id))
            names << tag.name;
        return names;
    }
    static void expectToolAnsweredOk(const QJsonObject& answer) {
        const QJsonObject result = answer.value("result").toObject();
        EXPECT_FALSE(result.value("isError").toBool()) << QJsonDocument(answer).toJson().toStdString();
        EXPECT_TRUE(result.value("content").toArray().at(0).toObject().value("text").toString().contains("urgent"));
    }

    QTemporaryDir dir;
    QString vault;
    FakeEnvironment env = [] {
        FakeEnvironment made;
        made.db = std::make_shared<DatabaseManager>(true);
        return made;
    }();
    Defaults defaults{AppPaths::configDir() + QStringLiteral("/tag-file-defaults.json")};
    FolderManager folders{defaults};
    std::unique_ptr<LocalMCPServer> server;
    ManualScheduler scheduler;
    FileEntry entry;
    MarkdownEditorSession session{env, scheduler};
    std::thread client;
    std::atomic<bool> answered{false};
    QJsonObject answer;
};

// The tool has read the note; the person's words are saved before it writes
// the tag back: it sees that and puts the tag into their text.
TEST_F(TagFileBesideSave, AnAutosaveBetweenTheToolsReadAndWriteKeepsBoth) {
    QSemaphore toolInGap;
    QSemaphore letToolOn;
    std::atomic<bool> held{false};
    StampedWrite::setHookForTesting([&](StampedWrite::Moment moment, const QString&) {
        // The first write to reach its rename is the tool's.
        if (moment == StampedWrite::Moment::beforePublish && !held.exchange(true)) {
            toolInGap.release();
            EXPECT_TRUE(letToolOn.tryAcquire(1, 60'000));
        }
    });
    callTagFile();
    ASSERT_TRUE(waitUntil([&] { return toolInGap.tryAcquire(); }, 30'000));
    session.handleEditorTextChange(kTyped);
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_TRUE(written());
    ASSERT_EQ(fileText(path()), kTyped) << "the autosave landed in the tool's gap";
    letToolOn.release();
    expectToolAnsweredOk(awaitAnswer());

    const QString both = updatingFrontmatterTags({QStringLiteral("urgent")}, kTyped);
    EXPECT_EQ(fileText(path()), both);
    EXPECT_EQ(indexedTags(), QStringList{"urgent"});
    // The folder's report: the editor shows the tagged text, nothing held.
    session.setFileIndex({{entry.id, entry}}, {});
    ASSERT_TRUE(waitUntil([&] { return session.content() == both; }));
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_TRUE(env.toasts.isEmpty()) << env.toasts.join(u'\n').toStdString();
}

// The editor's save has looked at the note; the tool writes the tag before
// the save's file takes the name: the save sees it and the tag goes into the
// person's text, written next.
TEST_F(TagFileBesideSave, TheToolsWriteInTheSavesGapIsMergedNotLost) {
    std::atomic<bool> passed{false};
    StampedWrite::setHookForTesting([&](StampedWrite::Moment moment, const QString&) {
        // The first write to reach its rename is the editor's: the agent's
        // whole call runs in its gap.
        if (moment == StampedWrite::Moment::beforePublish && !passed.exchange(true)) {
            callTagFile();
            for (int waited = 0; !answered && waited < 60'000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(answered.load());
        }
    });
    session.handleEditorTextChange(kTyped);
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    ASSERT_TRUE(waitUntil([&] { return passed.load() && !session.isWriting(); }, 60'000));
    expectToolAnsweredOk(awaitAnswer());

    const QString both = updatingFrontmatterTags({QStringLiteral("urgent")}, kTyped);
    EXPECT_EQ(fileText(path()), both);
    EXPECT_EQ(session.content(), both);
    EXPECT_FALSE(session.isEditorDirty());
    EXPECT_EQ(session.notice(), MarkdownEditorSession::Notice::none) << session.noticeText().toStdString();
    EXPECT_EQ(indexedTags(), QStringList{"urgent"});
}

} // namespace
} // namespace vantle::test
