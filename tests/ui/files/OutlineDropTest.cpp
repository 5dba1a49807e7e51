// Where a drop on the sidebar lands and whether it is taken; the same answer
// drives the feedback while dragging and the drop itself.
#include "FilesTestSupport.h"

#include "ui/files/OutlineDrop.h"

using namespace vantle;
using vantle::test::fileEntry;

namespace {

// One fixed sidebar for all the drop cases: a favorites group, folder A holding a subfolder and a
// file, and folder B holding one file. The file f1 and folder A each appear twice, once under
// favorites and once in their real place, as separate items with different ids over the same data.
// That lets a case aim at either appearance and expect different answers.
struct Tree {
    FileOutlineItemPtr favroot, favFile, favDir, rootA, sub, f1, f2, rootB, f3;
    QList<FileOutlineItemPtr> roots;

    Tree() {
        const RegisteredFolder a{"/v/A", "A", 0}, b{"/v/B", "B", 0};
        const FileEntry e1 = fileEntry("f1", "/v/A", "a.md", "a"), e2 = fileEntry("f2", "/v/A", "sub/b.md", "b"),
                        e3 = fileEntry("f3", "/v/B", "c.md", "c");
        favroot = std::make_shared<FileOutlineItem>("favroot", FileOutlineItem::FavoritesRoot{});
        favFile = std::make_shared<FileOutlineItem>("fav:f1", FileOutlineItem::FavoriteFile{e1});
        favDir = std::make_shared<FileOutlineItem>("favdir:/v/A", FileOutlineItem::FavoriteFolder{a});
        favroot->children = {favFile, favDir};
        rootA = std::make_shared<FileOutlineItem>("root:/v/A", FileOutlineItem::RootFolder{a});
        sub = std::make_shared<FileOutlineItem>("dir:/v/A/sub", FileOutlineItem::Directory{"sub", "/v/A/sub"});
        f2 = std::make_shared<FileOutlineItem>("file:f2", FileOutlineItem::File{e2});
        sub->children = {f2};
        f1 = std::make_shared<FileOutlineItem>("file:f1", FileOutlineItem::File{e1});
        // The subfolder comes before f1, so walking the tree from the top meets f2 first. The case
        // that moves both files expects f2, f1 because of this order.
        rootA->children = {sub, f1};
        rootB = std::make_shared<FileOutlineItem>("root:/v/B", FileOutlineItem::RootFolder{b});
        f3 = std::make_shared<FileOutlineItem>("file:f3", FileOutlineItem::File{e3});
        rootB->children = {f3};
        roots = {favroot, rootA, rootB};
    }
};

// Keeps the order of the paths, which the import check relies on when it compares whole lists.
QList<QUrl> urls(const QStringList& paths) {
    QList<QUrl> out;
    for (const QString& p : paths)
        out << QUrl::fromLocalFile(p);
    return out;
}

// One row of the table. When the effect is none, the last three fields are never read, so those
// cases leave them empty.
struct DropCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QString onto;    // item id under the pointer; "" for the gap between top-level rows
    QStringList dragged;
    bool internal;
    DropDecision::Effect effect;
    QString highlight; // id of the row that lights up
    QString destination;
    // Ids of the files themselves, such as f1, not of their rows, such as file:f1, in the order
    // the decision lists them.
    QStringList moved;
};

class DropTable : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropTable, DecidesTheDrop) {
    const DropCase& c = GetParam();
    Tree tree;
    // Each row's item with its parent, since the decision is handed both. Top-level rows have a
    // null parent. The table is written by hand and must follow the tree: an id that is not in it,
    // like the empty one, yields two null pointers and so stands for the gap between rows.
    const QHash<QString, std::pair<FileOutlineItemPtr, FileOutlineItemPtr>> rows{
        {"favroot", {tree.favroot, nullptr}}, {"fav:f1", {tree.favFile, tree.favroot}},
        {"favdir:/v/A", {tree.favDir, tree.favroot}}, {"root:/v/A", {tree.rootA, nullptr}},
        {"dir:/v/A/sub", {tree.sub, tree.rootA}}, {"file:f1", {tree.f1, tree.rootA}},
        {"file:f2", {tree.f2, tree.sub}}, {"root:/v/B", {tree.rootB, nullptr}}, {"file:f3", {tree.f3, tree.rootB}}};
    DropInput input;
    const auto row = rows.value(c.onto);
    // Plain pointers into the tree, which stays alive until the test ends.
    input.proposed = row.first.get();
    input.parent = row.second.get();
    input.urls = urls(c.dragged);
    input.internal = c.internal;
    input.roots = tree.roots;
    // Answers from fixed paths, so the folders need not exist on disk. A new case that drags
    // another folder has to add its path here.
    input.isDirectory = [](const QString& path) { return path == "/v/A/sub" || path == "/v/B"; };

