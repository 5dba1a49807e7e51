// The files screen's state without a display: reloads, the store's requests,
// selection with its loading indicator, and the empty-state glyph.
#include "FilesTestSupport.h"

#include "platform/BackgroundPool.h"
#include "ui/files/FilesScreenState.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <optional>

using namespace vantle;
using namespace vantle::test;

namespace {

class FilesState : public FilesFixture {
public:
    void SetUp() override {
        FilesFixture::SetUp();
        services.readFile = [this](const QString& path) {
            QThread::msleep(readDelayMs.load());
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        services.reduceMotion = [this] { return reduceMotion; };
    }

    // The reader above runs on the pools and reads this fixture: a read still
    // sleeping when a test ends must finish before the fixture goes.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        BackgroundPool::instance()->waitForDone();
        FilesFixture::TearDown();
    }

    FilesScreenState& makeState() {
        state = std::make_unique<FilesScreenState>(*store, scene, services);
        return *state;
    }

    // Shows the screen and waits for its first reload.
    FilesScreenState& shown() {
        makeState();
        state->appear();
        EXPECT_TRUE(waitUntil([&] { return state->appliedSnapshots() >= 1; }));
        return *state;
    }

    void reloadAndWait() {
        const int before = state->appliedSnapshots();
        state->refreshFileData();
        ASSERT_TRUE(waitUntil([&] { return state->appliedSnapshots() > before; }));
    }

