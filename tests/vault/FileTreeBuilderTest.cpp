/*
 * Checks that a flat list of file entries becomes the right tree of folders, with folders and
 * titles sorted without regard to case. The tree tests feed the builder hand-made entries, then
 * flatten one level to strings with names or titles, so content and order are compared together. A
 * last test puts the list of destination folders to the same ordering rules. Results depend on the
 * default locale, which is pinned before the first test runs.
 */
#include "vault/DestinationFolder.h"
#include "vault/FileTreeBuilder.h"

#include <QLocale>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

// Sorting follows the user's locale; the vault tests pin it to US English
// before any comparison is made.
class PinLocale : public testing::Environment {
public:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};
// Initialising this variable registers the environment before the tests start. GoogleTest takes
// ownership of the pointer, so it must not be deleted here.
testing::Environment* const pinnedLocale = testing::AddGlobalTestEnvironment(new PinLocale);

// An omitted title falls back to the path, so cases about directories can leave it out.
FileEntry entry(const QString& relativePath, const QString& title = {}) {
    FileEntry e;
    e.id = relativePath;
    e.folderPath = "/n";
    e.relativePath = relativePath;
    e.title = title.isEmpty() ? relativePath : title;
    return e;
}

QStringList names(const FileTreeNode& node) {
    QStringList out;
    for (const FileTreeNodePtr& child : node.children)
        out << child->name();
    return out;
}

QStringList titles(const FileTreeNode& node) {
    QStringList out;
    for (const FileEntry& e : node.files)
        out << e.title;
    return out;
}

TEST(FileTreeBuilder, EmptyListGivesAnEmptyRoot) {
    const FileTreeNodePtr root = FileTreeBuilder::build({});
    EXPECT_EQ(root->id(), "__root__");
    EXPECT_EQ(root->name(), "");
    EXPECT_TRUE(root->children.isEmpty());
    EXPECT_TRUE(root->files.isEmpty());
}

TEST(FileTreeBuilder, PlacesEntriesUnderTheirDirectories) {
    // Empty path parts are dropped: "/a//b/d.md" gives a, b and d.md and lands beside "a/b/c.md".
    // Entries "5" and "6" have no parts left and must appear nowhere in the tree.
    const FileTreeNodePtr root = FileTreeBuilder::build({entry("a.md", "1"), entry("a/b/c.md", "2"),
                                                         entry("/a//b/d.md", "3"), entry("a/b/", "4"),
                                                         entry("", "5"), entry("///", "6")});
    EXPECT_EQ(titles(*root), (QStringList{"1"}));
    ASSERT_EQ(root->children.size(), 1);
    const FileTreeNode& a = *root->children[0];
    EXPECT_EQ(a.id(), "__root__/a");
    EXPECT_EQ(a.name(), "a");
    // "a/b/" splits into a and b: the entry named b lying in a.
    EXPECT_EQ(titles(a), (QStringList{"4"}));
    ASSERT_EQ(a.children.size(), 1);
    const FileTreeNode& b = *a.children[0];
    EXPECT_EQ(b.id(), "__root__/a/b");
    EXPECT_EQ(b.name(), "b");
    EXPECT_TRUE(b.children.isEmpty());
    EXPECT_EQ(titles(b), (QStringList{"2", "3"}));
}

// The name becomes part of the generated test's name, so it must be unique and hold only letters,
// digits or underscores.
struct OrderCase {
    const char* name;
    QList<FileEntry> entries;
    QStringList rootDirectories;
    QStringList rootTitles;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }


class FileTreeOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(FileTreeOrder, SortsStablyAndWithoutRegardToCase) {
    const FileTreeNodePtr root = FileTreeBuilder::build(GetParam().entries);
    EXPECT_EQ(names(*root), GetParam().rootDirectories);
    EXPECT_EQ(titles(*root), GetParam().rootTitles);
}

// "0.md" comes last among the equal titles, so the path does not break ties. Digits compare as
// text, which puts "10" before "9". "école" falls between "eagle" and "fox" by locale rules; by
// code point é would follow z.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileTreeOrder,
    testing::Values(
        OrderCase{"TitlesIgnoreCase", {entry("1.md", "beta"), entry("2.md", "Alpha"), entry("3.md", "alpha")}, {}, {"Alpha", "alpha", "beta"}},
        OrderCase{"EqualTitlesKeepInputOrder", {entry("1.md", "note"), entry("2.md", "Note"), entry("0.md", "NOTE")}, {}, {"note", "Note", "NOTE"}},
        OrderCase{"NotesBeforenotes", {entry("Notes/x.md"), entry("notes/y.md"), entry("b/z.md")}, {"b", "Notes", "notes"}, {}},
        OrderCase{"notesBeforeNotes", {entry("notes/y.md"), entry("A/q.md"), entry("Notes/x.md")}, {"A", "notes", "Notes"}, {}},
        OrderCase{"CaseDistinctDirectories", {entry("A/x.md"), entry("a/y.md")}, {"A", "a"}, {}},
        OrderCase{"Numbers", {entry("10/x.md"), entry("9/x.md"), entry("z/x.md")}, {"10", "9", "z"}, {}},
        OrderCase{"Accents", {entry("1.md", "zebra"), entry("2.md", QString::fromUtf8("école")), entry("3.md", "eagle"), entry("4.md", "fox")},
                  {}, {"eagle", QString::fromUtf8("école"), "fox", "zebra"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST(FileTreeBuilder, SortsEveryLevel) {
    // Both the input order and plain byte order put "B" before "a" and "Zed" before "apple", so a
    // nested level left unsorted or sorted by case fails here.
    const FileTreeNodePtr root = FileTreeBuilder::build({entry("d/z.md", "Zed"), entry("d/B/x.md"), entry("d/a.md", "apple"), entry("d/a/y.md")});
    ASSERT_EQ(root->children.size(), 1);
    const FileTreeNode& d = *root->children[0];
    EXPECT_EQ(names(d), (QStringList{"a", "B"}));
    EXPECT_EQ(titles(d), (QStringList{"apple", "Zed"}));
}

TEST(DestinationFolders, SortKeepsEqualNamesInOrder) {
    auto folder = [](const QString& name) { return DestinationFolder{"/r/" + name, name, false, "/r", {}}; };
    QList<DestinationFolder> folders{folder("beta"), folder("alpha"), folder("Alpha"), folder("b")};
    sortDestinationFolders(folders);
    QStringList out;
    for (const DestinationFolder& f : folders)
        out << f.displayName;
    EXPECT_EQ(out, (QStringList{"alpha", "Alpha", "b", "beta"}));
}

} // namespace
