#pragma once

// An editor session over a notes folder of two notes, a.md ("Alpha") and
// b.md ("Beta"), an in-memory index and the test's clock; writes can be made
// to fail as on a full disk.

#include "support/QtPrinters.h"

#include "EditorCoreTestSupport.h"

#include "ui/editor/core/MarkdownEditorSession.h"

#include "model/DatabaseManager.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

namespace vantle::test {

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Another program's write, with a modification time that surely differs.
inline void writeBehindOurBack(const QString& path, const QByteArray& bytes) {
    writeBytes(path, bytes);
    struct utimbuf times {};
    times.actime = times.modtime = ::time(nullptr) + 100;
    ::utime(QFile::encodeName(path).constData(), &times);
}

inline void settle() {
    QCoreApplication::processEvents();
}

class SessionFixture : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/Notes");
        QDir().mkpath(folder);
        env.folder = folder;
        env.db = std::make_shared<DatabaseManager>(true);
        a = addFile(QStringLiteral("A"), QStringLiteral("a.md"), "# Alpha\n\nbody\n",
                    QStringLiteral("Alpha"));
        b = addFile(QStringLiteral("B"), QStringLiteral("b.md"), "# Beta\n", QStringLiteral("Beta"));
        env.watchedFile = pathOf(a);
        session.setFileIndex(entries, {});
    }

    FileEntry addFile(const QString& id, const QString& name, const QByteArray& content,
                      const QString& title) {
        const FileEntry entry{id, folder, name, title, std::nullopt, 0, 0};
        writeBytes(folder + u'/' + name, content);
        env.db->insertFileEntry(entry);
        entries.insert(id, entry);
        return entry;
    }

    static QString pathOf(const FileEntry& entry) { return MarkdownEditorSession::pathOf(entry); }

    // Opens slow.md, an indexed file with `cached` in the cache, whose read
    // from disk gets what is written into the returned descriptor and ends
    // when it is closed. The file is editable meanwhile.
    int openSlowCachedFile(const QString& cached) {
        const QString path = folder + QStringLiteral("/slow.md");
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        // Open for writing too, so the reader's open returns at once.
        const int writeEnd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        const FileEntry slow{
            QStringLiteral("S"), folder, QStringLiteral("slow.md"), QStringLiteral("slow"), {}, 0, 0};
        entries.insert(slow.id, slow);
        session.setFileIndex(entries, {});
        session.buffer().cacheContent(cached, slow.id);
        session.selectFile(slow);
        EXPECT_TRUE(readerOpened(path));
        settle(); // the text put in is taken; what follows is typed
        return writeEnd;
    }

    // Waits until a second descriptor (the reader's) is open on the file:
    // closing ours before would throw away what was written into it.
    static bool readerOpened(const QString& path) {
        return QTest::qWaitFor(
            [&] {
                int open = 0;
                for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System))
                    open += fd.symLinkTarget() == path;
                return open >= 2;
            },
            5000);
    }

    // Opens the file and waits for its text from disk.
    void open(const FileEntry& entry) {
        QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
        session.selectFile(entry);
        ASSERT_TRUE(loaded.wait(5000));
        settle();
    }

    // Disk writes fail from now on, while `writesFail` stays set.
    void makeWritesFail() {
        writesFail = true;
        session.setWriterForTesting([this](const QString& path, const QString& content, const std::optional<EditorFile::Stamp>& expected) {
            if (writesFail)
                throw Error(QStringLiteral("No space left on device"));
            return EditorFile::write(path, content, expected);
        });
    }

    // What the editor view reports while the user types.
    void type(const QString& text) { session.handleEditorTextChange(text); }

    FileEntry row(const QString& id) {
        for (const FileEntry& entry : env.db->fetchAllFiles())
            if (entry.id == id)
                return entry;
        return {};
    }

    QTemporaryDir dir;
    QString folder;
    FakeEnvironment env;
    ManualScheduler scheduler;
    QHash<QString, FileEntry> entries;
    FileEntry a;
    FileEntry b;
    bool writesFail = false;
    MarkdownEditorSession session{env, scheduler};
};

} // namespace vantle::test
