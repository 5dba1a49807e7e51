// The search and tag filter of the files sidebar, and how its result is cut
// into one section per registered folder.
#include "FilesTestSupport.h"

#include "ui/files/FilesFilter.h"

using namespace vantle;
using vantle::test::fileEntry;
using vantle::test::tag;

namespace {

// Runs the sidebar's filter and its section builder over one small fixed index, with no window or
// database. The table cases each pass a query and a set of tag ids through filterEntries and
// compare the ids that come back, order included. The section tests hand the same index to
// buildSections with two registered folders, so a change to the sample entries shifts the expected
// values of both groups.
const QString kVault = QStringLiteral("/home/me/Research");

// Entry 5 lies under a folder the section test never registers. The mixed case in entry 2's path
// lets the query "plans/" prove that paths are compared without regard to case.
QList<FileEntry> index() {
    return {
        fileEntry("1", kVault, "meetings/standup.md", "meeting notes"),
        fileEntry("2", kVault, "Plans/Roadmap.md", "Roadmap"),
        fileEntry("3", kVault, "ideas.md", "Ideas"),
        fileEntry("4", kVault, "archive/old.md", "Old research"),
        fileEntry("5", "/elsewhere", "loose.md", "Loose"),
    };
}

// Files 3 and 5 have no key at all, so a tag filter must treat a missing key as untagged. Only
// file 2 carries both a and b: matching either tag would pass 1, 2 and 4, matching both passes 2
// alone.
QHash<QString, QList<Tag>> tagsByFile() {
    const Tag a = tag("a", "alpha"), b = tag("b", "beta"), c = tag("c", "gamma");
    return {{"1", {a}}, {"2", {a, b, c}}, {"4", {b}}};
}

struct FilterCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters and
    // digits.
    const char* name;
    QString query;
    QSet<QString> tags;
    QStringList expected;
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, PassesTheRightFilesInIndexOrder) {
    const FilterCase& c = GetParam();
    const QList<FileEntry> result = filterEntries(makeSearchableEntries(index()), tagsByFile(), c.query, c.tags);
    EXPECT_EQ(test::ids(result), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, FilterTable,
    ::testing::Values(
        FilterCase{"EverythingWhenBlank", "", {}, {"1", "2", "3", "4", "5"}},
        FilterCase{"BlanksAndNewlinesFilterNothing", "  \n\t ", {}, {"1", "2", "3", "4", "5"}},
        FilterCase{"CapitalsFindLowerCaseTitles", "NOTES", {}, {"1"}},
        FilterCase{"RelativePathMatchesWhenTitleDoesNot", "plans/", {}, {"2"}},
        FilterCase{"RegisteredFolderPathAloneMatchesNothing", "home/me", {}, {}},
        FilterCase{"QueryIsTrimmed", "  roadmap ", {}, {"2"}},
        FilterCase{"MatchesKeepIndexOrder", "es", {}, {"1", "4"}},
        FilterCase{"TagFilterIsAnAnd", "", {"a", "b"}, {"2"}},
        FilterCase{"OneTagLetsEveryCarrierThrough", "", {"a"}, {"1", "2"}},
        FilterCase{"UnknownTagHidesEverything", "", {"zzz"}, {}},
        FilterCase{"QueryAndTagsTogether", "road", {"b"}, {"2"}},
        FilterCase{"BlankQueryStillAppliesTags", "   ", {"b"}, {"2", "4"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilesSections, EveryRegisteredFolderHasASectionAndStrayFilesHaveNone) {
    const QList<RegisteredFolder> folders{{kVault, "Research", 0}, {"/home/me/Empty", "Empty", 0}};
    const QList<FolderSection> sections = buildSections(index(), folders);
    // Stops the test here on a wrong count, since the lines below index both sections.
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].folder.path, kVault);
    EXPECT_EQ(sections[1].folder.path, "/home/me/Empty");
    // A folder without files still gets a tree, which is dereferenced here.
    EXPECT_TRUE(sections[1].tree->children.isEmpty());
    EXPECT_TRUE(sections[1].tree->files.isEmpty());
    // "loose.md" of an unregistered folder is nowhere; the vault's top holds ideas.md only.
    QStringList topFiles;
    for (const FileEntry& e : sections[0].tree->files)
        topFiles << e.id;
    EXPECT_EQ(topFiles, QStringList{"3"});
    // Files 1, 2 and 4 each sit in a subfolder of their own, which gives three.
    EXPECT_EQ(sections[0].tree->children.size(), 3); // archive, meetings, Plans
}

TEST(FilesSections, BlankQueryIsTheOutlineNotTheResults) {
    EXPECT_TRUE(isBlankQuery(" \n "));
    EXPECT_FALSE(isBlankQuery(" a "));
}

} // namespace