    FilesScreenState::Services services;
    MemorySceneStorage scene;
    std::unique_ptr<FilesScreenState> state;
    std::atomic<int> readDelayMs{0};
    bool reduceMotion = false;
};

TEST_F(FilesState, SnapshotsApplyInTheOrderTheirReadsStarted) {
    addFile("old", "old.md", "Old");
    const QString second = dir.path() + "/Second";
    QDir().mkpath(second);
    services.readSnapshot = [](const std::shared_ptr<DatabaseManager>& db, const QList<RegisteredFolder>& folders) {
        FileDataSnapshot snapshot = FileDataSnapshot::read(db, folders);
        // The read started before the second folder came is slow and stale.
        if (folders.size() == 1) {
            snapshot.files = {snapshot.files.first()};
            snapshot.searchable = makeSearchableEntries(snapshot.files);
            QThread::msleep(300);
        }
        return snapshot;
    };
    makeState();
    state->refreshFileData(); // slow, older data
    store->folderManager().registerFolder(second);
    addFile("new", "new.md", "New");
    state->refreshFileData(); // fast, newer data
    ASSERT_TRUE(waitUntil([&] { return state->appliedSnapshots() == 1; }));
    test::spin(450); // the slow one arrives late and is dropped
    EXPECT_EQ(state->appliedSnapshots(), 1);
    EXPECT_EQ(state->cachedFileEntries().size(), 2);
    EXPECT_EQ(state->destinationTree().size(), 2);
}

// A reload read before the screen moved entries itself (a folder rename)
// but applied after it would hand the old paths back; it is not applied,
// and the screen reads again.
TEST_F(FilesState, AReloadReadBeforeTheScreensOwnMoveIsNotApplied) {
    addFile("n1", "notes/one.md", "One");
    std::atomic<bool> slow{false};
    QSemaphore readDone;
    QSemaphore goOn;
    services.readSnapshot = [&](const std::shared_ptr<DatabaseManager>& db, const QList<RegisteredFolder>& folders) {
        FileDataSnapshot snapshot = FileDataSnapshot::read(db, folders);
        if (slow.exchange(false)) {
            readDone.release();
            goOn.acquire(); // handed over only after the move
        }
        return snapshot;
    };
    FilesScreenState& s = shown();
    QStringList pathsSeen;
    QObject::connect(&s, &FilesScreenState::fileDataChanged,
                     [&] { pathsSeen << s.cachedFile("n1").value_or(FileEntry{}).relativePath; });
    slow = true;
    const int applied = s.appliedSnapshots();
    s.refreshFileData(); // reads the old path
    readDone.acquire();
    FileEntry moved = *s.cachedFile("n1");
    moved.relativePath = "archive/one.md";
    store->db().updateFileEntry(moved); // the rename's index write
    s.updateCachedEntries({moved});
    goOn.release();
    ASSERT_TRUE(waitUntil([&] { return s.appliedSnapshots() > applied; }));
    test::spin(400);
    EXPECT_EQ(s.cachedFile("n1")->relativePath, "archive/one.md");
    EXPECT_FALSE(pathsSeen.contains("notes/one.md")) << pathsSeen.join(u',').toStdString();
}

TEST_F(FilesState, PendingFileOpensOnceTheSnapshotHoldingItIsApplied) {
    FilesScreenState& s = shown();
    store->setPendingFileToOpen(QStringLiteral("later"));
    EXPECT_EQ(store->pendingFileToOpen(), std::optional<QString>("later")); // not indexed yet: stays pending
    EXPECT_FALSE(s.selectedFileId());

    addFile("later", "deep/inside/later.md", "Later");
    reloadAndWait();
    EXPECT_EQ(s.selectedFileId(), std::optional<QString>("later"));
    EXPECT_FALSE(store->pendingFileToOpen());
    EXPECT_TRUE(s.expandedOutlineIds().contains("root:" + vault));
    EXPECT_TRUE(s.expandedOutlineIds().contains("dir:" + vault + "/deep"));
    EXPECT_TRUE(s.expandedOutlineIds().contains("dir:" + vault + "/deep/inside"));
    EXPECT_EQ(s.selectedFileIds(), QSet<QString>{"later"});
}

TEST_F(FilesState, LoadingIndicatorShowsOnlyForSlowReads) {
    const FileEntry file = addFile("f", "f.md", "F", "# Hello\n");
    FilesScreenState& s = shown();
    for (const auto& [delay, expectShown] : std::vector<std::pair<int, bool>>{{50, false}, {450, true}}) {
        readDelayMs = delay;
        bool sawIndicator = false;
        QElapsedTimer clock;
        clock.start();
        qint64 shownAt = -1;
        auto connection = QObject::connect(&s, &FilesScreenState::loadingChanged, [&] {
            if (s.showLoadingIndicator() && shownAt < 0) {
                sawIndicator = true;
                shownAt = clock.elapsed();
            }
        });
        s.selectFile(file);
        EXPECT_EQ(s.loadingFileId(), std::optional<QString>("f"));
        ASSERT_TRUE(waitUntil([&] { return !s.loadingFileId(); })) << delay;
        QObject::disconnect(connection);
        EXPECT_EQ(sawIndicator, expectShown) << "read of " << delay << " ms";
        if (expectShown) {
            EXPECT_GE(shownAt, FilesScreenState::loadingIndicatorDelayMs - 2);
        }
        EXPECT_FALSE(s.showLoadingIndicator()); // gone once the text is there
        EXPECT_EQ(s.openFileText(), "# Hello\n");
    }
}

TEST_F(FilesState, SelectingAnotherFileDropsTheEarlierRead) {
    const FileEntry a = addFile("a", "a.md", "A", "first");
    const FileEntry b = addFile("b", "b.md", "B", "beta");
    // Each read takes its text at once and then waits, the first one long:
    // the first read of a comes back last, with text the disk no longer holds.
    auto calls = std::make_shared<std::atomic<int>>(0);
    services.readFile = [calls](const QString& path) {
        QFile file(path);
        const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        if ((*calls)++ == 0)
            QThread::msleep(300);
        return text;
    };
    FilesScreenState& s = shown();
    s.selectFile(a);
    ASSERT_TRUE(waitUntil([&] { return calls->load() == 1; }));
    {
        QFile file(vault + "/a.md");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("second");
    }
    s.selectFile(b);
    s.selectFile(a);
    ASSERT_TRUE(waitUntil([&] { return s.openFileText() == "second"; }));
    test::spin(450); // the slow read has come back by now
    EXPECT_EQ(calls->load(), 3);
    EXPECT_EQ(s.selectedFileId(), std::optional<QString>("a"));
    EXPECT_EQ(s.openFileText(), "second");
    EXPECT_EQ(scene.value(FilesScreenState::selectedFileIdKey).toString(), "a");
}

TEST_F(FilesState, FileCommandsActOnTheSelection) {
    const FileEntry top = addFile("top", "top.md", "Top");
    const FileEntry deep = addFile("deep", "sub/deep.md", "Deep");
    FilesScreenState& s = shown();
    QStringList trashed, folders;
    s.operations().trashFile = [&](const FileEntry& e) { trashed << e.id; };
    s.operations().createFolderInDirectory = [&](const QString& d) { folders << d; };
    using Kind = BoardStore::FileCommand::Kind;

    s.setSelectedFileIds({"top", "deep"});
    store->issueFileCommand(Kind::rename); // two files: nothing
    EXPECT_FALSE(store->pendingFileCommand());
    EXPECT_FALSE(s.editingOutlineItemId());

    store->issueFileCommand(Kind::trash); // in the order of the index
    EXPECT_EQ(trashed, (QStringList{"top", "deep"}));

    s.setSelectedFileIds({"deep"});
    store->issueFileCommand(Kind::rename);
    EXPECT_EQ(s.editingOutlineItemId(), std::optional<QString>("file:deep"));

    store->issueFileCommand(Kind::newFolder);
    s.setSelectedFileIds({});
    store->issueFileCommand(Kind::newFolder);
    EXPECT_EQ(folders, (QStringList{vault + "/sub", vault}));
}

TEST_F(FilesState, CommandPendingWhenShownIsDroppedAndFocusRequestTakenOnce) {
    store->issueFileCommand(BoardStore::FileCommand::Kind::newFolder);
    store->requestFileSearchFocus();
    makeState();
    bool madeFolder = false;
    state->operations().createFolderInDirectory = [&](const QString&) { madeFolder = true; };
    int focusRequests = 0;
    QObject::connect(state.get(), &FilesScreenState::searchFieldFocusChanged, [&](bool on) { focusRequests += on; });
    state->appear();
    EXPECT_FALSE(store->pendingFileCommand());
    EXPECT_FALSE(madeFolder);
    ASSERT_TRUE(waitUntil([&] { return focusRequests == 1; }));
    state->setSearchFieldFocused(false);
    state->disappear();
    state->appear(); // shown again, no new request
    test::spin(30);
    EXPECT_EQ(focusRequests, 1);
    store->requestFileSearchFocus();
    ASSERT_TRUE(waitUntil([&] { return focusRequests == 2; }));
}

TEST_F(FilesState, StoredSelectionIsRestoredOnceAndFavoritesStartOpen) {
    addFile("x", "a/b/x.md", "X");
    scene.setValue(FilesScreenState::selectedFileIdKey, QStringLiteral("x"));
    FilesScreenState& s = shown();
    EXPECT_TRUE(s.expandedOutlineIds().contains("favroot"));
    EXPECT_TRUE(s.expandedOutlineIds().contains("dir:" + vault + "/a/b"));
    EXPECT_EQ(s.openFile().value_or(FileEntry{}).id, "x");

    // A later reload with other files does not restore again.
    s.selectFile(addFile("y", "y.md", "Y"));
    scene.setValue(FilesScreenState::selectedFileIdKey, QStringLiteral("x"));
    reloadAndWait();
    EXPECT_EQ(s.selectedFileIds(), QSet<QString>{"y"});
}

TEST_F(FilesState, FilterAndFavoritesRebuildTheOutlineKeepingItems) {
    addFile("n1", "notes/one.md", "One");
    addFile("n2", "notes/two.md", "Two");
    FilesScreenState& s = shown();
    const FileOutlineItemPtr rootBefore = s.outlineIndex().value("root:" + vault);
    ASSERT_TRUE(rootBefore);
    const quint64 revision = s.outlineRevision();
    // A row the filter drops lives on while the outline's listeners move to
    // the new rows: a view reads its current row's item then.
    const std::weak_ptr<FileOutlineItem> dropped = s.outlineIndex().value("file:n1");
    ASSERT_FALSE(dropped.expired());
    // Checked as the listeners hear of the outline that drops it; a later
    // rebuild may come after it is gone.
    std::optional<bool> aliveWhileListenersMove;
    const QMetaObject::Connection listener = QObject::connect(&s, &FilesScreenState::outlineChanged, [&] {
        if (aliveWhileListenersMove || s.outlineIndex().contains("file:n1"))
            return;
        BackgroundPool::instance()->waitForDone();
        aliveWhileListenersMove = !dropped.expired();
    });
    s.setSearchQuery("o"); // overtaken by the next keystroke
    s.setSearchQuery("two");
    EXPECT_TRUE(s.isFiltering());
    ASSERT_TRUE(waitUntil([&] { return !s.isFiltering(); }));
    QObject::disconnect(listener);
    EXPECT_EQ(aliveWhileListenersMove, true);
    BackgroundPool::instance()->waitForDone();
    EXPECT_TRUE(dropped.expired()) << "released once the listeners have moved";
    EXPECT_EQ(s.filteredEntries().size(), 1);
    EXPECT_GT(s.outlineRevision(), revision);
    EXPECT_EQ(s.outlineIndex().value("root:" + vault), rootBefore); // same object
    EXPECT_TRUE(s.outlineIndex().contains("file:n2"));
    EXPECT_FALSE(s.outlineIndex().contains("file:n1"));

    store->favorites().toggleFile("n1");
    ASSERT_FALSE(s.outlineRoots().isEmpty());
    EXPECT_EQ(s.outlineRoots().first()->id(), "favroot");
    EXPECT_TRUE(s.outlineIndex().contains("fav:n1")); // favourites ignore the search
}

TEST_F(FilesState, FavouriteRowFollowsAMovedFileBeforeTheReload) {
    addFile("n1", "notes/one.md", "One");
    FilesScreenState& s = shown();
    store->favorites().toggleFile("n1");
    ASSERT_TRUE(s.outlineIndex().contains("fav:n1"));

    // A move puts the entry in place at once; the favourite row shows the
    // new path without waiting for the index to be read again.
    FileEntry moved = *s.cachedFile("n1");
    moved.relativePath = "archive/one.md";
    const int reloads = s.appliedSnapshots();
    s.updateCachedEntries({moved});
    s.rebuildOutline();
    EXPECT_EQ(s.appliedSnapshots(), reloads);
    const FileOutlineItemPtr favorite = s.outlineIndex().value("fav:n1");
    ASSERT_TRUE(favorite);
    const auto* kind = favorite->as<FileOutlineItem::FavoriteFile>();
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->entry.relativePath, "archive/one.md");

