/*
 * Exercises building the outline's node tree, deciding whether a drop target lies outside the
 * dragged paths, and choosing which URLs can be imported. The outline tests set up registered
 * folders, files and directories as plain values, run them through FileTreeBuilder and
 * `buildOutline`, and compare the result as indented id lines or through its index. Ids such as
 * "dir:/n/alpha" and "file:F1" identify the nodes. Passing an earlier index to a new build lets
 * nodes whose ids remain be used again.
 */
#include "vault/FileOutlineModel.h"
#include "vault/FileTreeBuilder.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

FileEntry file(const QString& id, const QString& folder, const QString& relativePath, const QString& title) {
    FileEntry e;
    e.id = id;
    e.folderPath = folder;
    e.relativePath = relativePath;
    e.title = title;
    return e;
}

// False marks a subdirectory, where the registered folders in these tests pass true. The fourth
// value is fixed at "/n", so this helper suits directories below that folder.
DestinationFolder dir(const QString& parent, const QString& name, QList<DestinationFolder> children = {}) {
    return DestinationFolder{parent + "/" + name, name, false, "/n", std::move(children)};
}

// Each position is 0, so the order the tests expect among favourites comes from the list itself.
FavoriteItem favorite(FavoriteType type, const QString& target) { return FavoriteItem{"id-" + target, type, target, 0, 0}; }

// The outline as indented "id" lines, depth first.
void describe(const QList<FileOutlineItemPtr>& items, int depth, QStringList& out) {
    for (const FileOutlineItemPtr& item : items) {
        out << QString(depth * 2, u' ') + item->id();
        describe(item->children, depth + 1, out);
    }
}

// Walks from the roots, so it shows what the tree reaches; the index has to be checked separately.
QStringList describe(const Outline& outline) {
    QStringList out;
    describe(outline.roots, 0, out);
    return out;
}

// Two registered folders: /n with the subdirectories beta, Alpha, alpha
// (alpha holds the empty directory deep) and /m with none on disk.
class OutlineFixture : public testing::Test {
protected:
    void SetUp() override {
        notes = RegisteredFolder{"/n", "Notes", 1};
        more = RegisteredFolder{"/m", "More", 2};
        files = {
            file("F1", "/n", "top.md", "Top"),
            file("F2", "/n", "alpha/inner.md", "Inner"),
            file("F3", "/n", "hidden/x.md", "Hidden"), // its directory is not on disk
            file("F4", "/m", "sub/y.md", "Y"),
            file("F5", "/m", "m.md", "M"),
        };
        for (const FileEntry& f : files)
            filesById.insert(f.id, f);
        foldersByPath = {{notes.path, notes}, {more.path, more}};
        // Has no entry for /m, so F4's directory "sub" is unknown and that file finds no place in
        // its section, just like F3 in "hidden". Files directly in /m still appear.
        destinations = {
            DestinationFolder{"/n", "Notes", true, "/n",
                              {dir("/n", "beta"), dir("/n", "Alpha"), dir("/n", "alpha", {dir("/n/alpha", "deep")})}},
        };
    }

    // Sorts each file by its folder path, with anything outside "/n" going to /m. The trees are
    // built anew on each call, so a test that changes `files` sees the change in its next build.
    QList<FolderSection> sections() const {
        QList<FileEntry> inNotes, inMore;
        for (const FileEntry& f : files)
            (f.folderPath == "/n" ? inNotes : inMore) << f;
        return {FolderSection{notes, FileTreeBuilder::build(inNotes)}, FolderSection{more, FileTreeBuilder::build(inMore)}};
    }

    // `filesById` is passed as it stands and is not derived from `files`, so a test that changes
    // an entry has to keep the two in step.
    Outline build(const QList<FavoriteItem>& favorites, const OutlineIndex& cache = {}) const {
        return buildOutline(sections(), destinations, favorites, filesById, foldersByPath, cache);
    }

