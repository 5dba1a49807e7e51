// The context and "Actions" menus of sidebar rows, per kind and for a
// selection of several files.
#include "FilesTestSupport.h"

#include "ui/files/OutlineMenuLayout.h"

using namespace vantle;
using vantle::test::fileEntry;
using vantle::test::tag;

namespace {

const RegisteredFolder kFolder{"/v/Notes", "Notes", 0};
// Lies one level below the registered folder, so the file's own directory, /v/Notes/sub, differs
// from its root, /v/Notes, and a test can tell which of the two an entry carries.
const FileEntry kFile = fileEntry("f1", "/v/Notes", "sub/plan.md", "Plan");

// Turns a case's short word into a row. Any word without a branch gives the plain file row, which
// is how "file" gets there. The "fav" and "file" rows wrap the same file f1, so a selection
// holding f1 covers both.
FileOutlineItem item(const QString& kind) {
    if (kind == "favroot")
        return FileOutlineItem("favroot", FileOutlineItem::FavoritesRoot{});
    if (kind == "favdir")
        return FileOutlineItem("favdir:/v/Notes", FileOutlineItem::FavoriteFolder{kFolder});
    if (kind == "root")
        return FileOutlineItem("root:/v/Notes", FileOutlineItem::RootFolder{kFolder});
    if (kind == "dir")
        return FileOutlineItem("dir:/v/Notes/sub", FileOutlineItem::Directory{"sub", "/v/Notes/sub"});
    if (kind == "fav")
        return FileOutlineItem("fav:f1", FileOutlineItem::FavoriteFile{kFile});
    return FileOutlineItem("file:f1", FileOutlineItem::File{kFile});
}

// Flattens a menu to text, with "--" for a divider, so a single comparison checks the wording, the
// order and where the dividers sit. Commands, paths and submenu contents are lost here and are
// checked separately below.
QStringList labels(const QList<OutlineMenuEntry>& menu) {
    QStringList out;
    for (const OutlineMenuEntry& e : menu)
        out << (e.kind == OutlineMenuEntry::Kind::divider ? QStringLiteral("--") : e.label);
    return out;
}

struct MenuCase {
    const char* name;
    QString kind;
    // File ids, not row ids. The clicked row is part of the selection when this holds f1.
    QSet<QString> selection;
    // Answers for files and folders alike. The favorite file's row expects "Remove from Favorites"
    // even where this is false.
    bool favorited;
    // Whether there is anywhere to move a file to; without it the single-file menu drops "Move
    // to".
    bool destinations;
    QList<Tag> tags;
    QStringList expected;
};

class MenuTable : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuTable, ListsTheKindsItems) {
    const MenuCase& c = GetParam();
    OutlineMenuContext context;
    context.selectedFileIds = c.selection;
    // Both callbacks ignore which file or folder they are asked about and read the case by
    // reference, which outlives the menu built below.
    context.isFileFavorited = [&](const FileEntry&) { return c.favorited; };
    context.isFolderFavorited = [&](const RegisteredFolder&) { return c.favorited; };
    context.hasDestinations = c.destinations;
    context.allTags = c.tags;
    EXPECT_EQ(labels(outlineMenu(item(c.kind), context)), c.expected);
}

// The menu of one file that is not a favorite. Two cases share it: f1 selected alone, and f1
// clicked while only other files are selected.
const QStringList kFileMenu{"Open in File Manager", "Open with default app", "Copy path", "--", "Rename",
                            "Add to Favorites", "--", "Move to", "Share md file\u2026", "--", "Move to Trash"};