    // A file the index does not hold any more loses its favourite row.
    QFile::remove(vault + "/notes/one.md");
    store->db().deleteFileEntry("n1");
    s.refreshFileData();
    // A snapshot read before the delete may still land first.
    EXPECT_TRUE(waitUntil([&] { return !s.outlineIndex().contains("fav:n1"); }));
}

TEST_F(FilesState, RegisteredFolderContainingMatchesWholeComponents) {
    const QString other = dir.path() + "/Notes2";
    QDir().mkpath(other);
    store->folderManager().registerFolder(other);
    FilesScreenState& s = makeState();
    EXPECT_EQ(s.registeredFolder(vault + "/a.md").value_or(RegisteredFolder{}).path, vault);
    EXPECT_EQ(s.registeredFolder(vault).value_or(RegisteredFolder{}).path, vault);
    EXPECT_EQ(s.registeredFolder(other + "/b.md").value_or(RegisteredFolder{}).path, other);
    EXPECT_FALSE(s.registeredFolder(dir.path() + "/Notes3/c.md"));
}

TEST_F(FilesState, GlyphJumpsOnEveryTapAndSpraysOnEveryFifth) {
    FilesScreenState& s = makeState();
    for (int i = 0; i < 10; ++i)
        s.glyphTapped();
    EXPECT_EQ(s.glyphJumpTick(), 10);
    EXPECT_EQ(s.glyphSprayTick(), 2);
    reduceMotion = true;
    for (int i = 0; i < 4; ++i)
        s.glyphTapped();
    EXPECT_EQ(s.glyphTapCount(), 14);
    EXPECT_EQ(s.glyphJumpTick(), 10);
    reduceMotion = false;
    s.glyphTapped(); // 15th
    EXPECT_EQ(s.glyphSprayTick(), 3);
}

} // namespace
