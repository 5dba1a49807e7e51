// Copies of unsaved words found at start are said, one line per copy
// naming its note, at every start until the person acts on each.

#include "ui/editor/core/KeptCopiesAnnouncement.h"
#include "ui/editor/core/KeptEditsNotice.h"

#include "platform/Defaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantle {
namespace keptcopiesannouncementtest {

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

QStringList copiesOf(const KeptCopiesAnnouncement& announcement) {
    QStringList copies;
    for (const KeptCopiesAnnouncement::Line& line : announcement.lines())
        copies << line.copy;
    return copies;
}

TEST(KeptCopiesAnnouncementTest, EachCopyIsSaidAtEveryStartUntilActedOn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Defaults defaults(dir.path() + QStringLiteral("/defaults.json"));
    const QString plan = dir.path() + QStringLiteral("/plan (unsaved).md");
    const QString notes = dir.path() + QStringLiteral("/work - notes (unsaved 2).md");
    touch(plan);
    touch(notes);
    KeptEditsNotice::remember(defaults, {plan, dir.path() + QStringLiteral("/gone (unsaved).md")});

    // First start: the one still on disk.
    EXPECT_EQ(KeptEditsNotice::startAnnouncing(defaults), QStringList{plan});
    {
        KeptCopiesAnnouncement announcement(defaults);
        ASSERT_EQ(announcement.lines().size(), 1);
        EXPECT_EQ(announcement.lines()[0].text,
                  QStringLiteral("Unsaved edits of \"plan\" from the last session were kept in ") + plan);
    }
    // Not acted on, and another copy kept meanwhile: both at the next start.
    KeptEditsNotice::remember(defaults, {notes});
    EXPECT_EQ(KeptEditsNotice::startAnnouncing(defaults), (QStringList{plan, notes}));
    KeptCopiesAnnouncement announcement(defaults);
    EXPECT_EQ(copiesOf(announcement), (QStringList{plan, notes}));
    EXPECT_EQ(announcement.lines()[1].text,
              QStringLiteral("Unsaved edits of \"work - notes\" from the last session were kept in ") + notes);

    QSignalSpy changed(&announcement, &KeptCopiesAnnouncement::linesChanged);
    announcement.dismiss(plan);
    EXPECT_EQ(copiesOf(announcement), QStringList{notes});
    // Its words saved into the note, the copy went: so does its line.
    ASSERT_TRUE(QFile::remove(notes));
    announcement.refresh();
    EXPECT_TRUE(announcement.lines().isEmpty());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(KeptEditsNotice::startAnnouncing(defaults).isEmpty()) << "acted on: said no more";
    EXPECT_TRUE(QFile::exists(plan)) << "dismissing keeps the words";
}

} // namespace keptcopiesannouncementtest
} // namespace vantle
