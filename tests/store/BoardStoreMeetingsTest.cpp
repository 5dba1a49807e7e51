/*
 * Drives the board store's Granola scan and its clearing against a loopback HTTP server, and
 * compares what the user sees (toasts, cards, connection state) with what is kept (database rows,
 * transcript files, defaults entries). A test sets `answer` and calls scan(), and the server's
 * handler reads `answer` when the request arrives, so it has to be set first. The stored token and
 * the defaults entries live outside the store, which is how a test can start a second store and
 * see what the first one left. Tests that need a scan caught in the middle hold the server's
 * answer and act while the request is open. The clearing tests start from a board that one real
 * scan has filled.
 */
#include "StoreTestSupport.h"
#include "support/HttpTestServer.h"
#include "support/TestUtil.h"

#include "meetings/GranolaAuth.h"
#include "meetings/GranolaScanService.h"
#include "meetings/ScannedMeetingLedger.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "vault/FolderManager.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace vantle;
using namespace vantle::test;

namespace {

// Upper case on purpose: the scan test expects a card sent with this id to keep it unchanged,
// while an id that is no UUID is replaced by a generated one.
const QString kUuidA = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");

// The status line stands in both the title and the heading, with style rules and a sentence around
// it. The toast has to be exactly "502 Bad Gateway", so none of the rest may leak into it.
const QByteArray kProxyErrorPage = R"(<!DOCTYPE html>
<html>
<head>
<title>502 Bad Gateway</title>
<style>
  body { width: 35em; margin: 0 auto; font-family: Tahoma, Verdana, Arial, sans-serif; }
</style>
</head>
<body>
<h1>502 Bad Gateway</h1>
<p>The server returned an invalid or incomplete response.</p>
</body>
</html>
)";

// The id and title are pasted in unescaped, so they must not contain quotes or backslashes. The
// fixed capture time supplies the date in the transcript's name: "m1" with "Weekly Sync" becomes
// 2025-03-04-m1-weekly-sync.md.
QByteArray meetingJson(const char* id, const char* title) {
    return QByteArray(R"({"meeting_id":")") + id + R"(","title":")" + title +
           R"(","captured_at":"2025-03-04T10:00:00Z","transcript":"Ada: hi","summary":"Short"})";
}

// Searches every column and not just the Inbox, so a scanned card that landed in the wrong place
// is still counted.
QList<Card> cardsOfSource(const BoardStore& store, CardSource source) {
    QList<Card> found;
    for (const QList<Card>& cards : store.cardsByColumn()) {
        for (const Card& card : cards) {
            if (card.source == source)
                found << card;
        }
    }
    return found;
}

// The query has to name its count `n` and must yield a row, since the result is dereferenced
// directly. A plain COUNT(*) meets this even on an empty table, where it gives one row holding 0.
qint64 countRows(DatabaseManager& db, const QString& sql) {
    return db.dbQueue().read([&](db::Connection& conn) { return conn.queryOne(sql)->integer(u"n"); });
}

// A file that can't be opened gives a marker text, so it is not mistaken for an empty file and
// shows up readably in a failed comparison.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A loaded board with a stored Granola token and the scan service on
// loopback; what the service answers is set per test.
class GranolaBoard : public ::testing::Test {
protected:
    // The handler captures the fixture and looks up `answer` on each request. Assigning `answer`
    // is therefore enough to change the next reply, with no new handler.
    void SetUp() override {
        service.setHandler([this](const HttpTestServer::Request&) {
            return HttpTestServer::reply(answer.status, answer.body, {{"Content-Type", "application/json"}});
        });
        // Set before the first store exists, so that no request can go out to any address but the
        // loopback server.
        qputenv("VANTLE_SERVICE_URL", service.baseUrl().toUtf8());
        makeStore();
    }

    // A new store over a connected Granola account.
    void makeStore() {
        // Issued now with 3600 seconds to live, so a scan finds it unexpired. Each call writes a
        // new token, which makes a test independent of an earlier scan that ended the connection.
        GranolaAuth::shared().saveToken(GranolaToken{"at-live", QStringLiteral("rt"), "client", 3600, Clock::now()});
        startStore();
    }

