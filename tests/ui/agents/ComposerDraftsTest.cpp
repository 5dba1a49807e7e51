// The run composer's kept drafts: on disk within a second of a change, also
// while the typing goes on; emptied drafts and those of deleted cards gone;
// written at once on the way out; read back by the next start.
#include "ui/agents/ComposerDrafts.h"
#include "store/StoreTestSupport.h"
#include "support/TestUtil.h"

#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/BackgroundPool.h"
#include "vault/FolderManager.h"
#include "support/WithoutPermissionOverride.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vantle;
using namespace vantle::test;

namespace {

QString draftsPath() {
    return AppPaths::dataDir() + "/composer-drafts.json";
}

// What the file holds now.
QJsonObject onDisk() {
    QFile file(draftsPath());
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The board's one-line fields keep their words in a file of their own: in
// the composer's file the two stores would each write it whole over the
// other's drafts.
TEST(ComposerDrafts, TheFieldDraftsNeverShareTheComposersFile) {
    {
        // The composer's unsent message, as the program keeps it.
        ComposerDrafts composer(draftsPath());
        composer.setDraft("C1", "an unsent message");
    }
    ComposerDrafts& fields = ComposerDrafts::fields();
    fields.setDraft("newCardTitle:col", "a new card's title");
    fields.flush();
    EXPECT_EQ(onDisk(), QJsonObject({{"C1", "an unsent message"}}));
    EXPECT_EQ(ComposerDrafts(fields.path()).draft("newCardTitle:col"), "a new card's title");
    EXPECT_TRUE(ComposerDrafts(fields.path()).draft("C1").isEmpty());
    fields.setDraft("newCardTitle:col", {});
    fields.flush();
}

TEST(ComposerDrafts, WordsReachTheDiskWithinASecondEvenWhileTypingGoesOn) {
    ComposerDrafts drafts(draftsPath());
    QElapsedTimer typing;
    typing.start();
    QString text;
    // A key every 100 ms for three seconds: the words are written meanwhile,
    // not only once the typing stops.
    qint64 firstOnDisk = -1;
    while (typing.elapsed() < 3000) {
        text += QLatin1Char('a' + text.size() % 26);
        drafts.setDraft("C1", text);
        spin(100);
        if (firstOnDisk < 0 && !onDisk().value("C1").toString().isEmpty())
            firstOnDisk = typing.elapsed();
    }
    ASSERT_GE(firstOnDisk, 0) << "nothing was written while typing";
    EXPECT_LE(firstOnDisk, ComposerDrafts::kWriteDelayMs + 400);
    ASSERT_TRUE(waitUntil([&] { return onDisk().value("C1").toString() == text; }, 2000));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(draftsPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The next start reads them back.
    EXPECT_EQ(ComposerDrafts(draftsPath()).draft("C1"), text);
}

TEST(ComposerDrafts, AnEmptiedDraftGoesAndTheFileWithTheLast) {
    ComposerDrafts drafts(draftsPath());
    drafts.setDraft("C1", "first card's words");
    drafts.setDraft("C2", "second card's words");
    drafts.flush();
    EXPECT_EQ(onDisk(), (QJsonObject{{"C1", "first card's words"}, {"C2", "second card's words"}}));

    drafts.setDraft("C1", "");
    EXPECT_EQ(drafts.draft("C1"), "");
    ASSERT_TRUE(waitUntil([&] { return !onDisk().contains("C1"); }, 2000));
    EXPECT_EQ(onDisk().value("C2").toString(), "second card's words");
    drafts.setDraft("C2", "");
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(draftsPath()); }, 2000));
}

// Quit writes what waits at once; an unreadable file starts empty.
TEST(ComposerDrafts, FlushWritesAtOnceAndUnreadableWordsStartEmpty) {
    {
        ComposerDrafts drafts(draftsPath());
        drafts.setDraft("C1", "typed just before Ctrl+Q");
        drafts.flush();
        EXPECT_EQ(onDisk().value("C1").toString(), "typed just before Ctrl+Q");
    }
    writeFile(draftsPath(), "not json at all");
    ComposerDrafts drafts(draftsPath());
    EXPECT_EQ(drafts.draft("C1"), "");
}

