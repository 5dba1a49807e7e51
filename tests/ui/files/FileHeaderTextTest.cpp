// The texts of the open file's header and of the tag dots.
#include "support/QtPrinters.h"

#include "ui/files/FileHeaderText.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

// Calls the functions that word the file header and the tag dots with fixed values and compares
// the exact text, with no window or store needed. Where there is nothing to show, the status and
// the overflow are an empty optional rather than an empty string.
TEST(FileHeaderText, StatusFollowsLoadingThenUnsavedEdits) {
    struct Case {
        bool showLoading;
        std::optional<QString> loadingId;
        bool dirty;
        std::optional<QString> expected;
    };
    // Loading wins over unsaved edits, but only if it may be shown and the file being read is this
    // one, "f". Otherwise the edits decide.
    const QList<Case> cases{
        {true, QString("f"), false, QString("Loading\u2026")},
        {true, QString("f"), true, QString("Loading\u2026")},
        {true, QString("other"), true, QString("Saving\u2026")}, // another file's slow read
        {false, QString("f"), true, QString("Saving\u2026")},    // a read under 200 ms shows nothing
        {false, QString("f"), false, std::nullopt},
        {false, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileHeaderText::status(c.showLoading, c.loadingId, c.dirty, "f"), c.expected);
}

TEST(FileHeaderText, LinkedCardsAndCardTitles) {
    EXPECT_EQ(FileHeaderText::linkedLabel(1), "1 linked");
    EXPECT_EQ(FileHeaderText::linkedLabel(3), "3 linked");
    EXPECT_EQ(FileHeaderText::linkedAccessibleName(3), "3 linked cards");
    const QString forty(40, QChar('x'));
    EXPECT_EQ(FileHeaderText::cardMenuTitle(forty), forty);
    // 41 characters are one too many: 39 stay and the ellipsis makes the result 40 long again.
    EXPECT_EQ(FileHeaderText::cardMenuTitle(forty + "y"), QString(39, QChar('x')) + "\u2026");
    // Characters are what the user sees: an emoji with a modifier is one.
    const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    // One thumb is four UTF-16 units, so this text has 160 units but 40 characters, and stays
    // whole.
    EXPECT_EQ(FileHeaderText::cardMenuTitle(thumbs.repeated(40)), thumbs.repeated(40));
    EXPECT_EQ(FileHeaderText::shareTooltip(false), "Share this file as a public URL");
    EXPECT_EQ(FileHeaderText::shareTooltip(true), "Update or stop sharing this file");
}

TEST(FileHeaderText, TagDotsOverflowAndNames) {
    QList<Tag> tags;
    for (const char* name : {"a", "b", "c", "d", "e"})
        tags.append(Tag{name, name, "#ff0000", 0});
    EXPECT_EQ(FileHeaderText::tagOverflow(tags.mid(0, 3), 3), std::nullopt);
    // Five tags with room for three dots leave two; exactly three leave nothing to add.
    EXPECT_EQ(FileHeaderText::tagOverflow(tags, 3), "+2");
    EXPECT_EQ(FileHeaderText::tagOverflow({}, 3), std::nullopt);
    EXPECT_EQ(FileHeaderText::tagNames(tags), "a, b, c, d, e");
    EXPECT_EQ(FileHeaderText::tagDotsAccessibleName(tags.mid(0, 2)), "Tags: a, b");
}

} // namespace