    RegisteredFolder notes, more;
    QList<FileEntry> files;
    QHash<QString, FileEntry> filesById;
    QHash<QString, RegisteredFolder> foldersByPath;
    QList<DestinationFolder> destinations;
};

TEST_F(OutlineFixture, SectionsShowDiskDirectoriesThenFiles) {
    const Outline outline = build({});
    // At each level directories come before files, and they are ordered Alpha, alpha, beta. F2
    // sits under alpha and not Alpha, since directory names are matched with their case.
    EXPECT_EQ(describe(outline), (QStringList{
                                     "root:/n",
                                     "  dir:/n/Alpha",
                                     "  dir:/n/alpha",
                                     "    dir:/n/alpha/deep",
                                     "    file:F2",
                                     "  dir:/n/beta",
                                     "  file:F1",
                                     "root:/m",
                                     "  file:F5",
                                 }));
    // Every node is in the index, under its id.
    EXPECT_EQ(outline.index.size(), 9);
    for (auto it = outline.index.cbegin(); it != outline.index.cend(); ++it)
        EXPECT_EQ(it.key(), it.value()->id());
    const auto* directory = outline.index.value("dir:/n/alpha")->as<FileOutlineItem::Directory>();
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->name, "alpha");
    EXPECT_EQ(directory->absolutePath, "/n/alpha");
    const auto* root = outline.roots[0]->as<FileOutlineItem::RootFolder>();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->folder, notes);
}

// On Linux a name composed and the same name decomposed are two folders:
// each keeps its own file, in the tree and in the outline.
TEST_F(OutlineFixture, FolderNamesThatDifferOnlyInNormalizationStayApart) {
    const QString composed = QString::fromUtf8("caf\u00e9");
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    // Confirms the setup: after normalisation the two names are the same text, so code that
    // normalised its paths would merge the folders and fail below.
    ASSERT_EQ(composed.normalized(QString::NormalizationForm_C), decomposed.normalized(QString::NormalizationForm_C));
    files = {file("C", "/n", composed + "/one.md", "One"), file("D", "/n", decomposed + "/two.md", "Two")};
    filesById.clear();
    for (const FileEntry& f : files)
        filesById.insert(f.id, f);
    destinations = {DestinationFolder{"/n", "Notes", true, "/n", {dir("/n", composed), dir("/n", decomposed)}}};

    const FileTreeNodePtr tree = FileTreeBuilder::build(files);
    ASSERT_EQ(tree->children.size(), 2);
    for (const FileTreeNodePtr& child : tree->children) {
        SCOPED_TRACE(child->name().toStdString());
        ASSERT_EQ(child->files.size(), 1);
        EXPECT_EQ(child->files[0].relativePath, child->name() + (child->name() == composed ? "/one.md" : "/two.md"));
        EXPECT_EQ(child->id(), QString(FileTreeNode::rootId) + "/" + child->name());
    }

    const QStringList lines = describe(build({}));
    const QStringList expected{"root:/n", "  dir:/n/" + composed, "    file:C", "  dir:/n/" + decomposed, "    file:D",
                               "root:/m"};
    // Which of the two names sorts first is left open. What must hold is that each file stays
    // under its own directory.
    const QStringList swapped{"root:/n", "  dir:/n/" + decomposed, "    file:D", "  dir:/n/" + composed, "    file:C",
                              "root:/m"};
    EXPECT_TRUE(lines == expected || lines == swapped) << lines.join('\n').toStdString();
}

