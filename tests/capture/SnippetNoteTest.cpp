/*
 * Saves snippets through saveSnippet() and checks that the note on disk, the returned FileEntry
 * and the database row tell the same story. The expected names combine the local date with a slug,
 * while captured_at inside the note is in UTC, so the fixture fixes the time zone and the tests
 * pass fixed times. The tests work on real files below a temporary directory, because name
 * collisions and folder creation depend on what is already on disk.
 */
#include "capture/SnippetNote.h"

#include "model/DatabaseManager.h"
#include "platform/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <unistd.h>

namespace vantle {
namespace {

// A file that cannot be opened reads as empty, so a missing note shows up as a mismatch wherever
// some content is expected.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and it leaves only this helper: the calling test
// carries on after the failure is recorded.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class SnippetNoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // West of UTC, so that a late evening is already tomorrow in UTC.
        qputenv("TZ", "America/Los_Angeles");
        ::tzset();
        ASSERT_TRUE(temp.isValid());
        // Only the path is set here. The folder itself does not exist yet, so the first save in a
        // test has to make it.
        folder = temp.path() + QStringLiteral("/vault");
    }
    void TearDown() override {
        // The zone belongs to the whole process, so tests that run later in it see UTC, whatever
        // was set before SetUp().
        qputenv("TZ", "UTC");
        ::tzset();
    }

    QString notesPath(const QString& relative) const { return folder + u'/' + relative; }

    // Declared first and so destroyed last: the directory is removed after the database object has
    // gone.
    QTemporaryDir temp;
    QString folder;
    DatabaseManager db{true};
    // 2026-03-05 14:07:09 in Los Angeles (22:07:09 UTC).
    const double afternoon = 1772748429;
};

TEST_F(SnippetNoteTest, NamesTheNoteAndWritesItsFile) {
    struct Case {
        const char* label;
        QString title;
        QString text;
        double when;
        QString path;       // relative path of the first save into an empty folder
        QString entryTitle; // the index row's title
        // Left empty where the exact text is not compared; the hash check below still covers the
        // file.
        QString content;
    };
    // A given title is trimmed and becomes a heading; without one the text follows the front
    // matter directly and its first line serves as the row's title. The slug takes six words
    // across line breaks: "Hello, big wide / world of snippets and more" stops after "snippets".
    // Text without a usable word falls back to "snippet", but a given title that has none leaves
    // the slug empty, hence "2026-03-05-.md".
    const Case cases[] = {
        {"titled", QStringLiteral("  Meeting Notes! "), QStringLiteral("\n  first line\nsecond  \n"), afternoon,
         QStringLiteral("notes/2026-03-05-meeting-notes.md"), QStringLiteral("Meeting Notes!"),
         QStringLiteral("---\ntype: snippet\nsource: manual\ncaptured_at: 2026-03-05T22:07:09Z\n---\n\n"
                        "# Meeting Notes!\n\nfirst line\nsecond\n")},
        {"six words of the text", QString(),
         QStringLiteral("Hello,   big \t wide\n\nworld of   snippets and more"), afternoon,
         QStringLiteral("notes/2026-03-05-hello-big-wide-world-of-snippets.md"), QStringLiteral("Hello,   big \t wide"),
         QStringLiteral("---\ntype: snippet\nsource: manual\ncaptured_at: 2026-03-05T22:07:09Z\n---\n"
                        "Hello,   big \t wide\n\nworld of   snippets and more\n")},
        {"only punctuation", QString(), QStringLiteral("?! … — !!"), afternoon,
         QStringLiteral("notes/2026-03-05-snippet.md"), QStringLiteral("?! … — !!"), {}},
        {"title outside a-z", QStringLiteral("Καλημέρα"), QStringLiteral("body"), afternoon,
         QStringLiteral("notes/2026-03-05-.md"), QStringLiteral("Καλημέρα"), {}},
        // 23:59:30 local on 5 March is 07:59:30 UTC on the 6th.
        {"just before local midnight", QStringLiteral("Late"), QStringLiteral("body\n"), 1772783970,
         QStringLiteral("notes/2026-03-05-late.md"), QStringLiteral("Late"),
         QStringLiteral("---\ntype: snippet\nsource: manual\ncaptured_at: 2026-03-06T07:59:30Z\n---\n\n"
                        "# Late\n\nbody\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removing the folder makes each case a first save, so no name gets a number. The rows of
        // earlier cases stay in the database, which is harmless as the five paths differ.
        QDir(folder).removeRecursively();
        const FileEntry entry = saveSnippet(c.title, c.text, folder, db, c.when);
        EXPECT_EQ(entry.relativePath, c.path);
        EXPECT_EQ(entry.title, c.entryTitle);
        EXPECT_EQ(entry.folderPath, folder);
        EXPECT_EQ(entry.createdAt, c.when);
        EXPECT_EQ(entry.lastModified, c.when);
        // The id is a UUID in upper case without braces; QUuid's default text form would fail
        // here.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                        .match(entry.id)
                        .hasMatch());

        const QByteArray written = readAll(notesPath(entry.relativePath));
        if (!c.content.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(written), c.content);
        }
        // The hash is taken over the bytes on disk, front matter and final newline included, not
        // over the text passed in.
        EXPECT_EQ(entry.contentHash,
                  QString::fromLatin1(QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex()));
        EXPECT_EQ(db.fetchFile(folder, entry.relativePath), entry);
    }
}