    // Starts a store over whatever token is stored at the moment, which is how the tests play a
    // restart of the program. Use makeStore() where a live connection is wanted, because this
    // method leaves a missing or expired token as it is.
    void startStore() {
        BoardStoreServices services = quietServices();
        // Asks for the real stored token each time it is called, so the store's connection state
        // follows what the tests save and what a scan removes.
        services.granolaTokenStored = [] { return GranolaAuth::shared().loadToken().has_value(); };
        // The new store is built before the old one is destroyed by the assignment, so for a
        // moment both exist.
        store = std::make_unique<BoardStore>(true, std::move(services));
        QCoro::waitFor(store->loadBoard());
        inbox = columnId(store->columns(), QStringLiteral("Inbox"));
    }

    // waitFor() runs an event loop until the coroutine has finished, so the toast and the cards
    // can be checked as soon as this returns. The flag is checked here for every outcome: a scan
    // that failed must clear it too, or no later scan could start.
    void scan() {
        QCoro::waitFor(store->scanGranola());
        EXPECT_FALSE(store->isScanningGranola());
    }

    // value() gives an empty list when the board has no such column, so a missing Inbox reads as
    // zero cards.
    QList<Card> inboxCards() const { return store->cardsByColumn().value(inbox); }

    HttpTestServer service;
    HttpTestServer::Reply answer{200, "[]"};
    std::unique_ptr<BoardStore> store;
    QString inbox;
};

} // namespace

