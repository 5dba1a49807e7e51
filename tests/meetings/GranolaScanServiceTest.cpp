/*
 * Checks a Granola scan from the request it sends to the cards, meetings and scanned-meeting list
 * that come out of it. The fixture adds a loopback scan service to the OAuth server of its base
 * class and stores a token that is still valid. A scan sends that token with the days and the ids
 * already in the ledger, and records new ids when the answer could be read. Token, ledger and
 * display name share one Defaults store, so what a test changes there takes effect in the next
 * scan.
 */
#include "support/QtPrinters.h"
#include "GranolaTestSupport.h"
#include "support/TaskProbe.h"

#include "meetings/Connectivity.h"
#include "meetings/GranolaAuthError.h"
#include "meetings/GranolaScanService.h"
#include "meetings/GranolaScanServiceError.h"
#include "meetings/MeetingImport.h"
#include "meetings/MeetingTransportError.h"
#include "meetings/ScannedMeetingLedger.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

using namespace vantle;
using namespace vantle::test;

namespace {
// Hex digits in upper case only, grouped 8-4-4-4-12 and without braces.
const QRegularExpression kUpperUuid(
    QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// A connected user, the scan service on loopback and the ledger.
class GranolaScan : public GranolaFixture {
protected:
    // The base class goes first because it fixes the clock. The token is obtained at that same
    // time and lasts 3600 seconds, so scans use it as it is and don't need a refresh.
    void SetUp() override {
        GranolaFixture::SetUp();
        // The handler looks at scanReply on each request, so a test can change the answer between
        // two scans.
        service.setHandler([this](const HttpTestServer::Request&) { return jsonAnswer(scanReply); });
        qputenv("VANTLE_SERVICE_URL", service.baseUrl().toUtf8());
        auth.saveToken(GranolaToken{"at-live", QStringLiteral("rt"), "client", 3600, now});
    }

    // Returns the finished probe with either a value or an error and doesn't judge which; the
    // tests have to check value before they use it.
    std::shared_ptr<TaskProbe<GranolaScanResult>> scan() {
        auto result = probe(GranolaScanService::scan(3, "inbox", auth, defaults));
        EXPECT_TRUE(waitUntil([&] { return result->done; }));
        return result;
    }

    HttpTestServer service;
    HttpTestServer::Reply scanReply{200, "[]"};
    // Works on the same store as the scan, so it shows what a scan recorded. The store belongs to
    // the base class and therefore exists before this member is built.
    ScannedMeetingLedger ledger{defaults};
};
} // namespace

TEST_F(GranolaScan, RequestCarriesTokenDaysAndScannedMeetings) {
    ledger.recordScannedMeetings({"m1", "m2"});
    scan();
    ASSERT_EQ(service.requests().size(), 1);
    const auto& request = service.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path(), "/api/native/granola/scan");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer at-live");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    // Compares the whole body, so with no display name stored the key has to be absent and not
    // null.
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(),
              (QJsonObject{{"days", 3}, {"scannedMeetingIds", QJsonArray{"m1", "m2"}}}));

    // The name is looked up for each scan: the second request carries it though nothing was set up
    // again.
    defaults.setString(GranolaScanService::displayNameDefaultsKey(), "Ada Lovelace");
    scan();
    EXPECT_EQ(QJsonDocument::fromJson(service.requests().value(1).body)["displayName"].toString(), "Ada Lovelace");
}