// The bulk menu needs more than one selected file and the clicked one among them. With f1, f2 and
// f3 selected, a click on f1 gives "Move 3 to…"; with only f2 and f3 selected, f1 keeps its own
// menu. A favorite's row follows the same rule, as the case with two files shows. Tags matter just
// to the bulk menu, where an empty list removes the "Tag … with" entry.
INSTANTIATE_TEST_SUITE_P(
    Menus, MenuTable,
    ::testing::Values(
        MenuCase{"FavoritesHeaderIsEmpty", "favroot", {}, false, true, {}, {}},
        MenuCase{"FavoriteFolder", "favdir", {}, true, true, {},
                 {"Open in File Manager", "--", "Remove from Favorites"}},
        MenuCase{"RootFolder", "root", {}, false, true, {},
                 {"New file here", "New folder here", "Open in File Manager", "Copy path", "--", "Reindex",
                  "Add to Favorites", "--", "Remove from sidebar", "Move Folder to Trash"}},
        MenuCase{"FavoritedRootFolderOffersRemoval", "root", {}, true, true, {},
                 {"New file here", "New folder here", "Open in File Manager", "Copy path", "--", "Reindex",
                  "Remove from Favorites", "--", "Remove from sidebar", "Move Folder to Trash"}},
        MenuCase{"Directory", "dir", {}, false, true, {},
                 {"New file here", "New folder here", "--", "Rename", "Open in File Manager", "Copy path"}},
        MenuCase{"File", "file", {"f1"}, false, true, {}, kFileMenu},
        MenuCase{"FileWithoutDestinationsHasNoMoveTo", "file", {}, true, false, {},
                 {"Open in File Manager", "Open with default app", "Copy path", "--", "Rename",
                  "Remove from Favorites", "--", "Share md file\u2026", "--", "Move to Trash"}},
        MenuCase{"FavoriteFileOnlyRemoves", "fav", {}, false, true, {},
                 {"Open in File Manager", "Open with default app", "Copy path", "--", "Rename",
                  "Remove from Favorites", "--", "Move to", "Share md file\u2026", "--", "Move to Trash"}},
        MenuCase{"SeveralSelectedGiveTheBulkMenu", "file", {"f1", "f2", "f3"}, false, true,
                 {tag("t1", "beta"), tag("t2", "Alpha")},
                 {"Move 3 to\u2026", "Tag 3 with\u2026", "Add 3 to Favorites", "--", "Move 3 to Trash"}},
        MenuCase{"BulkWithoutTagsHasNoTagSubmenu", "fav", {"f1", "f2"}, false, true, {},
                 {"Move 2 to\u2026", "Add 2 to Favorites", "--", "Move 2 to Trash"}},
        MenuCase{"UnselectedRowKeepsItsOwnMenu", "file", {"f2", "f3"}, false, true, {}, kFileMenu}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks what the labels leave out: the path, tags and flags that an entry hands to whoever
// carries out its command.
TEST(OutlineMenu, CommandsCarryWhatTheyActOn) {
    OutlineMenuContext context;
    context.hasDestinations = true;
    context.allTags = {tag("t1", "beta"), tag("t2", "Alpha"), tag("t3", "alpine")};
    const QList<OutlineMenuEntry> fileMenu = outlineMenu(item("file"), context);
    // Searched by command rather than position, so entries added above it do not break the test.
    const auto moveTo = std::find_if(fileMenu.begin(), fileMenu.end(),
                                     [](const auto& e) { return e.command == OutlineMenuEntry::Command::moveTo; });
    // Stops the test here if the entry is absent, since the end iterator must not be dereferenced.
    ASSERT_NE(moveTo, fileMenu.end());
    EXPECT_EQ(moveTo->kind, OutlineMenuEntry::Kind::submenu);
    // The directory the file is already in, made from /v/Notes and sub/plan.md, so the submenu can
    // leave it out.
    EXPECT_EQ(moveTo->excludedPath, "/v/Notes/sub");
    EXPECT_TRUE(fileMenu.last().destructive);

    const QList<OutlineMenuEntry> dirMenu = outlineMenu(item("dir"), context);
    // The first entry, "New file here", carries the directory that was clicked.
    EXPECT_EQ(dirMenu.first().path, "/v/Notes/sub");

    // No item is built for f9; its id alone brings the selection to two, which is enough for the
    // bulk menu.
    context.selectedFileIds = {"f1", "f9"};
    const QList<OutlineMenuEntry> bulk = outlineMenu(item("file"), context);
    // Fixes the tag entry's place, second after the move entry, before its tags are read by that
    // index.
    ASSERT_EQ(bulk[1].command, OutlineMenuEntry::Command::bulkTag);
    QStringList names;
    for (const Tag& t : bulk[1].tags)
        names << t.name;
    // The context lists beta, Alpha, alpine, so this order can only come from sorting by name.
    // Alpha precedes alpine at the fourth letter, h before i.
    EXPECT_EQ(names, (QStringList{"Alpha", "alpine", "beta"})); // case ignored
}

} // namespace
