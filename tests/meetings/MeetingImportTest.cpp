/*
 * Drives importGranolaMeetings through stub callbacks and checks the returned outcome, the
 * callbacks' recorded calls and the printed log. A test sets the fixture's inputs, run() builds
 * the callbacks, waits for the coroutine and captures stdout, and the assertions then compare the
 * records. Control passes from the connection and inbox checks to the scan, then to writing
 * meeting files, offering cards and linking accepted cards to files. One test swaps the stubbed
 * scan for the real scan service pointed at a closed port.
 */
#include "support/QtPrinters.h"
#include "GranolaTestSupport.h"
#include "support/TaskProbe.h"

#include "meetings/GranolaAuthError.h"
#include "meetings/GranolaScanServiceError.h"
#include "meetings/MeetingImport.h"
#include "meetings/MeetingTransportError.h"
#include "support/TestUtil.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantle;
using namespace vantle::test;

namespace {

// Because the body contains co_return, this is a coroutine: the rethrown exception is held in the
// task and surfaces where the import awaits it, not at the call to scan. Both parameters are taken
// by value so they live in the coroutine frame.
QCoro::Task<GranolaScanResult> answer(GranolaScanResult result, std::exception_ptr failure) {
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

// The id is derived from the title, so expected links can be read straight from the test, as in
// "id-Fallback". Titles must therefore be distinct within a test that checks links.
Card suggestion(const QString& title, std::optional<QString> sourceId = {},
                std::optional<QString> meetingTitle = {}, std::optional<double> confidence = {}) {
    Card card;
    card.id = QStringLiteral("id-") + title;
    card.columnId = QStringLiteral("inbox");
    card.title = title;
    card.source = CardSource::granola;
    card.sourceId = std::move(sourceId);
    card.sourceMeetingTitle = std::move(meetingTitle);
    card.confidence = confidence;
    return card;
}

GranolaMeetingArtifact meeting(const QString& id, const QString& title) { return {id, title, 0, "t", "s"}; }

// The board side of an import: what the six operations were asked, and what
// they answer.
class MeetingImport : public ::testing::Test {
protected:
    // The callbacks capture the fixture and read its fields when called, not when built. A test
    // can thus change an input between two runs, but the fixture has to outlive the import task.
    GranolaImportDependencies dependencies() {
        GranolaImportDependencies deps;
        deps.isConnected = [this] { return connected; };
        deps.inboxColumnId = [this] { return inbox; };
        // The title is recorded before the answer is decided, so offered also contains the cards
        // that were refused.
        deps.addCard = [this](const Card& card) {
            offered << card.title;
            return !refused.contains(card.title);
        };
        deps.scan = [this](int days, QString columnId) {
            scans << QStringLiteral("%1 %2").arg(days).arg(columnId);
            return answer(reply, failure);
        };
        // A listed meeting id throws instead of returning an entry. Otherwise the entry's id is
        // the meeting id with a prefix, so "m4" becomes "file-m4" in links and in the log.
        deps.writeMeeting = [this](const GranolaMeetingArtifact& m) {
            if (failingMeetings.contains(m.meetingId))
                throw Error(QStringLiteral("disk full"));
            return FileEntry{QStringLiteral("file-") + m.meetingId, "/notes", "meetings/" + m.meetingId + ".md",
                             m.title, std::nullopt, 0, 0};
        };
        // Throwing comes before recording, so links holds successful links only.
        deps.linkFile = [this](const QString& fileId, const QString& cardId) {
            if (failingLinks.contains(cardId))
                throw Error(QStringLiteral("no such card"));
            links << fileId + QStringLiteral(" -> ") + cardId;
        };
        return deps;
    }

    // The wait has to finish before the captured output is fetched, or late log lines would be
    // missed. If the import throws or never completes, the placeholder outcome makes the caller's
    // comparison fail instead of reading an empty optional.
    GranolaImportOutcome run() {
        testing::internal::CaptureStdout();
        auto result = probe(importGranolaMeetings(3, dependencies()));
        EXPECT_TRUE(waitUntil([&] { return result->done; }));
        log = QString::fromUtf8(testing::internal::GetCapturedStdout()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_FALSE(result->error) << "the import threw";
        return result->value.value_or(GranolaImportOutcome::failed(QStringLiteral("(did not finish)")));
    }

    // Inputs of the stubs. The defaults describe a connected account with an inbox and a scan that
    // succeeds with an empty reply.
    bool connected = true;
    std::optional<QString> inbox = QStringLiteral("inbox");
    GranolaScanResult reply;
    std::exception_ptr failure;
    // Refusals are matched by card title, failing meetings by meeting id and failing links by card
    // id, so each set needs its own kind of key.
    QSet<QString> refused;
    QSet<QString> failingMeetings;
    QSet<QString> failingLinks;

    // What the callbacks saw. The first three lists grow across several runs in one test, while
    // log is replaced by each run.
    QStringList scans;
    QStringList offered;
    QStringList links;
    QStringList log;
};

} // namespace

TEST_F(MeetingImport, OutcomeOfEveryWayTheScanCanEnd) {
    struct Case {
        const char* name;
        bool connected;
        bool hasInbox;
        std::exception_ptr failure;
        GranolaImportOutcome outcome;
        // Whether the scan callback is expected to be reached. It is false for the two cases that
        // a check ahead of the scan already ends.
        bool scanned;
    };
    using Outcome = GranolaImportOutcome;
    using Net = QNetworkReply::NetworkError;
    auto transport = [](Net code) { return std::make_exception_ptr(MeetingTransportError(code, "Socket gone")); };
    // The connection can be found missing before the scan or by the scan itself, and both give the
    // same outcome. The host lookup case passes true as a third argument and gets the offline
    // text; without it, the same network code names the unreachable host, as the next test shows.
    const Case cases[] = {
        {"disconnected", false, true, {}, Outcome::notConnected(), false},
        {"no inbox", true, false, {}, Outcome::failed("No inbox column. Create one in the board first."), false},
        {"scan: not connected", true, true, std::make_exception_ptr(GranolaAuthError::notConnected()),
         Outcome::notConnected(), true},
        {"refresh refused", true, true, std::make_exception_ptr(GranolaAuthError::refreshFailed("invalid_grant")),
         Outcome::failed(GranolaAuthError::refreshFailed("invalid_grant").description()), true},
        {"service message", true, true, std::make_exception_ptr(GranolaScanServiceError::backend("Granola is down")),
         Outcome::failed("Granola is down"), true},
        {"unreadable", true, true, std::make_exception_ptr(GranolaScanServiceError::invalidResponse()),
         Outcome::failed("The scan service returned an unreadable response."), true},
        {"offline", true, true, transport(Net::TemporaryNetworkFailureError),
         Outcome::failed("You're offline. Check your connection and try again."), true},
        {"host lookup failed while offline", true, true,
         std::make_exception_ptr(MeetingTransportError(Net::HostNotFoundError, "Host not found", true)),
         Outcome::failed("You're offline. Check your connection and try again."), true},
        {"timed out", true, true, transport(Net::TimeoutError),
         Outcome::failed("Scan timed out. Try again in a moment."), true},
        {"dropped", true, true, transport(Net::RemoteHostClosedError),
         Outcome::failed("Network connection dropped during scan. Try again."), true},
        {"other transport", true, true, transport(Net::ProtocolFailure), Outcome::failed("Network error: Socket gone"),
         true},
        {"anything else", true, true, std::make_exception_ptr(Error("The data isn't valid JSON.")),
         Outcome::failed("Scan failed: The data isn't valid JSON."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connected = c.connected;
        inbox = c.hasInbox ? std::optional<QString>("inbox") : std::nullopt;
        failure = c.failure;
        // The list accumulates over runs, so without this the second case that scans would see two
        // entries instead of one.
        scans.clear();
        EXPECT_EQ(run(), c.outcome);
        EXPECT_EQ(scans, c.scanned ? QStringList{"3 inbox"} : QStringList{});
        // No way of failing may hand a card to the board.
        EXPECT_TRUE(offered.isEmpty());
    }
}

// Only the host part of the service URL appears in the message, without the scheme. A refused
// connection and a failed lookup share one text.
TEST_F(MeetingImport, HostThatCannotBeReachedIsNamed) {
    qputenv("VANTLE_SERVICE_URL", "https://scan.example.test");
    failure = std::make_exception_ptr(MeetingTransportError(QNetworkReply::ConnectionRefusedError, "refused"));
    EXPECT_EQ(run(), GranolaImportOutcome::failed("Can't reach scan.example.test. The scan service may be down."));
    failure = std::make_exception_ptr(MeetingTransportError(QNetworkReply::HostNotFoundError, "not found"));
    EXPECT_EQ(run(), GranolaImportOutcome::failed("Can't reach scan.example.test. The scan service may be down."));
}

// A real scan against a service nobody listens on fails with the refused
// connection's text, not as a crash or a silent nothing.
TEST_F(GranolaFixture, ImportOfAScanThatCannotConnect) {
    qputenv("VANTLE_SERVICE_URL", HttpTestServer::closedBaseUrl().toUtf8());
    auth.saveToken(GranolaToken{"at-live", QStringLiteral("rt"), "client", 3600, now});
    // The callbacks for adding cards, writing meetings and linking stay unset, because a failed
    // scan ends the import before they are needed.
    GranolaImportDependencies deps;
    deps.isConnected = [] { return true; };
    deps.inboxColumnId = [] { return std::optional<QString>("inbox"); };
    deps.scan = [this](int days, QString columnId) {
        return GranolaScanService::scan(days, std::move(columnId), auth, defaults);
    };
    auto result = probe(importGranolaMeetings(3, deps));
    ASSERT_TRUE(waitUntil([&] { return result->done; }, 10000));
    // Stops the test here if the import threw, since the next line dereferences the value.
    ASSERT_TRUE(result->value);
    EXPECT_EQ(*result->value, GranolaImportOutcome::failed("Can't reach 127.0.0.1. The scan service may be down."));
}

// The outcome counts cards, not files, so two written meetings and no cards still mean nothing
// new. Files are written in reply order, m2 then m1, while the logged lookup keys are sorted.
TEST_F(MeetingImport, TwoMeetingsWithoutCardsWriteTwoFilesAndFindNothingNew) {
    reply.meetings = {meeting("m2", "Retro"), meeting("m1", "Weekly Sync")};
    EXPECT_EQ(run(), GranolaImportOutcome::nothingNew());
    EXPECT_EQ(log, (QStringList{
                       "[granola-scan] received meetings=2 cards=0",
                       "[granola-scan] wrote meeting id=m2 title=Retro \u2192 fileEntry=file-m2",
                       "[granola-scan] wrote meeting id=m1 title=Weekly Sync \u2192 fileEntry=file-m1",
                       "[granola-scan] fileByMeetingId keys=[\"m1\", \"m2\"]",
                       "[granola-scan] fileByTitleLower keys=[\"retro\", \"weekly sync\"]",
                   }));
}

// The bound is inclusive: 69.99 is dropped and 70.0 kept. NaN compares false with everything, so a
// check that merely drops values below 70 would let it through; it has to be dropped too. That
// leaves three of the five cards.
TEST_F(MeetingImport, ConfidenceBelowSeventyIsDroppedAndAbsentIsKept) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    reply.cards = {suggestion("Low", {}, {}, 69.99), suggestion("Exact", {}, {}, 70.0), suggestion("Unrated"),
                   suggestion("High", {}, {}, 99.5), suggestion("Not a number", {}, {}, nan)};
    EXPECT_EQ(run(), GranolaImportOutcome::imported(3));
    // Filtered cards are never offered to the board, and the survivors keep the reply's order.
    EXPECT_EQ(offered, (QStringList{"Exact", "Unrated", "High"}));
}

// The id is looked up first and the lower-cased title second. "By id" finds m4 although its title
// matches nothing. "Fallback" names m2, whose file failed, so "WEEKLY sync" is looked up as
// "weekly sync" and yields file-m3. "Orphan" matches neither way and stays unlinked.
TEST_F(MeetingImport, CardsAreLinkedByMeetingIdThenByTitleAndFailuresDoNotStopTheRun) {
    reply.meetings = {meeting("m1", "Weekly Sync"), meeting("m2", "Design Review"), meeting("m3", "weekly SYNC"),
                      meeting("m4", "Budget")};
    // A meeting whose write throws enters neither lookup map, so "design review" is missing from
    // the logged title keys as well.
    failingMeetings = {"m2"};
    reply.cards = {
        suggestion("By id", "m4", "Something else"),
        // Its meeting's file failed; another meeting has its title up to case.
        suggestion("Fallback", "m2", "WEEKLY sync"),
        suggestion("No id", "", "budget"),
        suggestion("Already there", "m1"),
        suggestion("Unlinkable", "m1"),
        suggestion("Orphan", "m9", "Nobody"),
    };
    refused = {"Already there"};
    failingLinks = {"id-Unlinkable"};

    // Six cards are offered and one is refused, which leaves five. "Unlinkable" and "Orphan" count
    // although they end without a link, because the number reflects cards accepted by the board.
    EXPECT_EQ(run(), GranolaImportOutcome::imported(5));
    EXPECT_EQ(offered, (QStringList{"By id", "Fallback", "No id", "Already there", "Unlinkable", "Orphan"}));
    // The later of two meetings with the same lower-cased title wins.
    EXPECT_EQ(links, (QStringList{"file-m4 -> id-By id", "file-m3 -> id-Fallback", "file-m4 -> id-No id"}));
    // "Already there" has no line of its own: a refused card is skipped before any file is looked
    // up for it.
    EXPECT_EQ(log, (QStringList{
                       "[granola-scan] received meetings=4 cards=6",
                       "[granola-scan] wrote meeting id=m1 title=Weekly Sync \u2192 fileEntry=file-m1",
                       "[granola-scan] writeMeeting FAILED id=m2 title=Design Review: disk full",
                       "[granola-scan] wrote meeting id=m3 title=weekly SYNC \u2192 fileEntry=file-m3",
                       "[granola-scan] wrote meeting id=m4 title=Budget \u2192 fileEntry=file-m4",
                       "[granola-scan] fileByMeetingId keys=[\"m1\", \"m3\", \"m4\"]",
                       "[granola-scan] fileByTitleLower keys=[\"budget\", \"weekly sync\"]",
                       "[granola-scan] card 'By id' sid='m4' title='Something else' \u2192 branch=sourceId",
                       "[granola-scan] linked file=file-m4 \u2192 card=id-By id",
                       "[granola-scan] card 'Fallback' sid='m2' title='WEEKLY sync' \u2192 branch=title",
                       "[granola-scan] linked file=file-m3 \u2192 card=id-Fallback",
                       "[granola-scan] card 'No id' sid='' title='budget' \u2192 branch=title",
                       "[granola-scan] linked file=file-m4 \u2192 card=id-No id",
                       "[granola-scan] card 'Unlinkable' sid='m1' title='' \u2192 branch=sourceId",
                       "[granola-scan] linkFileToCard FAILED file=file-m1 card=id-Unlinkable: no such card",
                       "[granola-scan] card 'Orphan' sid='m9' title='Nobody' \u2192 branch=none",
                   }));
}

// When no card is accepted, the result is the nothing-new outcome rather than an import of zero
// cards.
TEST_F(MeetingImport, EveryCardRefusedIsNothingNew) {
    reply.cards = {suggestion("Twin")};
    refused = {"Twin"};
    EXPECT_EQ(run(), GranolaImportOutcome::nothingNew());
    EXPECT_EQ(offered, QStringList{"Twin"});
}