// The answer comes back after the user disconnected or signed in as
// someone else: its meetings are not marked as scanned for that account.
TEST_F(GranolaScan, LedgerIsLeftAloneWhenTheTokenChangedDuringTheScan) {
    scanReply = {200, R"({"cards":[{"title":"Send notes","sourceId":"m1"}],"processedMeetingIds":["m1"]})"};
    for (const bool signedInAgain : {false, true}) {
        SCOPED_TRACE(signedInAgain ? "another account" : "disconnected");
        // The answer is held back until release, so that the token can change while the scan is
        // under way.
        service.hold();
        auto result = probe(GranolaScanService::scan(3, "inbox", auth, defaults));
        ASSERT_TRUE(waitUntil([&] { return !service.requests().isEmpty(); }));
        if (signedInAgain)
            auth.saveToken(GranolaToken{"at-other", QStringLiteral("rt2"), "client", 3600, now});
        else
            defaults.remove(GranolaAuth::tokenDefaultsKey());
        service.release();
        ASSERT_TRUE(waitUntil([&] { return result->done; }));
        // The scan itself still succeeds and its cards are returned; only the recording is
        // skipped.
        ASSERT_TRUE(result->value);
        EXPECT_TRUE(ledger.scannedMeetingIds().isEmpty());
        // Puts the fixture's token back for the next round and for the closing scan.
        auth.saveToken(GranolaToken{"at-live", QStringLiteral("rt"), "client", 3600, now});
    }
    scan(); // unchanged token: recorded
    EXPECT_EQ(ledger.scannedMeetingIds(), QStringList{"m1"});
}

