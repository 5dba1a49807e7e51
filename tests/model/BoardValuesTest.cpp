/*
 * Checks the value behaviour of the board's records and of the text helpers beside them, without a
 * database or files on disk. Equality and hashing are tested together, because QSet, QHash and
 * std::unordered_set need equal values to have equal hashes. The later tests run tables of typed
 * text through the enumeration, tag name and file name functions and compare exact results. The
 * tests share no state, so their order does not matter.
 */
#include "model/Card.h"
#include "model/CardEvent.h"
#include "model/Column.h"
#include "model/FileEntry.h"
#include "model/FileNames.h"
#include "model/FileShare.h"
#include "model/TagName.h"

#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

#include <unordered_set>

using namespace vantle;

// A set or hash of cards holds one entry per id, whatever the other fields say: a and b differ in
// title, position and isDone yet collapse to one element, and become two once b.id is C2.
TEST(BoardValues, CardsAreEqualByIdAlone) {
    Card a;
    a.id = "C1";
    a.title = "first";
    Card b = a;
    b.title = "second";
    b.position = 7;
    b.isDone = true;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(QSet<Card>({a, b}).size(), 1);
    EXPECT_EQ((std::unordered_set<Card>{a, b}.size()), 1u);
    b.id = "C2";
    EXPECT_NE(a, b);
    EXPECT_EQ(QSet<Card>({a, b}).size(), 2);
}

TEST(BoardValues, OtherRecordsCompareEveryField) {
    const Column column{"K", "Doing", 1, ColumnType::standard, 5};
    Column moved = column;
    moved.position = 2;
    EXPECT_NE(column, moved);
    EXPECT_EQ(column, (Column{"K", "Doing", 1, ColumnType::standard, 5}));
    EXPECT_EQ(qHash(column), qHash(Column{"K", "Doing", 1, ColumnType::standard, 5}));

    EXPECT_NE((Tag{"T", "Q3", "#fff", 1}), (Tag{"T", "q3", "#fff", 1}));

    const CardEvent event{"E", "C", CardEvent::Kind::moved, CardEvent::Actor::user, std::nullopt, 3};
    CardEvent withEmptyDetail = event;
    // A null QString inside a filled optional is still a value, so it must differ from
    // std::nullopt; otherwise an event with an empty detail would equal one with no detail.
    withEmptyDetail.detail = QString();
    EXPECT_NE(event, withEmptyDetail);
    EXPECT_EQ(qHash(event), qHash(CardEvent(event)));

    const FileEntry entry{"F", "/n", "a.md", "a", "h1", 1, 2};
    FileEntry rehashed = entry;
    rehashed.contentHash = "h2";
    EXPECT_NE(entry, rehashed);
    EXPECT_EQ(QSet<FileEntry>({entry, entry}).size(), 1);
}

TEST(BoardValues, FileSharesCompareAllSixFieldsAndKeyByPath) {
    const FileShare share{"/notes", "plan.md", "tok", "manage-1", 100, 200};
    FileShare otherManager = share;
    otherManager.manageToken = "manage-2";
    EXPECT_NE(share, otherManager);
    EXPECT_EQ(share, (FileShare{"/notes", "plan.md", "tok", "manage-1", 100, 200}));
    FileShare resynced = share;
    // Moving the time from 200 to 200.5 must count as a difference, so the comparison may not cut
    // times to whole seconds.
    resynced.lastSyncedAt = 200.5;
    EXPECT_NE(share, resynced);

    QHash<FileSharePath, FileShare> shares;
    shares.insert(share.path(), share);
    EXPECT_TRUE(shares.contains(FileSharePath{"/notes", "plan.md"}));
    EXPECT_FALSE(shares.contains(FileSharePath{"/notes", "Plan.md"}));
}

TEST(BoardValues, ShareUrlKeepsTheTokenInsideItsPathSegment) {
    const QUrl base("https://vantle.example");
    const auto url = [&](const QString& token, const QUrl& from) {
        return FileShare{"/n", "a.md", token, "m", 0, 0}.shareURL(from);
    };
    EXPECT_EQ(url("abc-DEF_123", base).toString(), "https://vantle.example/n/abc-DEF_123");
    // A base address ending in a slash must give the same result as one without it, with no double
    // slash before "n".
    EXPECT_EQ(url("abc", QUrl("https://vantle.example/")).toString(), "https://vantle.example/n/abc");

    // A token can never move the address to another path, query, fragment or host.
    for (const QString token : {"../../api/settings", "a?x=1#frag", "@evil.test/x", "a b%2F"}) {
        const QUrl shared = url(token, base);
        ASSERT_TRUE(shared.isValid()) << token.toStdString();
        EXPECT_EQ(shared.host(), "vantle.example");
        EXPECT_FALSE(shared.hasQuery());
        EXPECT_FALSE(shared.hasFragment());
        // The whole token is escaped as one segment, its own slashes and percent signs included:
        // "a b%2F" becomes "a%20b%252F", which decodes once to the original token.
        EXPECT_EQ(shared.path(QUrl::FullyEncoded), "/n/" + QUrl::toPercentEncoding(token));
        EXPECT_EQ(shared.path(QUrl::FullyDecoded), "/n/" + token);
    }
}