// Runs one table of service answers through the same scan and checks toast, card count, connection
// and request count for each. Every case begins with makeStore(), because the refused token leaves
// the connection closed for whatever follows.
TEST_F(GranolaBoard, EveryOutcomeIsOneToast) {
    using Type = ToastMessage::ToastType;
    struct Case {
        const char* name;
        HttpTestServer::Reply answer;
        bool withInbox;
        const char* toast;
        Type type;
        // Compared with all Granola cards on the board, not with a difference, so it relies on
        // each new store starting without any.
        qsizetype added;
        // Only the refused token ends the connection. A 500 from the service or a 502 from a proxy
        // says nothing about the token, so the user stays connected and can scan again.
        bool connectedAfter;
        // Zero for the missing Inbox: the scan gives up before it asks the service, since there
        // would be nowhere to put the cards.
        int requests;
    };
    // The first two answers also cover both accepted shapes, a bare array of cards and an object
    // with a "cards" list, and the singular and plural wording of the toast.
    const Case cases[] = {
        {"one card", {200, R"([{"title":"Send notes"}])"}, true, "1 task uncovered", Type::success, 1, true, 1},
        {"two cards", {200, R"({"cards":[{"title":"Send notes"},{"title":"Call Bob","confidence":70}]})"}, true,
         "2 tasks uncovered", Type::success, 2, true, 1},
        {"nothing new", {200, "[]"}, true, "No new tasks found", Type::info, 0, true, 1},
        {"token refused", {401, R"({"error":"expired"})"}, true, "Granola connection expired. Reconnect in Profile.",
         Type::error, 0, false, 1},
        {"service failure", {500, R"({"error":"Granola is down"})"}, true, "Granola is down", Type::error, 0, true, 1},
        // A proxy in front of the service answers with its own page: the toast
        // says it in one line.
        {"proxy page", {502, kProxyErrorPage}, true, "502 Bad Gateway", Type::error, 0, true, 1},
        {"no inbox", {200, R"([{"title":"Send notes"}])"}, false, "No inbox column. Create one in the board first.",
         Type::error, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeStore();
        ASSERT_TRUE(store->granolaConnected());
        if (!c.withInbox) {
            // Takes the Inbox away by changing its type, not by deleting it. The change is written
            // to the database, so the reload is needed before the store knows of it.
            Column column = store->columns().first();
            ASSERT_EQ(column.id, inbox);
            column.type = ColumnType::standard;
            store->db().updateColumn(column);
            QCoro::waitFor(store->reload());
        }
        answer = c.answer;
        // The server keeps its requests across all cases, so only the difference belongs to this
        // scan.
        const qsizetype requestsBefore = service.requests().size();
        scan();
        EXPECT_EQ(service.requests().size() - requestsBefore, c.requests);
        EXPECT_EQ(toastText(*store), QString::fromUtf8(c.toast));
        EXPECT_EQ(store->toast() ? store->toast()->type : Type::info, c.type);
        EXPECT_EQ(cardsOfSource(*store, CardSource::granola).size(), c.added);
        EXPECT_EQ(store->granolaConnected(), c.connectedAfter);
    }
    // Request 0 is the one from the first case. Its body must carry the number of days the store
    // publishes as its scan range.
    const QJsonObject sent = QJsonDocument::fromJson(service.requests().value(0).body).object();
    EXPECT_EQ(sent.value("days").toInt(), BoardStore::granolaScanDays);
}

// Follows three calls that may cause only one request: the first runs, the second comes while it
// is open, and the third comes after the 401 has ended the connection.
TEST_F(GranolaBoard, NoScanWhileOneRunsOrAfterTheConnectionExpired) {
    answer = {401, {}};
    auto first = store->scanGranola(); // suspended on the network
    // The coroutine runs up to its first suspension within the call itself, so the flag is already
    // set although no event loop has turned yet.
    ASSERT_TRUE(store->isScanningGranola());
    QCoro::waitFor(store->scanGranola());
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(service.requests().size(), 1);
    ASSERT_FALSE(store->granolaConnected());
    // A repeated toast would carry the same text, so the id is kept to tell a new one from the one
    // already showing.
    const QUuid expiredToast = store->toast()->id;

    scan();
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_EQ(store->toast()->id, expiredToast);
}

// A connection the scan found expired is not connected anywhere: the check
// of the stored token that the profile and the set-up screen make, and the
// next start, say the same as the toast, until the user connects again. What
// the scans remembered (the scanned meetings, the name) stays.
TEST_F(GranolaBoard, AnExpiredConnectionReadsAsExpiredEverywhereUntilConnectedAgain) {
    // The second token was issued 7200 seconds ago with 3600 to live, so it ran out an hour ago
    // and has no refresh token to renew it. Its answer is a plain 200, which shows that the expiry
    // is found from the token and does not depend on a refusal by the service.
    const struct {
        const char* name;
        GranolaToken token;
        HttpTestServer::Reply answer;
    } cases[] = {
        {"the service refuses the token", {"at-live", QStringLiteral("rt"), "client", 3600, Clock::now()}, {401, {}}},
        {"an expired token without a refresh token", {"at-old", std::nullopt, "client", 3600, Clock::now() - 7200},
         {200, "[]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the store starts, so these entries count as left by earlier scans, and
        // their survival below is not the work of this scan.
        Defaults::standard().setArray(ScannedMeetingLedger::defaultsKey(), QJsonArray{"m-earlier"});
        Defaults::standard().setString(GranolaScanService::displayNameDefaultsKey(), QStringLiteral("Ada"));
        GranolaAuth::shared().saveToken(c.token);
        startStore();
        // Even the token that has run out reads as connected at first: the start only asks whether
        // a token is stored, and it is the scan that finds it expired.
        ASSERT_TRUE(store->granolaConnected());
        answer = c.answer;
        scan();
        EXPECT_EQ(toastText(*store), QStringLiteral("Granola connection expired. Reconnect in Profile."));
        EXPECT_FALSE(store->granolaConnected());

        // What the profile does when it is shown.
        QCoro::waitFor(store->refreshIntegrations());
        EXPECT_FALSE(store->granolaConnected()) << "the profile would show Connected again";
        // The store's connection check asks loadToken(), so its empty result is what makes both
        // the refresh above and the start below say "not connected".
        EXPECT_FALSE(GranolaAuth::shared().loadToken());
        EXPECT_TRUE(Defaults::standard().contains(ScannedMeetingLedger::defaultsKey()));
        EXPECT_EQ(Defaults::standard().string(GranolaScanService::displayNameDefaultsKey()), QStringLiteral("Ada"));

        // The next start.
        startStore();
        EXPECT_FALSE(store->granolaConnected());

        // Connecting again is connected again.
        GranolaAuth::shared().saveToken(GranolaToken{"at-new", QStringLiteral("rt2"), "client", 3600, Clock::now()});
        // The token was saved past the store, so the store is made to look again before its state
        // is compared.
        QCoro::waitFor(store->refreshIntegrations());
        EXPECT_TRUE(store->granolaConnected());
    }
}

// A clearing while the scan waits for its answer ends that scan: the answer
// arriving afterwards adds no card, writes no transcript, marks no meeting as
// scanned and shows no toast, also when another account signed in meanwhile.
TEST_F(GranolaBoard, AClearingEndsTheScanWaitingForItsAnswer) {
    // The answer holds a card, a meeting and the link between them, so a scan that carried on
    // would leave a trace in each place checked below.
    answer = {200, "{\"cards\":[{\"title\":\"Send notes\",\"sourceId\":\"m1\"}],\"meetings\":[" +
                       meetingJson("m1", "Weekly Sync") + "]}"};
    const QString transcript = FolderManager::defaultFolderPath() + "/meetings/2025-03-04-m1-weekly-sync.md";
    // The second round matters because a token is stored again when the answer arrives. Checking
    // only whether some token exists would let the old scan finish into the new account.
    for (const bool otherAccount : {false, true}) {
        SCOPED_TRACE(otherAccount ? "another account signed in" : "cleared");
        GranolaAuth::shared().saveToken(GranolaToken{"at-live", QStringLiteral("rt"), "client", 3600, Clock::now()});
        makeStore();
        service.hold();
        const qsizetype requestsBefore = service.requests().size();
        QCoro::Task<void> running = store->scanGranola();
        // Waits until the request has reached the server, so the clearing falls into the wait for
        // the answer and not before the scan got that far.
        ASSERT_TRUE(waitUntil([&] { return service.requests().size() > requestsBefore; }));

        // The clearing's own reload may land before the answer is released.
        QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
        store->clearGranolaTasks();
        // The flag drops with the clearing itself, while the scan's coroutine is still suspended
        // on the held answer.
        EXPECT_FALSE(store->isScanningGranola());
        if (otherAccount) {
            GranolaAuth::shared().saveToken(
                GranolaToken{"at-other", QStringLiteral("rt-other"), "client", 3600, Clock::now()});
            QCoro::waitFor(store->refreshIntegrations());
            ASSERT_TRUE(store->granolaConnected());
        }
        service.release();
        QCoro::waitFor(std::move(running));
        // The clearing's reload has to have landed, or the checks below would see only what was
        // published in memory.
        ASSERT_TRUE(waitUntil([&] { return reloads.size() > 0; }));

        EXPECT_TRUE(cardsOfSource(*store, CardSource::granola).isEmpty());
        // The board could hide a late card until the next reload, so the table is counted as well.
        EXPECT_EQ(countRows(store->db(), "SELECT COUNT(*) AS n FROM cards WHERE source = 'granola'"), 0);
        EXPECT_FALSE(Defaults::standard().contains(ScannedMeetingLedger::defaultsKey()));
        EXPECT_FALSE(QFile::exists(transcript));
        EXPECT_FALSE(store->toast()) << toastText(*store)->toStdString();
        EXPECT_FALSE(store->isScanningGranola());
        // The late answer neither brings a cleared connection back nor ends the one that was made
        // after the clearing.
        EXPECT_EQ(store->granolaConnected(), otherAccount);
    }
}

// The store closing while a scan waits for its answer ends the scan at once:
// nothing of it is left waiting for an answer that may never come (at the
// program's end such a request would take its coroutine frames with it).
TEST_F(GranolaBoard, AStoreClosedMidScanLeavesNothingWaiting) {
    service.hold();
    QCoro::Task<void> running = store->scanGranola();
    // Closing the store before the request is out would not test the wait for the network.
    ASSERT_TRUE(waitUntil([&] { return service.requests().size() == 1; }));
    store.reset();
    // The server still holds its answer, so the task can only have finished because the store was
    // destroyed.
    EXPECT_TRUE(waitUntil([&] { return running.isReady(); }, 2000));
    // The held answer is never released.
}

// Meetings become transcript files under the first registered folder,
// cards land in the Inbox linked to them, and a rescan of the same answer
// neither repeats a card nor overwrites a transcript the user edited.
TEST_F(GranolaBoard, ScanFillsTheInboxWithCardsLinkedToTheirTranscripts) {
    const QString folder = FolderManager::defaultFolderPath();
    ASSERT_EQ(store->folderManager().folders().value(0).path, folder);
    // Three cards test three rules. The first has a valid UUID and names its meeting by id. The
    // second has an id that is no UUID and names its meeting only by title, "retro" against
    // "Retro", so the match ignores case. The third has confidence 40 and is left out, which is
    // why the toast counts 2 and not 3.
    answer = {200, "{\"cards\":[{\"id\":\"" + kUuidA.toUtf8() +
                       R"(","title":"Send notes","sourceId":"m1","sourceMeetingTitle":"Weekly Sync"},)"
                       R"({"id":"../../etc","title":"Book room","sourceMeetingTitle":"retro"},)"
                       R"({"title":"Maybe later","sourceId":"m1","confidence":40}],"meetings":[)" +
                       meetingJson("m1", "Weekly Sync") + "," + meetingJson("m2", "Retro") + "]}"};
    scan();
    EXPECT_EQ(toastText(*store), QStringLiteral("2 tasks uncovered"));

    const QList<Card> cards = inboxCards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].id, kUuidA);
    EXPECT_EQ(cards[1].title, QStringLiteral("Book room"));
    // The id sent for this card was a relative path, so a new one in upper-case UUID form must
    // have taken its place.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(cards[1].id).hasMatch())
        << cards[1].id.toStdString();

    const QString weekly = folder + "/meetings/2025-03-04-m1-weekly-sync.md";
    const QString retro = folder + "/meetings/2025-03-04-m2-retro.md";
    EXPECT_TRUE(readAll(weekly).startsWith("---\ntype: meeting_transcript\nsource: granola\nmeeting_id: m1\n"));
    EXPECT_TRUE(QFile::exists(retro));

    // The links arrive through the observed reload.
    ASSERT_TRUE(waitUntil([&] { return store->granolaSourceFileByCard().size() == 2; }));
    EXPECT_EQ(store->granolaSourceFile(kUuidA)->relativePath, QStringLiteral("meetings/2025-03-04-m1-weekly-sync.md"));
    EXPECT_EQ(store->granolaSourceFile(cards[1].id)->relativePath, QStringLiteral("meetings/2025-03-04-m2-retro.md"));
    EXPECT_EQ(countRows(store->db(), "SELECT COUNT(*) AS n FROM card_files WHERE isSource = 1"), 2);

    // Appends, so the written head of the file stays and any later difference can only come from
    // the rescan.
    QFile edited(weekly);
    ASSERT_TRUE(edited.open(QIODevice::Append));
    edited.write("- [ ] my own note\n");
    edited.close();
    const QByteArray userText = readAll(weekly);

    // The second card was stored under an id other than the one the answer sends, so comparing the
    // sent ids with the stored ones would not be enough to catch its repeat.
    scan();
    EXPECT_EQ(toastText(*store), QStringLiteral("No new tasks found"));
    EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::info);
    EXPECT_EQ(inboxCards().size(), 2);
    EXPECT_EQ(countRows(store->db(), "SELECT COUNT(*) AS n FROM cards WHERE source = 'granola'"), 2);
    EXPECT_EQ(readAll(weekly), userText);
    // One index row for each transcript, still two after the second scan has seen the same
    // meetings again.
    EXPECT_EQ(countRows(store->db(), "SELECT COUNT(*) AS n FROM file_index"), 2);
    EXPECT_TRUE(store->granolaConnected());
}