TEST_F(GranolaScan, WithoutATokenNothingIsSent) {
    defaults.remove(GranolaAuth::tokenDefaultsKey());
    const auto result = scan();
    ASSERT_TRUE(result->errorAs<GranolaAuthError>());
    EXPECT_EQ(result->errorAs<GranolaAuthError>()->kind(), GranolaAuthError::Kind::notConnected);
    // The missing token is noticed before any request goes out to the service.
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(GranolaScan, ReplyShapes) {
    struct Case {
        int status;
        QByteArray body;
        QStringList titles;          // of the cards, when the scan succeeds
        qsizetype meetings;
        QStringList ledger;          // afterwards (it starts empty)
        const char* error = nullptr; // the failure's text instead
    };
    const QByteArray card = R"({"title":"Send notes","sourceId":"m1"})";
    const QByteArray meeting =
        R"({"meeting_id":"m1","title":"Sync","captured_at":"2025-03-04T23:30:00Z","transcript":"t","summary":"s"})";
    // The ids to record come from processedMeetingIds when it has entries, as with "p1". When it
    // is absent, null or an empty list, the sourceId of each card is taken in card order, repeats
    // included, so two cards from m1 give m1 twice. A card without a source adds nothing. One card
    // of the wrong shape, such as a confidence given as a string, makes the whole answer
    // unreadable.
    const Case cases[] = {
        {200, "[]", {}, 0, {}},
        {200, R"({"cards":[]})", {}, 0, {}},
        {200, "[" + card + "," + R"({"title":"Call Bob","sourceId":"m1"})" + "]", {"Send notes", "Call Bob"}, 0,
         {"m1", "m1"}},
        {201, R"({"cards":[)" + card + R"(],"meetings":null,"processedMeetingIds":null})", {"Send notes"}, 0, {"m1"}},
        {200, R"({"cards":[)" + card + R"(],"meetings":[)" + meeting + R"(],"processedMeetingIds":[]})",
         {"Send notes"}, 1, {"m1"}},
        {200, R"({"cards":[)" + card + R"(],"processedMeetingIds":["p1"],"extra":1})", {"Send notes"}, 0, {"p1"}},
        {200, R"({"cards":[{"title":"No source"}]})", {"No source"}, 0, {}},
        {200, R"([{"sourceId":"m1"}])", {}, 0, {}, "The scan service returned an unreadable response."},
        {200, R"({"cards":[{"title":null}]})", {}, 0, {}, "The scan service returned an unreadable response."},
        {200, R"({"cards":[{"title":"x","confidence":"80"}]})", {}, 0, {},
         "The scan service returned an unreadable response."},
        {200, R"({"cards":[],"meetings":[{"meeting_id":"m1","title":"x","captured_at":"","transcript":""}]})", {}, 0,
         {}, "The scan service returned an unreadable response."},
        {200, R"({"meetings":[]})", {}, 0, {}, "The scan service returned an unreadable response."},
        {200, "", {}, 0, {}, "The scan service returned an unreadable response."},
        {500, R"({"error":"Granola is down"})", {}, 0, {}, "Granola is down"},
        {500, R"({"error":5,"message":"Try later"})", {}, 0, {}, "Try later"},
        {500, R"({"error":""})", {}, 0, {}, ""},
        {500, "{}", {}, 0, {}, "Scan failed with status 500."},
        {502, "<html>Bad gateway</html>", {}, 0, {}, "Bad gateway (HTTP 502)"},
        {502, "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title><style>h1{}</style></head>\n<body>"
              "<h1>Bad Gateway</h1>\n</body></html>\n",
         {}, 0, {}, "502 Bad Gateway"},
        {500, R"j({"error":"Worker failed:\n  at scan()\n  at run()"})j", {}, 0, {}, "Worker failed: at scan() at run()"},
        {503, "", {}, 0, {}, ""},
        {500, "\xff\xfe", {}, 0, {}, "Scan failed with status 500."},
        {404, R"(["error"])", {}, 0, {}, R"(["error"])"},
        {401, R"({"error":"token revoked"})", {}, 0, {}, "Granola not connected. Open Profile → Granola to connect."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.constData());
        // Each row starts without a ledger entry, so ids from an earlier row can't hide a missing
        // or extra one.
        defaults.remove(ScannedMeetingLedger::defaultsKey());
        scanReply = {c.status, c.body};
        const auto result = scan();
        // For an error status the text comes from "error" if that is a string, else from
        // "message". Line breaks in it become single blanks, and an HTML page shrinks to its title
        // or, without one, its text. Without usable text the status itself is named: "{}" with 500
        // gives "Scan failed with status 500.", and so do bytes that aren't UTF-8.
        if (c.error) {
            EXPECT_EQ(result->errorText(), QString::fromUtf8(c.error));
            // 401 is the exception: it is reported as not connected, and the server's own text is
            // dropped.
            EXPECT_EQ(bool(result->errorAs<GranolaScanServiceError>()), c.status != 401);
            // Looks for the key and not for an empty list, since a failed scan must not write the
            // entry at all.
            EXPECT_FALSE(defaults.contains(ScannedMeetingLedger::defaultsKey()));
            continue;
        }
        ASSERT_TRUE(result->value) << result->errorText().toStdString();
        QStringList titles;
        for (const Card& card : result->value->cards)
            titles << card.title;
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(result->value->meetings.size(), c.meetings);
        EXPECT_EQ(ledger.scannedMeetingIds(), c.ledger);
    }
}

// What the system says of the network when the request failed decides the
// wording: offline, or a service that cannot be reached.
TEST_F(GranolaScan, UnreachableServiceIsATransportError) {
    // The address set by the fixture is replaced for this test only; SetUp sets it again for the
    // next one.
    qputenv("VANTLE_SERVICE_URL", HttpTestServer::closedBaseUrl().toUtf8());
    using Kind = MeetingTransportError::Kind;
    // The request fails in the same way both times, so the different kinds can come only from the
    // connectivity source.
    for (const auto& [offline, kind] : {std::pair{false, Kind::cannotConnectToHost},
                                        std::pair{true, Kind::notConnectedToInternet}}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        Connectivity::setSourceForTesting([offline] { return offline; });
        const auto result = scan();
        ASSERT_TRUE(result->errorAs<MeetingTransportError>());
        EXPECT_EQ(result->errorAs<MeetingTransportError>()->kind(), kind);
        // The message opens with the offline wording exactly when the source says offline.
        EXPECT_EQ(scanNetworkErrorMessage(*result->errorAs<MeetingTransportError>()).startsWith("You're offline."),
                  offline);
    }
    // The source is global, and the fixture's TearDown resets only the browser and the clock.
    Connectivity::setSourceForTesting({});
}

TEST_F(GranolaScan, SuggestionsBecomeInboxCards) {
    // The first card is complete and keeps its id. The second repeats that id and the third has
    // one that isn't a UUID, so both get a new one: ids must be unique within an answer and must
    // have the form of a UUID.
    scanReply.body = R"({"cards":[
        {"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","title":"Ship it","description":"d","contextSnippet":"c",
         "topicKey":"t","sourceId":"m1","sourceMeetingTitle":"Sync","confidence":82.5,"cardType":"decision"},
        {"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","title":"Same id","cardType":"Decision"},
        {"id":"../../etc","title":"Unsafe id","description":null},
        {"id":"","title":"Empty id"}
    ]})";
    const auto result = scan();
    ASSERT_TRUE(result->value);
    const QList<Card>& cards = result->value->cards;
    ASSERT_EQ(cards.size(), 4);

    const Card& first = cards[0];
    EXPECT_EQ(first.id, "6F9619FF-8B86-D011-B42D-00CF4FC964FF");
    EXPECT_EQ(first.columnId, "inbox");
    EXPECT_EQ(first.description, "d");
    // The snippet from the service goes to contextSnippet alone; context is a field of its own and
    // stays unset.
    EXPECT_EQ(first.context, std::nullopt);
    EXPECT_EQ(first.contextSnippet, "c");
    EXPECT_EQ(first.topicKey, "t");
    EXPECT_EQ(first.sourceId, "m1");
    EXPECT_EQ(first.sourceMeetingTitle, "Sync");
    EXPECT_EQ(first.confidence, 82.5);
    EXPECT_EQ(first.cardType, CardType::decision);
    EXPECT_EQ(first.source, CardSource::granola);
    // The answer holds no creation time, so the card takes the time of the fixed clock.
    EXPECT_EQ(first.createdAt, now);
    EXPECT_TRUE(first.isNew);
    EXPECT_FALSE(first.isDone);
    EXPECT_TRUE(first.tags.isEmpty());
    EXPECT_EQ(first.priority, std::nullopt);

    for (qsizetype i = 1; i < cards.size(); ++i) {
        SCOPED_TRACE(cards[i].title.toStdString());
        // The position is the card's index in the answer, which keeps the service's order in the
        // column.
        EXPECT_EQ(cards[i].position, i);
        // Types are matched by exact case: "Decision" isn't known and becomes a task, as does a
        // card that names no type.
        EXPECT_EQ(cards[i].cardType, CardType::task);
        EXPECT_EQ(cards[i].confidence, std::nullopt);
        EXPECT_TRUE(kUpperUuid.match(cards[i].id).hasMatch()) << "a new id: " << cards[i].id.toStdString();
        EXPECT_NE(cards[i].id, first.id);
    }
    // A null description reads the same as a missing one and doesn't make the answer unreadable.
    EXPECT_EQ(cards[2].description, std::nullopt);
}