// F4 is missing from its own section, as its directory is not on disk, but it still shows as a
// favourite: the target is looked up by id and not in the tree. Of the five favourites the two
// unknown ones leave no node, and the rest keep their list order.
TEST_F(OutlineFixture, FavouritesComeFirstAndMissingTargetsAreLeftOut) {
    const Outline outline = build({favorite(FavoriteType::file, "F4"), favorite(FavoriteType::folder, "/gone"),
                                   favorite(FavoriteType::file, "gone"), favorite(FavoriteType::folder, "/n"),
                                   favorite(FavoriteType::file, "F1")});
    const QStringList lines = describe(outline);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"favroot", "  fav:F4", "  favdir:/n", "  fav:F1"}));
    // The favourite file is shown in its folder as well, as another node.
    EXPECT_TRUE(lines.contains("  file:F1"));
    // The index holds one node per id, so the two appearances of F1 need different ids as well as
    // different nodes.
    EXPECT_NE(outline.index.value("fav:F1"), outline.index.value("file:F1"));
    const auto* favorite = outline.index.value("fav:F4")->as<FileOutlineItem::FavoriteFile>();
    ASSERT_TRUE(favorite);
    EXPECT_EQ(favorite->entry, filesById.value("F4"));
}

// A favourite is looked up by its own kind: "/n" is a registered folder, but as a file id it is
// unknown. Both lists therefore yield nothing, and the header is left out instead of standing
// empty.
TEST_F(OutlineFixture, NoFoundFavouriteMeansNoHeader) {
    for (const QList<FavoriteItem>& favorites :
         {QList<FavoriteItem>{}, QList<FavoriteItem>{favorite(FavoriteType::folder, "/gone"), favorite(FavoriteType::file, "/n")}}) {
        const Outline outline = build(favorites);
        EXPECT_EQ(outline.roots.first()->id(), "root:/n");
        EXPECT_FALSE(outline.index.contains("favroot"));
    }
}

TEST_F(OutlineFixture, RebuildKeepsTheNodesWhoseIdsStay) {
    const Outline first = build({favorite(FavoriteType::file, "F1")});
    // Holds shared pointers to the first nodes, so none is freed and its address used again, which
    // could let the pointer comparisons below pass by chance.
    const OutlineIndex firstIndex = first.index;

    // The directory alpha is renamed on disk to gamma; F1 gets a new title.
    destinations[0].children[2] = dir("/n", "gamma", {dir("/n/gamma", "deep")});
    files[0].title = "Top renamed";
    filesById.insert("F1", files[0]);
    files[1].relativePath = "gamma/inner.md";
    const Outline second = build({favorite(FavoriteType::file, "F1")}, first.index);

    // F2 keeps its node although it now lies in another directory, because a file's node id comes
    // from the file's id. A directory's node id is its path, so the rename gives it a new node.
    for (const char* id : {"favroot", "fav:F1", "root:/n", "root:/m", "dir:/n/beta", "dir:/n/Alpha", "file:F1", "file:F2"})
        EXPECT_EQ(second.index.value(id).get(), firstIndex.value(id).get()) << id;
    EXPECT_FALSE(second.index.contains("dir:/n/alpha"));
    EXPECT_FALSE(second.index.contains("dir:/n/alpha/deep"));
    ASSERT_TRUE(second.index.contains("dir:/n/gamma"));
    // The reused node carries the new kind and children.
    EXPECT_EQ(second.index.value("file:F1")->as<FileOutlineItem::File>()->entry.title, "Top renamed");
    ASSERT_EQ(second.index.value("dir:/n/gamma")->children.size(), 2);
    // The directory deep takes index 0, as directories precede files, which leaves F2 at index 1.
    EXPECT_EQ(second.index.value("dir:/n/gamma")->children[1].get(), firstIndex.value("file:F2").get());
}

// A cached node is matched by id alone, and its kind and children are then replaced. The node
// planted here is a favourites root with a junk child; after the build the same object is a file
// with no children.
TEST_F(OutlineFixture, ACachedNodeMayChangeItsKind) {
    auto stale = std::make_shared<FileOutlineItem>("file:F1", FileOutlineItem::FavoritesRoot{});
    stale->children << std::make_shared<FileOutlineItem>("junk", FileOutlineItem::FavoritesRoot{});
    const Outline outline = build({}, OutlineIndex{{"file:F1", stale}});
    EXPECT_EQ(outline.index.value("file:F1"), stale);
    EXPECT_TRUE(stale->as<FileOutlineItem::File>());
    EXPECT_TRUE(stale->children.isEmpty());
}