// With no folder registered there is no first one to take, so the transcript goes to the default
// path even though that folder was just unregistered.
TEST_F(GranolaBoard, WithoutARegisteredFolderTranscriptsGoToTheNotesFolder) {
    store->folderManager().unregisterFolder(FolderManager::defaultFolderPath());
    ASSERT_TRUE(store->folderManager().folders().isEmpty());
    // A meeting without any card still gets its transcript. The toast speaks of tasks only, so it
    // says that nothing new was found.
    answer = {200, "{\"cards\":[],\"meetings\":[" + meetingJson("m7", "Standup") + "]}"};
    scan();
    EXPECT_EQ(toastText(*store), QStringLiteral("No new tasks found"));
    EXPECT_TRUE(QFile::exists(FolderManager::defaultFolderPath() + "/meetings/2025-03-04-m7-standup.md"));
}

// Granola cards on the board beside a manual one, a transcript file, and the
// three defaults entries of a connection.
class GranolaClearing : public GranolaBoard {
protected:
    // The base set-up has to come first, since it creates the store and the handler that scan()
    // uses. The board then holds two scanned cards and one manual card, which must outlive the
    // clearing.
    void SetUp() override {
        GranolaBoard::SetUp();
        answer = {200, "{\"cards\":[{\"title\":\"Send notes\",\"sourceId\":\"m1\"},{\"title\":\"Call Bob\"}],"
                       "\"meetings\":[" + meetingJson("m1", "Weekly Sync") + "]}"};
        scan();
        ASSERT_EQ(inboxCards().size(), 2);
        for (const Card& card : inboxCards())
            granolaIds << card.id;
        thisWeek = columnId(store->columns(), QStringLiteral("This Week"));
        // Inserted straight into the database, so the board shows it only after the reload below.
        store->db().insertCard(makeCard(QStringLiteral("MANUAL"), thisWeek));
        Defaults::standard().setString(GranolaScanService::displayNameDefaultsKey(), "Ada");
        QCoro::waitFor(store->reload());
        ASSERT_EQ(store->cardsByColumn().value(thisWeek).size(), 1);
        // Makes sure the scan really left its record of meetings, otherwise the later check that
        // it is gone would prove nothing.
        ASSERT_TRUE(Defaults::standard().contains(ScannedMeetingLedger::defaultsKey()));
    }

