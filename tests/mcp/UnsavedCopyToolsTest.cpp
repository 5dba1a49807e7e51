// An agent's tools on a copy of a note's unsaved words: the index lists the
// copy without tags, so that it is never taken for its note, and its own
// tags live in its text only.

#include "ToolFixture.h"

#include "vault/FolderIndexer.h"

#include <QJsonArray>

using namespace vantle;
using namespace vantle::test;

namespace {

class UnsavedCopyToolsTest : public ToolFixture {
protected:
    UnsavedCopyToolsTest() : vault(AppPaths::documentsDir() + "/vault") {
        QDir().mkpath(vault);
        folders.registerFolder(vault);
    }

    QString fileId(const QString& relativePath) {
        return db.fetchFile(vault, relativePath).value_or(FileEntry{}).id;
    }

    QString vault;
};

// Tagged by an agent, the copy keeps the tags its words had and takes the
// new one in its text; the index still lists it untagged under its marked
// title, after the watcher's scan too, and its note keeps its own tags.
TEST_F(UnsavedCopyToolsTest, ATaggedCopyKeepsItsOwnTagsAndIsNoTwinOfItsNote) {
    const QString copy = vault + "/plan (unsaved).md";
    write(vault + "/plan.md", "---\ntags: [work]\n---\n# Plan\nbody\n");
    write(copy, "---\ntags: [work]\n---\n# Plan\nbody\nmine\n");
    FolderIndexer(db).indexFolder(vault);
    const QString id = fileId("plan (unsaved).md");
    ASSERT_TRUE(fileTagNames(id).isEmpty());

    EXPECT_EQ(call("tag_file", {{"file_id", id}, {"add", QJsonArray{"draft"}}}),
              (QJsonObject{{"ok", true}, {"tags", QJsonArray{"work", "draft"}}}));
    EXPECT_EQ(read(copy), "---\ntags:\n  - work\n  - draft\n---\n\n# Plan\nbody\nmine\n");
    EXPECT_TRUE(fileTagNames(id).isEmpty());

    FolderIndexer(db).indexFolder(vault);
    EXPECT_TRUE(fileTagNames(id).isEmpty());
    EXPECT_EQ(db.fetchFile(vault, "plan (unsaved).md").value_or(FileEntry{}).title, "Plan (unsaved copy)");
    EXPECT_EQ(fileTagNames(fileId("plan.md")), QStringList{"work"});

    call("tag_file", {{"file_id", id}, {"remove", QJsonArray{"draft"}}});
    EXPECT_EQ(read(copy), "---\ntags:\n  - work\n---\n\n# Plan\nbody\nmine\n");
}

} // namespace