TEST_F(OutlineFixture, SameDirectoryInTwoSectionsKeepsTheLastNode) {
    // /n/alpha is also registered on its own.
    RegisteredFolder alpha{"/n/alpha", "alpha", 3};
    destinations << DestinationFolder{"/n/alpha", "alpha", true, "/n/alpha", {dir("/n/alpha", "deep")}};
    QList<FolderSection> all = sections();
    // Has no files, so what the section shows comes from the directories added to `destinations`.
    all << FolderSection{alpha, FileTreeBuilder::build({})};
    const Outline outline = buildOutline(all, destinations, {}, filesById, foldersByPath, {});
    // In the first section alpha is child 1, after Alpha, and deep is its first child. The added
    // section is the third root.
    const FileOutlineItemPtr inNotes = outline.roots[0]->children[1]->children[0];
    const FileOutlineItemPtr inAlpha = outline.roots[2]->children[0];
    EXPECT_EQ(inNotes->id(), "dir:/n/alpha/deep");
    EXPECT_EQ(inAlpha->id(), "dir:/n/alpha/deep");
    EXPECT_NE(inNotes, inAlpha);
    // Both nodes have the same id but the index has one place for it, so the section built later
    // wins. The node under /n can then be reached through the tree but not by id.
    EXPECT_EQ(outline.index.value("dir:/n/alpha/deep"), inAlpha);
}

// `outside` is the expected answer: true when the target is none of the paths and lies below none
// of them.
struct DropCase {
    QStringList paths;
    QString target;
    bool outside;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.target.toStdString(); }


class DropTarget : public testing::TestWithParam<DropCase> {};

TEST_P(DropTarget, RefusesTheDraggedDirectoryAndWhatLiesBelow) {
    EXPECT_EQ(isOutsideAllPaths(GetParam().paths, GetParam().target), GetParam().outside);
}

// Paths are compared by whole components: "/a/bc" begins with "/a/b" but does not lie below it.
// Case counts, a slash at the end of a dragged path makes no difference, and an empty list refuses
// nothing. Among several paths one match is enough, as "/a/b" is for "/a/b/c/d".
INSTANTIATE_TEST_SUITE_P(Cases, DropTarget,
                         testing::Values(DropCase{{"/a/b"}, "/a/b", false}, DropCase{{"/a/b"}, "/a/b/c", false},
                                         DropCase{{"/a/b"}, "/a/bc", true}, DropCase{{"/a/b"}, "/a", true},
                                         DropCase{{"/n/notes"}, "/n/notes-old", true},
                                         DropCase{{"/a/B"}, "/a/b/c", true}, DropCase{{}, "/a", true},
                                         DropCase{{"/x", "/a/b"}, "/a/b/c/d", false},
                                         DropCase{{"/a/b/"}, "/a/b/c", false}));

TEST(ImportFilter, KeepsVisibleMarkdownFilesInOrder) {
    const QList<QUrl> urls{QUrl::fromLocalFile("/d/Notes.MD"), QUrl::fromLocalFile("/d/.hidden.md"),
                           QUrl::fromLocalFile("/d/readme.txt"), QUrl::fromLocalFile("/d/x.mdx"),
                           QUrl::fromLocalFile("/d/Makefile"), QUrl::fromLocalFile("/d/a.markdown"),
                           QUrl::fromLocalFile("/d/trailing."), QUrl::fromLocalFile("/d/.md")};
    // The extensions md, mdx and markdown pass, with MD showing that case does not matter. Names
    // that begin with a dot are dropped, ".md" among them, as are "Makefile" without an extension
    // and "trailing." with an empty one. The survivors keep their order, here indexes 0, 3 and 5.
    EXPECT_EQ(filterImportableURLs(urls), (QList<QUrl>{urls[0], urls[3], urls[5]}));
}

} // namespace
