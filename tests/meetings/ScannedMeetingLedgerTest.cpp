/*
 * Checks the list of already scanned meeting ids that is kept as JSON in the application defaults.
 * Recording loads the stored entries, moves or appends the given ids with the current time and
 * saves, and saving is the step that drops old entries. The tests control time through the clock
 * source and look at the raw stored bytes where the format matters.
 */
#include "support/QtPrinters.h"
#include "meetings/ScannedMeetingLedger.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ctime>

using namespace vantle;
using Entry = ScannedMeetingLedger::ScannedEntry;

namespace {
// Distance in seconds between the Unix epoch and the start of 2001 in UTC. The clock's 1750000000
// is thus stored as 771692800.
constexpr double k2001 = 978307200.0;

class ScannedMeetingLedgerTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setSourceForTesting([this] { return now; }); }
    void TearDown() override { Clock::setSourceForTesting({}); }

    QByteArray stored() const { return defaults.data(ScannedMeetingLedger::defaultsKey()).value_or("(none)"); }

    double now = 1'750'000'000;
    Defaults& defaults = Defaults::standard();
    ScannedMeetingLedger ledger{defaults};
};
} // namespace

TEST_F(ScannedMeetingLedgerTest, RecordingMovesIdsToTheEndWithTheirNewTime) {
    ledger.recordScannedMeetings({"m1", "m2"});
    const double first = now;
    now += 60;
    ledger.recordScannedMeetings({"m1"});
    EXPECT_EQ(ledger.loadScannedEntries(), (QList<Entry>{{"m2", first}, {"m1", now}}));

    // Earlier entries for an id are replaced, but duplicates within one call are both kept.
    ledger.recordScannedMeetings({"m3", "m3"});
    EXPECT_EQ(ledger.scannedMeetingIds(), (QStringList{"m2", "m1", "m3", "m3"}));
    ledger.recordScannedMeetings({"M2"});
    EXPECT_EQ(ledger.scannedMeetingIds(), (QStringList{"m2", "m1", "m3", "m3", "M2"})) << "ids match exactly";
}

TEST_F(ScannedMeetingLedgerTest, StoresDataWithSecondsSince2001) {
    ledger.recordScannedMeetings({"m1"});
    const QJsonDocument document = QJsonDocument::fromJson(stored());
    EXPECT_EQ(document.array(), (QJsonArray{QJsonObject{{"meetingId", "m1"}, {"scannedAt", now - k2001}}}));
    EXPECT_EQ(defaults.kindOf(ScannedMeetingLedger::defaultsKey()), Defaults::Kind::Data);
}

// One element with a missing field or a wrong type makes the whole value read as empty; there is
// no partial result.
TEST_F(ScannedMeetingLedgerTest, UnreadableValuesReadAsEmpty) {
    const QByteArray unreadable[] = {
        "garbage", R"("m1")", R"({"meetingId":"m1","scannedAt":1})", R"([{"meetingId":"m1"}])",
        R"([{"meetingId":1,"scannedAt":1}])", R"([{"meetingId":"m1","scannedAt":"1"}])",
    };
    for (const QByteArray& value : unreadable) {
        SCOPED_TRACE(value.constData());
        defaults.setData(ScannedMeetingLedger::defaultsKey(), value);
        EXPECT_TRUE(ledger.loadScannedEntries().isEmpty());
        // Recording no ids must return before saving, or the unreadable value would be replaced by
        // an empty list.
        ledger.recordScannedMeetings({});
        EXPECT_EQ(stored(), value) << "an empty record touches nothing";
    }
    defaults.setString(ScannedMeetingLedger::defaultsKey(), R"([{"meetingId":"m1","scannedAt":1}])");
    EXPECT_TRUE(ledger.loadScannedEntries().isEmpty()) << "a string is not the ledger's data";

    // The first real record replaces the unreadable value with a fresh list.
    ledger.recordScannedMeetings({"m9"});
    EXPECT_EQ(ledger.loadScannedEntries(), (QList<Entry>{{"m9", now}}));
}

// Thirty calendar days in the local zone: across the change to summer time
// that is an hour less than thirty times a day.
TEST_F(ScannedMeetingLedgerTest, SaveDropsEntriesOfThirtyCalendarDays) {
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    now = double(QDateTime(QDate(2025, 4, 10), QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch());
    // Berlin's clocks go forward on 30 March 2025, so these two noons are 2588400 seconds apart
    // rather than 2592000.
    const double cutoff = double(QDateTime(QDate(2025, 3, 11), QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch());
    ASSERT_EQ(now - cutoff, 30 * 86400.0 - 3600);

    // An entry exactly at the cutoff is dropped and one a second later is kept. Subtracting thirty
    // times 86400 seconds would put the cutoff an hour earlier and wrongly keep "at-cutoff".
    ledger.saveScannedEntries({{"at-cutoff", cutoff}, {"second-later", cutoff + 1}, {"older", cutoff - 86400}});
    EXPECT_EQ(ledger.scannedMeetingIds(), (QStringList{"second-later"}));
}

TEST_F(ScannedMeetingLedgerTest, OldEntriesAreSentUntilTheNextSave) {
    ledger.recordScannedMeetings({"m1", "m2"});
    // Reading does not filter by age, so both ids are still returned after 31 days. Recording m3
    // saves the list and thereby removes them.
    now += 31 * 86400.0;
    EXPECT_EQ(ledger.scannedMeetingIds(), (QStringList{"m1", "m2"}));
    ledger.recordScannedMeetings({"m3"});
    EXPECT_EQ(ledger.loadScannedEntries(), (QList<Entry>{{"m3", now}}));
}