// The draft of a card the person deletes goes with it. The draft of a card
// that leaves the board otherwise (an agent deleted it over the local
// server, and the board reloads) is kept at once in a note beside the
// program's own notes, and a toast says where; it leaves the drafts file.
TEST(ComposerDrafts, DraftsOfDeletedCardsGoOrAreKeptInANote) {
    BoardStore store(true, quietServices());
    QCoro::waitFor(store.loadBoard());
    const QString column = columnId(store.columns(), "This Week");
    store.db().insertCard(makeCard("KEPT", column, 0));
    store.db().insertCard(makeCard("HERE", column, 1));
    store.db().insertCard(makeCard("AGENT", column, 2));
    QCoro::waitFor(store.reload());
    const QString notes = store.folderManager().firstFolderOrDefault() + "/notes";
    const auto notesFolder = [&] { return QDir(notes).entryList(QDir::Files); };

    ComposerDrafts drafts(draftsPath());
    drafts.followBoard(store);
    drafts.setDraft("KEPT", "stays");
    drafts.setDraft("HERE", "goes with its card");
    drafts.setDraft("AGENT", "check the *release* notes\nthen tag it");

    store.deleteCard("HERE");
    QCoro::waitFor(store.reload());
    EXPECT_EQ(drafts.draft("HERE"), "");
    EXPECT_TRUE(notesFolder().isEmpty()) << "the words of a card deleted here were kept";

    store.db().deleteCard("AGENT");
    QCoro::waitFor(store.reload());
    EXPECT_EQ(drafts.draft("AGENT"), "");
    ASSERT_EQ(notesFolder(), QStringList{"Card AGENT (unsaved).md"});
    EXPECT_EQ(fileText(notes + "/Card AGENT (unsaved).md"), "# Card AGENT\n\ncheck the *release* notes\nthen tag it\n");
    ASSERT_TRUE(store.toast().has_value());
    EXPECT_EQ(store.toast()->message, "\u201CCard AGENT\u201D was deleted elsewhere, so your unsent message to Claude "
                                      "was kept in Card AGENT (unsaved).md.");
    EXPECT_EQ(store.toast()->paths, QStringList{notes + "/Card AGENT (unsaved).md"});
    EXPECT_EQ(drafts.draft("KEPT"), "stays");
    ASSERT_TRUE(waitUntil([&] { return onDisk() == QJsonObject{{"KEPT", "stays"}}; }, 2000));

    // Kept once: the reloads after it write nothing more.
    QCoro::waitFor(store.reload());
    EXPECT_EQ(notesFolder().size(), 1);
}

} // namespace

namespace {

// Holds every thread of the background pool until it goes: a write started
// meanwhile waits, running, behind them.
class BusyPool {
public:
    BusyPool() {
        for (int i = 0; i < BackgroundPool::instance()->maxThreadCount(); ++i)
            BackgroundPool::instance()->start([this] {
                m_started.release();
                m_free.acquire();
            });
        m_started.acquire(BackgroundPool::instance()->maxThreadCount());
    }
    ~BusyPool() { m_free.release(BackgroundPool::instance()->maxThreadCount()); }

private:
    QSemaphore m_started;
    QSemaphore m_free;
};

// Words changed while a write runs are written by the quit that comes before
// that write's end is seen, not only by the write that would follow it.
TEST(ComposerDrafts, QuitWritesWordsChangedDuringARunningWrite) {
    ComposerDrafts drafts(draftsPath());
    {
        BusyPool busy;
        drafts.setDraft("C1", "first");
        spin(ComposerDrafts::kWriteDelayMs + 500); // its write starts and waits
        drafts.setDraft("C1", "first and second");
        spin(ComposerDrafts::kWriteDelayMs + 500); // the next is due while the first runs
    }
    drafts.flush();
    EXPECT_EQ(onDisk().value("C1").toString(), "first and second");
}

// A data folder that refuses the file: the person is told once, the words
// stay and are tried again until the folder takes them; a quit in between
// writes them.
TEST(ComposerDrafts, DraftsThatCannotBeWrittenAreToldTriedAgainAndWrittenAtQuit) {
    BoardStore store(true, quietServices());
    ComposerDrafts drafts(draftsPath());
    drafts.reportFailuresTo(store);
    QSignalSpy failing(&drafts, &ComposerDrafts::writesFailing);
    const QByteArray data = QFile::encodeName(AppPaths::dataDir());
    {
        WithoutPermissionOverride refused;
        ASSERT_EQ(::chmod(data.constData(), 0500), 0);
        drafts.setDraft("C1", "kept through a refusal");
        const bool told = waitUntil([&] { return !drafts.problem().isEmpty(); }, 5000);
        const std::optional<ToastMessage> toast = store.toast();
        // Tried again, still refused: told once.
        spin(ComposerDrafts::kRetryDelayMs + 500);
        ::chmod(data.constData(), 0700);
        ASSERT_TRUE(told);
        ASSERT_TRUE(toast.has_value());
        EXPECT_TRUE(toast->message.startsWith(ComposerDrafts::kProblemPrefix)) << toast->message.toStdString();
    }
    EXPECT_EQ(failing.size(), 1);
    EXPECT_EQ(drafts.draft("C1"), "kept through a refusal");
    ASSERT_TRUE(waitUntil([&] { return onDisk().value("C1").toString() == "kept through a refusal"; },
                          ComposerDrafts::kRetryDelayMs + 3000));
    EXPECT_TRUE(waitUntil([&] { return drafts.problem().isEmpty(); }));

    {
        WithoutPermissionOverride refused;
        ASSERT_EQ(::chmod(data.constData(), 0500), 0);
        drafts.setDraft("C1", "typed before the quit");
        const bool refusedAgain = waitUntil([&] { return !drafts.problem().isEmpty(); }, 5000);
        ::chmod(data.constData(), 0700);
        ASSERT_TRUE(refusedAgain);
    }
    drafts.flush();
    EXPECT_EQ(onDisk().value("C1").toString(), "typed before the quit");
}

} // namespace