    const DropDecision decision = decideDrop(input);
    EXPECT_EQ(decision.effect, c.effect);
    // A refused drop has no target worth comparing, and its item may be null, so the check ends
    // with the effect.
    if (c.effect == DropDecision::Effect::none)
        return;
    ASSERT_NE(decision.target.item, nullptr);
    EXPECT_EQ(decision.target.item->id(), c.highlight);
    EXPECT_EQ(decision.target.path, c.destination);
    // Compares order as well as content. For an import the expected list is empty, so files from
    // outside must not turn up as moves.
    EXPECT_EQ(test::ids(decision.moves), c.moved);
    if (c.effect == DropDecision::Effect::import) {
        EXPECT_EQ(decision.imports, urls(c.dragged)); // unfiltered
    }
}

using E = DropDecision::Effect;

// A drop on a file row goes to the folder around it: f3 leads to /v/B, and f2 to /v/A/sub.
// Dragging a.md and sub/b.md onto the subfolder moves both, although b.md is already there,
// because a.md is not; a.md alone onto its own folder does nothing. A picture from outside is
// refused by itself but is imported along with a markdown file.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropTable,
    ::testing::Values(
        DropCase{"FileOntoDirectoryMoves", "dir:/v/A/sub", {"/v/A/a.md"}, true, E::move, "dir:/v/A/sub", "/v/A/sub",
                 {"f1"}},
        DropCase{"FileOntoOtherRootMoves", "root:/v/B", {"/v/A/a.md"}, true, E::move, "root:/v/B", "/v/B", {"f1"}},
        DropCase{"FileRowHandsTheDropToItsFolder", "file:f3", {"/v/A/a.md"}, true, E::move, "root:/v/B", "/v/B",
                 {"f1"}},
        DropCase{"AlreadyThereShowsNothing", "root:/v/A", {"/v/A/a.md"}, true, E::none, {}, {}, {}},
        DropCase{"OneFromElsewhereMovesAllInTreeOrder", "dir:/v/A/sub", {"/v/A/a.md", "/v/A/sub/b.md"}, true,
                 E::move, "dir:/v/A/sub", "/v/A/sub", {"f2", "f1"}},
        DropCase{"FolderIntoItselfShowsNothing", "dir:/v/A/sub", {"/v/A/sub"}, true, E::none, {}, {}, {}},
        DropCase{"FolderIntoItsOwnSubtreeShowsNothing", "file:f2", {"/v/A/sub", "/v/B/c.md"}, true, E::none, {}, {}, {}},
        DropCase{"FoldersAloneAreNeverShownAsAMove", "root:/v/B", {"/v/A/sub"}, true, E::none, {}, {}, {}},
        DropCase{"FavoritesHeaderRefuses", "favroot", {"/v/A/a.md"}, true, E::none, {}, {}, {}},
        DropCase{"FavoriteFolderRefuses", "favdir:/v/A", {"/v/B/c.md"}, true, E::none, {}, {}, {}},
        DropCase{"FavoriteFileRefusesAlreadyWhileDragging", "fav:f1", {"/v/B/c.md"}, true, E::none, {}, {}, {}},
        DropCase{"GapBetweenTopRowsRefuses", "", {"/v/B/c.md"}, true, E::none, {}, {}, {}},
        DropCase{"NoUrlsRefuses", "root:/v/A", {}, true, E::none, {}, {}, {}},
        DropCase{"ExternalNonMarkdownRefuses", "root:/v/A", {"/tmp/photo.png"}, false, E::none, {}, {}, {}},
        DropCase{"ExternalHiddenMarkdownRefuses", "root:/v/A", {"/tmp/.draft.md"}, false, E::none, {}, {}, {}},
        DropCase{"ExternalMixImportsEveryUrl", "file:f2", {"/tmp/new.md", "/tmp/photo.png"}, false, E::import,
                 "dir:/v/A/sub", "/v/A/sub", {}},
        DropCase{"ExternalOntoFavoriteFileRefuses", "fav:f1", {"/tmp/new.md"}, false, E::none, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