TEST(BoardValues, EnumerationTextValuesMatchExactly) {
    EXPECT_EQ(fromString<ColumnType>(u"done"), ColumnType::done);
    EXPECT_EQ(fromString<CardEvent::Kind>(u"claude_session"), CardEvent::Kind::claudeSession);
    EXPECT_EQ(fromString<CardEvent::Kind>(u"file_linked"), CardEvent::Kind::fileLinked);
    EXPECT_EQ(toString(CardEvent::Kind::fileLinked), "file_linked");
    // None of these texts belongs to any of the three enumerations: matching is case-sensitive,
    // does not trim, and wants the stored text claude_session rather than the enumerator's
    // spelling claudeSession.
    for (const char16_t* text : {u"claudeSession", u"High", u" done", u"done ", u"", u"DONE"}) {
        EXPECT_FALSE(fromString<CardEvent::Kind>(text));
        EXPECT_FALSE(fromString<Priority>(text));
        EXPECT_FALSE(fromString<ColumnType>(text));
    }

    EXPECT_EQ(allCases<ColumnType>(),
              (std::array{ColumnType::identified, ColumnType::standard, ColumnType::review, ColumnType::done}));
    EXPECT_EQ(allCases<Priority>(), (std::array{Priority::high, Priority::medium, Priority::low}));

    // The argument serves only to deduce the enumeration type E; its value is not used.
    const auto roundTrips = []<typename E>(E) {
        for (E value : allCases<E>())
            EXPECT_EQ(fromString<E>(toString(value)), value) << toString(value).toStdString();
    };
    roundTrips(ColumnType{});
    roundTrips(CardSource{});
    roundTrips(Priority{});
    roundTrips(CardType{});
    roundTrips(CardEvent::Kind{});
    roundTrips(CardEvent::Actor{});
}

TEST(BoardValues, NormalizedTagNames) {
    const QString tab = "\t", nbsp = QString(QChar(0x00A0)), lineSeparator = QString(QChar(0x2028));
    const struct {
        QString typed;
        std::optional<QString> expected;
    } cases[] = {
        {"  Road   map" + tab + "Q3 ", "Road map Q3"},
        {" Q3  planning ", "Q3 planning"},
        {"URGENT", "URGENT"},
        {"a" + nbsp + nbsp + "b" + lineSeparator + "c", "a b c"},
        {"\n  \t", std::nullopt},
        {"", std::nullopt},
        {nbsp + "\r\n" + QString(QChar(0x0085)), std::nullopt},
        {"single", "single"},
    };
    // Each run of white space, Unicode separators included, shrinks to one space and the ends are
    // trimmed, while letter case stays. Input with nothing left gives std::nullopt, not an empty
    // string.
    for (const auto& c : cases)
        EXPECT_EQ(normalizedTagName(c.typed), c.expected) << c.typed.toStdString();
}

TEST(BoardValues, FileNamesForRename) {
    const struct {
        QString typed;
        QString oldName;
        QString expected;
    } cases[] = {
        {"Plan", "notes.md", "Plan.md"},
        {"Plan.MDX", "notes.md", "Plan.MDX"},
        {"Plan.txt", "notes.Markdown", "Plan.txt.Markdown"},
        {"Plan", "notes", "Plan.md"},
        {" Plan ", "a.md", "Plan.md"},
        {"   ", "a.md", ""},
        {"\n\t", "a.md", ""},
        {"v1.2", "draft.markdown", "v1.2.markdown"},
        {"Report.markdown", "notes.txt", "Report.markdown"},
    };
    // A typed Markdown extension is kept in any case, as in Plan.MDX. Otherwise the old name's
    // Markdown extension is appended with its own spelling, so "Plan.txt" over "notes.Markdown"
    // gives "Plan.txt.Markdown"; an old name without one gives ".md". Blank input gives an empty
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(fileNameForRename(c.typed, c.oldName), c.expected)
            << c.typed.toStdString() << " / " << c.oldName.toStdString();
}

TEST(BoardValues, FileIndexSetsAreExact) {
    const QSet<QString>& ignored = FileEntry::ignoredDirectoryNames();
    // The size together with the eight lookups below proves the set holds these names and no
    // others.
    EXPECT_EQ(ignored.size(), 8);
    for (const char* name : {"node_modules", "dist", "build", "DerivedData", "target", "vendor", "__pycache__", ".venv"})
        EXPECT_TRUE(ignored.contains(name)) << name;
    for (const char* name : {"Build", "derivedData", "NODE_MODULES", ".git", "venv"})
        EXPECT_FALSE(ignored.contains(name)) << name;
    EXPECT_EQ(FileEntry::markdownExtensions(), (QSet<QString>{"md", "markdown", "mdx"}));
    // Equal addresses show that repeated calls return the same set, not a fresh copy.
    EXPECT_EQ(&FileEntry::ignoredDirectoryNames(), &ignored);
}
