// Words kept under a name that says they were not saved: one file name that
// stays in its folder whatever the title, and never over a file.
#include "vault/UnsavedCopy.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantle;

TEST(UnsavedCopy, ATitleBecomesOneFileNameInsideItsFolder) {
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Plan the launch", "Plan the launch"},
        {"../../etc/passwd", "etc passwd"},
        {"a/b\\c", "a b c"},
        {"...hidden", "hidden"},
        {"tab\tand\nline", "tab and line"},
        {"   ", "Untitled task"},
        {"/", "Untitled task"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unsavedcopy::fileName(QString::fromUtf8(c.title), QStringLiteral("Untitled task")),
                  QString::fromUtf8(c.name))
            << c.title;
    // Long titles are cut to leave room for the mark, on a whole character.
    const QString name = unsavedcopy::fileName(QString(300, QChar(0x00e9)), QStringLiteral("x"));
    EXPECT_LE(name.toUtf8().size(), 200);
    EXPECT_EQ(name, QString(100, QChar(0x00e9)));
}

TEST(UnsavedCopy, KeptInTheNotesFolderUnderAFreeName) {
    QTemporaryDir folder;
    const QString notes = folder.path() + "/notes";
    EXPECT_EQ(unsavedcopy::keepInNotes(folder.path(), "Plan", "one"), notes + "/Plan (unsaved).md");
    EXPECT_EQ(unsavedcopy::keepInNotes(folder.path(), "Plan", "two"), notes + "/Plan (unsaved 2).md");
    QFile first(notes + "/Plan (unsaved).md");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "one");

    // A folder that cannot hold a notes folder: the home folder takes it.
    QFile blocker(folder.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(unsavedcopy::keepInNotes(folder.path() + "/blocked", "Plan", "three"),
              QDir::homePath() + "/Plan (unsaved).md");
}

// The copies of one note are found beside it and at the top of its
// registered folder, never those of another note of a like name.
TEST(UnsavedCopy, TheCopiesOfANoteAreItsOwnOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    QDir().mkpath(root + "/a");
    QDir().mkpath(root + "/b");
    for (const char* name : {"a/plan.md", "a/plan (unsaved).md", "a/plan (unsaved 3).md", "a/plan (unsaved draft).md",
                             "a/plans (unsaved).md", "a/plan (unsaved).txt", "b/plan (unsaved).md",
                             "a - plan (unsaved).md", "b - plan (unsaved).md", "plan (unsaved).md"}) {
        QFile file(root + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(unsavedcopy::copiesOf(root + "/a/plan.md", root),
              (QStringList{root + "/a - plan (unsaved).md", root + "/a/plan (unsaved 3).md",
                           root + "/a/plan (unsaved).md"}));
    EXPECT_EQ(unsavedcopy::copiesOf(root + "/plan.md", root), QStringList{root + "/plan (unsaved).md"});
}

// Newly held words and words set aside earlier share one copy: the new words
// first, the earlier ones whole below a line that says so, in the copy's own
// line ends and with no byte-order mark in the middle.
TEST(UnsavedCopy, NewWordsGoAboveTheEarlierOnes) {
    const struct {
        QByteArray held, earlier, expected;
    } cases[] = {
        {"# Plan\n\nnew\n", "# Plan\n\nold\n",
         "# Plan\n\nnew\n\n---\n\nUnsaved edits of this note set aside earlier:\n\n# Plan\n\nold\n"},
        {"# Plan\r\n\r\nnew", "\xEF\xBB\xBF# Plan\r\n\r\nold\r\n",
         "# Plan\r\n\r\nnew\r\n\r\n---\r\n\r\nUnsaved edits of this note set aside earlier:\r\n\r\n# "
         "Plan\r\n\r\nold\r\n"},
        {"", "old", "\n---\n\nUnsaved edits of this note set aside earlier:\n\nold"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unsavedcopy::withEarlierWords(c.held, c.earlier), c.expected) << c.held.constData();
}

// Cut apart again at the first such line: the newest words (with the line
// end the copy gave them), and all below it, marks of older copies included.
TEST(UnsavedCopy, ACopyIsCutBackIntoItsNewestAndEarlierWords) {
    const QByteArray older = unsavedcopy::withEarlierWords("# Plan\n\nmiddle\n", "# Plan\n\nold\n");
    // Earlier words in CR LF, with a mark of their own; newer ones in LF.
    const QByteArray olderCrLf =
        unsavedcopy::withEarlierWords("# Plan\r\n\r\nmiddle\r\n", "# Plan\r\n\r\nold\r\n");
    const struct {
        QByteArray copy, held;
        std::optional<QByteArray> earlier;
    } cases[] = {
        {"# Plan\n\n---\n\nno mark of ours\n", "# Plan\n\n---\n\nno mark of ours\n", std::nullopt},
        {unsavedcopy::withEarlierWords("# Plan\n\nnew\n", older), "# Plan\n\nnew\n", older},
        {unsavedcopy::withEarlierWords("# Plan\r\n\r\nnew", "# Plan\r\n\r\nold\r\n"), "# Plan\r\n\r\nnew\r\n",
         "# Plan\r\n\r\nold\r\n"},
        {unsavedcopy::withEarlierWords("# Plan\n\nnew\n", olderCrLf), "# Plan\n\nnew\n", olderCrLf},
    };
    for (const auto& c : cases) {
        const unsavedcopy::CopyWords words = unsavedcopy::splitEarlierWords(c.copy);
        EXPECT_EQ(words.held, c.held) << c.copy.constData();
        EXPECT_EQ(words.earlier, c.earlier) << c.copy.constData();
    }
}