TEST_F(SnippetNoteTest, TitleFromTheFirstNonEmptyLineCutToSixtyCharacters) {
    // "é" as e and a combining accent: 60 characters are 120 UTF-16 units.
    QString accented;
    // 70 pairs make 140 UTF-16 units; left(120) below keeps the first 60 pairs, so no letter loses
    // its accent.
    for (int i = 0; i < 70; ++i)
        accented += QStringLiteral("e\u0301");
    // Line breaks here include U+2028, U+2029, U+0085 and the vertical tab, and the chosen line
    // keeps its leading space. The flag is two code points in four UTF-16 units but counts as one
    // character, so 59 letters still fit after it. Text with nothing but breaks gives "Snippet".
    const struct {
        QString text;
        QString title;
    } cases[] = {
        {QStringLiteral("\r\n\u2028\u000b first\u2029second"), QStringLiteral(" first")},
        {accented + QStringLiteral("\nrest"), accented.left(120)},
        {QStringLiteral("🇫🇷") + QString(59, u'a') + QStringLiteral("tail"),
         QStringLiteral("🇫🇷") + QString(59, u'a')},
        {QStringLiteral("\n\u0085\n"), QStringLiteral("Snippet")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snippetTitle(c.text), c.title) << c.text.toStdString();
}

TEST_F(SnippetNoteTest, TakenNamesMoveOnAndAreNeverReplaced) {
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << saveSnippet(QStringLiteral("Meeting Notes"), QStringLiteral("take %1").arg(i), folder, db, afternoon)
                     .relativePath;
    EXPECT_EQ(paths, (QStringList{QStringLiteral("notes/2026-03-05-meeting-notes.md"),
                                  QStringLiteral("notes/2026-03-05-meeting-notes-2.md"),
                                  QStringLiteral("notes/2026-03-05-meeting-notes-3.md")}));
    // Each file still holds its own text, so a later save did not write over an earlier one.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(readAll(notesPath(paths[i])).endsWith(QStringLiteral("take %1\n").arg(i).toUtf8()));

    // An empty slug gets the same treatment: "<date>-.md", then "<date>--2.md".
    EXPECT_EQ(saveSnippet(QStringLiteral("!!!"), QStringLiteral("a"), folder, db, afternoon).relativePath,
              QStringLiteral("notes/2026-03-05-.md"));
    EXPECT_EQ(saveSnippet(QStringLiteral("!!!"), QStringLiteral("b"), folder, db, afternoon).relativePath,
              QStringLiteral("notes/2026-03-05--2.md"));

    // Every numbered name taken, by files, a folder and a dangling link: the
    // note gets six random hexadecimal digits, and nothing is overwritten.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/notes"));
    // All hundred names must be taken, or the save would simply use the free one and never reach
    // the random digits.
    for (int n = 1; n <= 100; ++n) {
        const QString path = notesPath(snippetCandidatePath(QStringLiteral("2026-03-05"), QStringLiteral("plan"), n));
        // A dangling link is the tricky one: an existence check that follows links calls the name
        // free, and writing through it would create the target.
        if (n == 50)
            QDir().mkpath(path);
        else if (n == 100)
            ASSERT_EQ(::symlink("/nonexistent-target", path.toLocal8Bit().constData()), 0);
        else
            writeFile(path, "keep " + QByteArray::number(n));
    }
    // This call only picks a name. The save below draws its own digits, so the two are matched
    // against a pattern and not with each other.
    EXPECT_TRUE(snippetFilePath(folder, QStringLiteral("2026-03-05"), QStringLiteral("plan"))
                    .contains(QRegularExpression(QStringLiteral("^notes/2026-03-05-plan-[0-9a-f]{6}\\.md$"))));
    const FileEntry entry = saveSnippet(QStringLiteral("Plan"), QStringLiteral("new"), folder, db, afternoon);
    EXPECT_TRUE(entry.relativePath.contains(QRegularExpression(QStringLiteral("^notes/2026-03-05-plan-[0-9a-f]{6}\\.md$"))))
        << entry.relativePath.toStdString();
    EXPECT_TRUE(readAll(notesPath(entry.relativePath)).endsWith("new\n"));
    // Number 50 is a folder and 100 the link, so neither can be read back as a file; the link is
    // checked after the loop.
    for (int n = 1; n < 100; ++n) {
        if (n == 50)
            continue;
        const QString path = notesPath(snippetCandidatePath(QStringLiteral("2026-03-05"), QStringLiteral("plan"), n));
        EXPECT_EQ(readAll(path), "keep " + QByteArray::number(n)) << n;
    }
    EXPECT_TRUE(QFileInfo(notesPath(QStringLiteral("notes/2026-03-05-plan-100.md"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nonexistent-target")));
}

TEST_F(SnippetNoteTest, LongTitleKeepsTheFileNameWithinTheLimit) {
    // 623 characters. Only the file name is cut: the row and the heading keep the whole title,
    // unlike a title taken from the text.
    const QString title = QStringLiteral("Quarterly planning ") + QString(600, u'w') + QStringLiteral(" end");
    QStringList names;
    // The second save needs "-2" as well, and the name must stay within 255 bytes with it.
    for (int i = 0; i < 2; ++i) {
        const FileEntry entry = saveSnippet(title, QStringLiteral("body"), folder, db, afternoon);
        const QString name = entry.relativePath.section(u'/', 1);
        EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
        EXPECT_TRUE(name.startsWith(QStringLiteral("2026-03-05-quarterly-planning-www"))) << name.toStdString();
        EXPECT_EQ(entry.title, title);
        EXPECT_TRUE(QString::fromUtf8(readAll(notesPath(entry.relativePath))).contains(QStringLiteral("# ") + title));
        names << name;
    }
    EXPECT_TRUE(names[1].endsWith(QStringLiteral("-2.md"))) << names[1].toStdString();
    // A cut that lands on a dash does not leave it before the suffix.
    const QString dashy = QString(233, u'a') + QStringLiteral(" b");
    // Uncut, the slug would be 235 characters: 233 letters, a dash and "b". Just the letters come
    // back.
    EXPECT_EQ(snippetSlug(dashy, {}), QString(233, u'a'));
}

TEST_F(SnippetNoteTest, MissingFolderIsMadeAndAFailedSaveWritesNothing) {
    const QString deep = temp.path() + QStringLiteral("/not/yet/there");
    const FileEntry entry = saveSnippet(QStringLiteral("T"), QStringLiteral("x"), deep, db, afternoon);
    EXPECT_TRUE(QFileInfo::exists(deep + QStringLiteral("/notes/2026-03-05-t.md")));

    // "notes" is a file: the folder cannot be made; no note, no row.
    const QString blocked = temp.path() + QStringLiteral("/blocked");
    QDir().mkpath(blocked);
    writeFile(blocked + QStringLiteral("/notes"), "a file");
    try {
        saveSnippet(QStringLiteral("T"), QStringLiteral("x"), blocked, db, afternoon);
        // Not fatal, so the checks after the catch still run and show what the save left behind.
        ADD_FAILURE() << "the save went through";
    } catch (const Error& error) {
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Couldn't create the folder ")))
            << error.description().toStdString();
    }
    EXPECT_EQ(readAll(blocked + QStringLiteral("/notes")), "a file");
    EXPECT_TRUE(db.fetchFiles(blocked).isEmpty());
    // Looks across all folders: the one row is from the first save, so the failed one did not
    // leave a row under some other path either.
    EXPECT_EQ(db.fetchAllFiles(), QList<FileEntry>{entry});
}

} // namespace
} // namespace vantle
