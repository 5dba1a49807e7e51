// The record of the copies the program wrote: kept in the Defaults by path,
// read back at the next start, and only for copies still on disk.
#include "vault/KeptCopyRecord.h"

#include "platform/BackgroundPool.h"
#include "platform/Defaults.h"
#include "support/PoolThreadsTaken.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantle;

TEST(KeptCopyRecord, ACopyIsOnRecordAsWrittenUntilForgottenOrGone) {
    QTemporaryDir dir;
    const QString edits = dir.path() + "/plan (unsaved).md";
    const QString text = dir.path() + "/plan (unsaved 2).md";
    for (const QString& path : {edits, text}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString defaultsPath = dir.path() + "/defaults.json";
    {
        Defaults defaults(defaultsPath);
        KeptCopyRecord::set(defaults, edits,
                            KeptCopy::of("my words", KeptCopy::Holds::edits, QString("base")));
        KeptCopyRecord::set(defaults, text, KeptCopy::of("their text", KeptCopy::Holds::noteText));
    }
    Defaults defaults(defaultsPath); // as the next start reads it
    const std::optional<KeptCopy> kept = KeptCopyRecord::entry(defaults, edits);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isAsWritten("my words"));
    EXPECT_FALSE(kept->isAsWritten("my words, changed"));
    EXPECT_EQ(kept->holds, KeptCopy::Holds::edits);
    EXPECT_EQ(kept->base, QString("base"));
    EXPECT_EQ(KeptCopyRecord::read(defaults).value(text),
              KeptCopy::of("their text", KeptCopy::Holds::noteText));

    // An entry of another shape is no record; a copy gone is dropped.
    QJsonObject stored = *defaults.dictionary(KeptCopyRecord::key);
    stored.insert(dir.path() + "/odd (unsaved).md", QStringLiteral("a digest alone"));
    defaults.setDictionary(KeptCopyRecord::key, stored);
    EXPECT_FALSE(KeptCopyRecord::entry(defaults, dir.path() + "/odd (unsaved).md"));
    ASSERT_TRUE(QFile::remove(text));
    KeptCopyRecord::set(defaults, edits, std::nullopt);
    defaults.waitForSaves();
    EXPECT_TRUE(KeptCopyRecord::read(Defaults(defaultsPath)).isEmpty());
}

// A copy on record is on disk in the record at once, so that a kill right
// after its write leaves it the program's own: here with every background
// thread held, as on a busy machine.
TEST(KeptCopyRecord, ACopyIsOnDiskInTheRecordAtOnce) {
    QTemporaryDir dir;
    const QString copy = dir.path() + "/plan (unsaved).md";
    QFile(copy).open(QIODevice::WriteOnly);
    const QString defaultsPath = dir.path() + "/defaults.json";
    test::PoolThreadsTaken held(BackgroundPool::instance()->maxThreadCount());
    Defaults defaults(defaultsPath);
    KeptCopyRecord::set(defaults, copy, KeptCopy::of("my words", KeptCopy::Holds::edits));
    const std::optional<KeptCopy> afterAKill = KeptCopyRecord::entry(Defaults(defaultsPath), copy);
    held.release();
    ASSERT_TRUE(afterAKill);
    EXPECT_TRUE(afterAKill->isAsWritten("my words"));
}

// Recorded before it is written, a copy written again is the program's
// with what it held or what it was given: a kill may come between the two.
// Never with anything older.
TEST(KeptCopyRecord, ACopyWrittenAgainCountsWithItsLastTwoTexts) {
    const KeptCopy twice =
        KeptCopy::of("one", KeptCopy::Holds::edits).rewritten(KeptCopy::of("two", KeptCopy::Holds::edits));
    EXPECT_TRUE(twice.isAsWritten("one"));
    EXPECT_TRUE(twice.isAsWritten("two"));
    const KeptCopy thrice = twice.rewritten(KeptCopy::of("three", KeptCopy::Holds::edits, QString("base")));
    EXPECT_FALSE(thrice.isAsWritten("one"));
    EXPECT_TRUE(thrice.isAsWritten("two"));
    EXPECT_TRUE(thrice.isAsWritten("three"));
    EXPECT_EQ(thrice.base, QString("base"));
}