    // Has to be called right after clearGranolaTasks(), before the event loop turns. When the
    // delete failed, the next reload puts the cards back and these checks would no longer hold.
    void expectDisconnected() {
        for (const char* key : {"granolaTokenData", "granolaScannedMeetingIds", "granolaDisplayName"})
            EXPECT_FALSE(Defaults::standard().contains(QString::fromLatin1(key))) << key;
        EXPECT_FALSE(store->granolaConnected());
        // Published at once, before any reload.
        EXPECT_TRUE(cardsOfSource(*store, CardSource::granola).isEmpty());
        // The Inbox keeps its entry with an empty list. Without this check a column dropped from
        // the map would also read as empty.
        EXPECT_TRUE(store->cardsByColumn().contains(inbox));
        EXPECT_TRUE(inboxCards().isEmpty());
        EXPECT_EQ(store->cardsByColumn().value(thisWeek).size(), 1);
        for (const QString& id : granolaIds)
            EXPECT_FALSE(store->findCard(id));
    }

    QString thisWeek;
    // Taken before the clearing, because afterwards the board can no longer say which cards were
    // there.
    QStringList granolaIds;
};

TEST_F(GranolaClearing, RemovesGranolaCardsAndTheConnectionButKeepsTranscripts) {
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
    store->clearGranolaTasks();
    expectDisconnected();
    // Allows no toast or one of another type, and rules out only an error.
    EXPECT_FALSE(store->toast() && store->toast()->type == ToastMessage::ToastType::error);
    EXPECT_EQ(countRows(store->db(), "SELECT COUNT(*) AS n FROM cards WHERE source = 'granola'"), 0);
    // The one row left is the manual card.
    EXPECT_EQ(countRows(store->db(), "SELECT COUNT(*) AS n FROM cards"), 1);
    // The links go with the cards, while the index row counted next stays, as the transcript file
    // itself is kept.
    EXPECT_EQ(countRows(store->db(), "SELECT COUNT(*) AS n FROM card_files"), 0);
    EXPECT_EQ(countRows(store->db(), "SELECT COUNT(*) AS n FROM file_index"), 1);
    EXPECT_TRUE(QFile::exists(FolderManager::defaultFolderPath() + "/meetings/2025-03-04-m1-weekly-sync.md"));

    ASSERT_TRUE(waitUntil([&] { return reloads.size() > 0; }));
    // Repeated after the reload, since the first check saw only the published state and this one
    // sees what came from the database.
    EXPECT_TRUE(inboxCards().isEmpty());
    EXPECT_EQ(store->cardsByColumn().value(thisWeek).size(), 1);

    // No token is left, so nothing scans any more.
    QCoro::waitFor(store->refreshIntegrations());
    EXPECT_FALSE(store->granolaConnected());
}

TEST_F(GranolaClearing, FailedDeleteIsToldAndTheRestStillHappens) {
    // The trigger aborts any delete on the table, so the clearing fails in the database with
    // "locked" as its reason, which the toast must pass on.
    execute(store->db(), "CREATE TRIGGER keep_cards BEFORE DELETE ON cards BEGIN SELECT RAISE(ABORT, 'locked'); END");
    QSignalSpy reloads(store.get(), &BoardStore::reloadApplied);
    store->clearGranolaTasks();
    // The failed delete does not stop the rest: the connection entries are gone and the cards
    // leave the board at once, just as in a clearing that succeeds.
    expectDisconnected();
    ASSERT_TRUE(store->toast());
    EXPECT_TRUE(store->toast()->message.startsWith("Failed to clear Granola tasks: ")) << toastText(*store)->toStdString();
    EXPECT_TRUE(store->toast()->message.contains("locked"));
    EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::error);

    // The reload shows what the database still holds.
    ASSERT_TRUE(waitUntil([&] { return reloads.size() > 0; }));
    // Both cards return because their rows were never deleted.
    EXPECT_EQ(inboxCards().size(), 2);
    for (const QString& id : granolaIds)
        EXPECT_TRUE(store->findCard(id));
}
