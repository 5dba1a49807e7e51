/*
 * Checks the tree of destination folders built from the disk and the menus made from such a tree.
 * The DestinationTree tests lay out real folders, files and links in a temporary directory, pass
 * the registered folders to buildDestinationFolders and walk the returned nodes. The MoveToMenu
 * tests touch no disk: they put nodes together by hand, let the menu code fill a QMenu, and
 * compare its text form or trigger its actions. So a failure in the first group points at the scan
 * and one in the second at the menus.
 */
#include "ui/components/DestinationFolders.h"
#include "ui/components/MoveToMenu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace vantle;

namespace {

// Root reads every folder whatever its mode. While this lives, the calling
// thread does without the two capabilities that allow that, so a folder of
// mode 000 is as unreadable to it as to any user. Capabilities are per
// thread, and the tree is built on this thread.
class WithoutFileAccessOverride {
public:
    // If the current sets cannot be read, m_active stays false and the destructor leaves the
    // thread's capabilities alone.
    WithoutFileAccessOverride() {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // Version 3 of the interface splits the 64 capability bits over two elements, so both are
        // copied and passed on. The two capabilities cleared here are numbers 1 and 2, hence bits
        // in element 0. Only the effective set loses them: they stay in the permitted set, which
        // is what lets the destructor raise them again.
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutFileAccessOverride() {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    bool active() const { return m_active; }

private:
    // The pid 0 means the calling thread, so the guard has to be destroyed on the thread that made
    // it.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

class DestinationTree : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir.path() + u'/' + relative; }
    // Makes missing parents too. The helpers with an ASSERT_ return void because that macro leaves
    // the function with a plain return.
    void mkdir(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    void touch(const QString& relative) const {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The link is made at `relative` inside the temporary directory, while `target` is taken as it
    // is, so callers pass a full path. The target need not exist, which the dangling case relies
    // on.
    void link(const QString& target, const QString& relative) const {
        ASSERT_TRUE(QFile::link(target, path(relative)));
    }
    RegisteredFolder folder(const QString& relative, const QString& name) const {
        return RegisteredFolder{path(relative), name, 0};
    }
    static QStringList names(const QList<DestinationFolder>& nodes) {
        QStringList list;
        for (const DestinationFolder& node : nodes)
            list << node.displayName;
        return list;
    }

    // A new fixture, and with it a new directory, is made for each test, and its destructor
    // removes the tree again.
    QTemporaryDir dir;
};

// "b" is made before "A", yet "A" has to come first. The node "c" then shows that a child carries
// its own absolute path but keeps the root's path as its registered folder.
TEST_F(DestinationTree, ListsSubfoldersSortedWithoutHiddenIgnoredOrFiles) {
    for (const char* name : {"Notes/b", "Notes/A", "Notes/.git", "Notes/node_modules", "Notes/c/deeper"})
        mkdir(QString::fromLatin1(name));
    touch(QStringLiteral("Notes/readme.md"));
    const QList<DestinationFolder> roots = buildDestinationFolders({folder(QStringLiteral("Notes"), QStringLiteral("Notes"))});
    ASSERT_EQ(roots.size(), 1);
    const DestinationFolder& root = roots[0];
    EXPECT_TRUE(root.isRoot);
    EXPECT_EQ(root.absolutePath, path(QStringLiteral("Notes")));
    EXPECT_EQ(root.registeredFolderPath, root.absolutePath);
    EXPECT_EQ(names(root.children), (QStringList{"A", "b", "c"}));
    const DestinationFolder& c = root.children[2];
    EXPECT_FALSE(c.isRoot);
    EXPECT_EQ(c.absolutePath, path(QStringLiteral("Notes/c")));
    EXPECT_EQ(c.registeredFolderPath, root.absolutePath);
    ASSERT_EQ(c.children.size(), 1);
    EXPECT_EQ(c.children[0].absolutePath, path(QStringLiteral("Notes/c/deeper")));
}

// Sorted by name, Gone would lead and Zeta come last, so the expected order can only be the one
// passed in. "gone" is never created, and it still has to yield a root node.
TEST_F(DestinationTree, RootsKeepTheirOrderAndAMissingOrFileRootHasNoChildren) {
    mkdir(QStringLiteral("zeta/sub"));
    touch(QStringLiteral("plain.md"));
    const QList<DestinationFolder> roots = buildDestinationFolders(
        {folder(QStringLiteral("zeta"), QStringLiteral("Zeta")), folder(QStringLiteral("gone"), QStringLiteral("Gone")),
         folder(QStringLiteral("plain.md"), QStringLiteral("Plain"))});
    EXPECT_EQ(names(roots), (QStringList{"Zeta", "Gone", "Plain"}));
    EXPECT_EQ(roots[0].children.size(), 1);
    EXPECT_TRUE(roots[1].children.isEmpty());
    EXPECT_TRUE(roots[1].isRoot);
    EXPECT_TRUE(roots[2].children.isEmpty());
}

// A link is dropped when it leads to a folder above it on the same path: "up" to Notes, "again" to
// a. c-link stays although its target c is listed beside it, so having met a folder elsewhere in
// the tree is no reason to drop it.
TEST_F(DestinationTree, LinkLoopsEndAndLinksToOtherFoldersCount) {
    mkdir(QStringLiteral("Notes/a/inner"));
    mkdir(QStringLiteral("Notes/c"));
    link(path(QStringLiteral("Notes")), QStringLiteral("Notes/a/up"));         // back to the root
    link(path(QStringLiteral("Notes/a")), QStringLiteral("Notes/a/inner/again")); // back to a parent
    link(path(QStringLiteral("Notes/c")), QStringLiteral("Notes/c-link"));     // a sibling: a real choice
    link(path(QStringLiteral("nowhere")), QStringLiteral("Notes/dangling"));
    const QList<DestinationFolder> roots = buildDestinationFolders({folder(QStringLiteral("Notes"), QStringLiteral("Notes"))});
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(names(roots[0].children), (QStringList{"a", "c", "c-link"}));
    const DestinationFolder& a = roots[0].children[0];
    EXPECT_EQ(names(a.children), QStringList{"inner"});
    EXPECT_TRUE(a.children[0].children.isEmpty());
}

TEST_F(DestinationTree, UnreadableFoldersGiveNoChildren) {
    mkdir(QStringLiteral("Notes/locked/hidden-inside"));
    mkdir(QStringLiteral("Notes/open"));
    mkdir(QStringLiteral("Closed/sub"));
    // No permissions at all is mode 000. The subfolders have to be made before this, as an
    // ordinary user could not create them afterwards.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("Notes/locked")), {}));
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("Closed")), {}));
    QList<DestinationFolder> roots;
    {
        // The block limits the reduced rights to the scan itself; they are back before the modes
        // are restored below.
        WithoutFileAccessOverride guard;
        // Other users are held off by mode 000 itself, so only for root must the guard have
        // worked.
        if (geteuid() == 0) {
            ASSERT_TRUE(guard.active()) << "cannot drop the file access override";
        }
        roots = buildDestinationFolders({folder(QStringLiteral("Notes"), QStringLiteral("Notes")),
                                         folder(QStringLiteral("Closed"), QStringLiteral("Closed"))});
    }
    // Without the owner's rights back, an ordinary user's QTemporaryDir could not empty these
    // folders at the end.
    QFile::setPermissions(path(QStringLiteral("Notes/locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(path(QStringLiteral("Closed")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(roots.size(), 2);
    // The locked folder is still a destination; what is inside it is not known.
    EXPECT_EQ(names(roots[0].children), (QStringList{"locked", "open"}));
    EXPECT_TRUE(roots[0].children[0].children.isEmpty());
    EXPECT_TRUE(roots[1].children.isEmpty());
}

// The chain goes five levels past the limit and the steps down from the root are counted, the root
// being 0. With a limit of 10, 15 nested folders would be made and 10 found.
TEST_F(DestinationTree, DepthIsCapped) {
    QString chain = QStringLiteral("Deep");
    for (int i = 0; i < kDestinationFolderDepthLimit + 5; ++i)
        chain += QStringLiteral("/d");
    mkdir(chain);
    const QList<DestinationFolder> roots = buildDestinationFolders({folder(QStringLiteral("Deep"), QStringLiteral("Deep"))});
    int depth = 0;
    const DestinationFolder* node = &roots[0];
    while (!node->children.isEmpty()) {
        node = &node->children[0];
        ++depth;
    }
    EXPECT_EQ(depth, kDestinationFolderDepthLimit);
}

// ---- Menus ----

// A menu as text: entries by title, "-" for a divider, a submenu as
// "title{...}".
QString describe(const QMenu* menu) {
    // Submenus are described by recursion, giving for example "Notes{archive,projects}". The text
    // is the raw action text, so a doubled ampersand shows up as two.
    QStringList parts;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            parts << QStringLiteral("-");
        else if (action->menu())
            parts << action->text() + u'{' + describe(action->menu()) + u'}';
        else
            parts << action->text();
    }
    return parts.join(u',');
}

// The registered folder is /v/Notes for every node made here, also for those under /w.
DestinationFolder node(const QString& path, const QString& name, QList<DestinationFolder> children = {},
                       bool isRoot = false) {
    return DestinationFolder{path, name, isRoot, QStringLiteral("/v/Notes"), std::move(children)};
}

FileEntry entryAt(const QString& relative) {
    FileEntry entry;
    entry.id = QStringLiteral("f1");
    entry.folderPath = QStringLiteral("/v/Notes");
    entry.relativePath = relative;
    return entry;
}

// The current folder is the one holding the file. For projects/a.md that is /v/Notes/projects, so
// "projects" is missing while the entry for Notes itself stays. For a.md it is /v/Notes, so the In
// entry goes, and the divider with it.
TEST(MoveToMenu, LeavesOutTheCurrentFolderAndItsInEntry) {
    const DestinationFolder leafRoot = node(QStringLiteral("/v/Notes"), QStringLiteral("Notes"), {}, true);
    const DestinationFolder notes = node(QStringLiteral("/v/Notes"), QStringLiteral("Notes"),
                                         {node(QStringLiteral("/v/Notes/archive"), QStringLiteral("archive")),
                                          node(QStringLiteral("/v/Notes/projects"), QStringLiteral("projects"))},
                                         true);
    // A single ampersand in a menu text marks the shortcut letter, so the name has to come out as
    // "R&&D" to be shown with its ampersand.
    const DestinationFolder other = node(QStringLiteral("/w/R&D"), QStringLiteral("R&D"),
                                         {node(QStringLiteral("/w/R&D/x"), QStringLiteral("x"))}, true);
    struct Case {
        const char* what;
        QList<DestinationFolder> roots;
        QString relative;
        QString menu;
    } cases[] = {
        {"file at the top of a folder without subfolders", {leafRoot}, QStringLiteral("a.md"), QString()},
        {"file in a leaf subfolder", {notes}, QStringLiteral("projects/a.md"),
         QStringLiteral("Notes{In \"Notes\",-,archive}")},
        {"file at the top of a folder with subfolders", {notes}, QStringLiteral("a.md"),
         QStringLiteral("Notes{archive,projects}")},
        {"another registered folder offers its own In entry", {notes, other}, QStringLiteral("a.md"),
         QStringLiteral("Notes{archive,projects},R&&D{In \"R&&D\",-,x}")},
    };
    for (const Case& c : cases) {
        QMenu menu;
        QMenu* moveTo = MoveToMenuItem::addTo(&menu, entryAt(c.relative), c.roots, [](const FileEntry&, const QString&) {});
        ASSERT_NE(moveTo, nullptr) << c.what;
        EXPECT_EQ(moveTo->title(), QStringLiteral("Move to")) << c.what;
        EXPECT_EQ(describe(moveTo), c.menu) << c.what;
    }
}

// With std::nullopt nothing counts as the current folder. "a" has a child and becomes a submenu
// with its own In entry; "b" has none and is a plain entry.
TEST(MoveToMenu, WithoutExclusionEveryFolderWithSubfoldersOffersIn) {
    const DestinationFolder tree = node(QStringLiteral("/v/Notes"), QStringLiteral("Notes"),
                                        {node(QStringLiteral("/v/Notes/a"), QStringLiteral("a"),
                                              {node(QStringLiteral("/v/Notes/a/b"), QStringLiteral("b"))})},
                                        true);
    QMenu menu;
    DestinationMenuItems::addTo(&menu, {tree}, std::nullopt, [](const DestinationFolder&) {});
    EXPECT_EQ(describe(&menu), QStringLiteral("Notes{In \"Notes\",-,a{In \"a\",-,b}}"));
}

// An empty list of roots gives null, and the parent menu must not be left with a stray entry.
TEST(MoveToMenu, NoDestinationsNoMenu) {
    QMenu menu;
    EXPECT_EQ(MoveToMenuItem::addTo(&menu, entryAt(QStringLiteral("a.md")), {}, [](const FileEntry&, const QString&) {}),
              nullptr);
    EXPECT_TRUE(menu.actions().isEmpty());
}

// The file lies in projects, which is not among the nodes, so nothing is left out. The Notes menu
// then holds In at 0, the divider at 1 and archive at 2.
TEST(MoveToMenu, ChoosingAFolderReportsTheFileAndThePath) {
    const DestinationFolder notes = node(QStringLiteral("/v/Notes"), QStringLiteral("Notes"),
                                         {node(QStringLiteral("/v/Notes/archive"), QStringLiteral("archive"))}, true);
    std::vector<std::pair<QString, QString>> moves;
    QMenu menu;
    QMenu* moveTo = MoveToMenuItem::addTo(&menu, entryAt(QStringLiteral("projects/a.md")), {notes},
                                          [&](const FileEntry& e, const QString& to) { moves.emplace_back(e.id, to); });
    QMenu* notesMenu = moveTo->actions().at(0)->menu();
    ASSERT_NE(notesMenu, nullptr);
    notesMenu->actions().at(0)->trigger(); // In "Notes"
    notesMenu->actions().at(2)->trigger(); // archive
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], std::make_pair(QStringLiteral("f1"), QStringLiteral("/v/Notes")));
    EXPECT_EQ(moves[1], std::make_pair(QStringLiteral("f1"), QStringLiteral("/v/Notes/archive")));
}

// For a file at the top the result is the registered folder without a trailing slash; otherwise
// the directory part of the relative path is appended.
TEST(MoveToMenu, CurrentFolderOfAFile) {
    EXPECT_EQ(MoveToMenuItem::currentFolder(entryAt(QStringLiteral("a.md"))), QStringLiteral("/v/Notes"));
    EXPECT_EQ(MoveToMenuItem::currentFolder(entryAt(QStringLiteral("p/q/a.md"))), QStringLiteral("/v/Notes/p/q"));
}

} // namespace