TEST_F(GranolaScan, MeetingsAndTheirCaptureTimes) {
    const auto meetingWith = [](const QString& capturedAt) {
        return QJsonObject{{"meeting_id", "m1"}, {"title", "Sync"}, {"captured_at", capturedAt},
                           {"transcript", "Ada: hi"}, {"summary", "Short"}};
    };
    const double march4 = double(QDateTime(QDate(2025, 3, 4), QTime(23, 30), Qt::UTC).toSecsSinceEpoch());
    // A time needs the "T" and a zone. Offsets are taken out: 01:30 at +02:00 on March 5 is 23:30
    // UTC on March 4, and 20:00 at -03:30 is the same moment. A fraction of a second is kept. A
    // blank in place of the "T" or a day that doesn't exist, such as February 30, makes the time
    // unreadable.
    const std::pair<const char*, double> cases[] = {
        {"2025-03-04T23:30:00Z", march4},
        {"2025-03-04T23:30:00.250Z", march4 + 0.25},
        {"2025-03-05T01:30:00+02:00", march4},
        {"2025-03-04T20:00:00-03:30", march4},
        {"2025-03-04", 0},          // no time: the time of the scan
        {"2025-03-04 23:30:00Z", 0},
        {"2025-02-30T10:00:00Z", 0},
        {"yesterday", 0},
    };
    for (const auto& [capturedAt, expected] : cases) {
        SCOPED_TRACE(capturedAt);
        scanReply.body = QJsonDocument(QJsonObject{{"cards", QJsonArray{}},
                                                   {"meetings", QJsonArray{meetingWith(capturedAt)}}})
                             .toJson();
        const auto result = scan();
        ASSERT_TRUE(result->value);
        // An unreadable time costs neither the meeting nor the scan.
        ASSERT_EQ(result->value->meetings.size(), 1);
        // 0 marks the rows that fall back to the clock. This works because no row expects the
        // epoch itself.
        EXPECT_EQ(result->value->meetings[0],
                  (GranolaMeetingArtifact{"m1", "Sync", expected ? expected : now, "Ada: hi", "Short"}));
    }
}
