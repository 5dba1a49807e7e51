/*
 * Checks which folder is offered for a card, how chosen folders are remembered, and how folder
 * lists and names are put together for display. The first two tests work through the shared
 * Defaults store, which holds the folder for each card, the last folder and the recent ones. Their
 * steps build on what earlier steps stored, so the order matters.
 */
#include "agents/WorkspaceMemory.h"

#include "AgentTestUtil.h"
#include "platform/Defaults.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::WorkspaceMemory;

namespace {

TEST(WorkspaceMemory, OffersTheCardsFolderThenTheLastThenCandidatesThatExist) {
    const QString a = test::scratchDir("a");
    const QString b = test::scratchDir("b");
    const QString file = test::writeFile(test::sandboxRoot() + "/plain-file", "x");
    const QString gone = test::sandboxRoot() + "/gone";
    Defaults& defaults = Defaults::standard();

    // With nothing stored and no candidates, the home folder is the last resort.
    EXPECT_EQ(initialWorkspace("C1", {}), QDir::homePath());
    // Empty and missing paths are passed over, and the first that exists wins: b, although a
    // exists too.
    EXPECT_EQ(initialWorkspace("C1", {"", gone, b, a}), b);
    // Any item counts, not only folders.
    EXPECT_EQ(initialWorkspace("C1", {file, a}), file);

    defaults.setString("acp.lastWorkspace", a);
    EXPECT_EQ(initialWorkspace("C1", {b}), a);
    // C1 has a folder that exists, C2 one that is gone and C3 an empty path; the last two fall
    // back to the last folder used.
    defaults.setDictionary("acp.workspaceByCard", QJsonObject{{"C1", b}, {"C2", gone}, {"C3", ""}});
    EXPECT_EQ(initialWorkspace("C1", {}), b);
    EXPECT_EQ(initialWorkspace("C2", {}), a);
    EXPECT_EQ(initialWorkspace("C3", {}), a);

    // One value of the wrong kind spoils the whole map.
    defaults.setDictionary("acp.workspaceByCard", QJsonObject{{"C1", b}, {"C9", 3}});
    EXPECT_EQ(initialWorkspace("C1", {}), a);
    defaults.setString("acp.lastWorkspace", "");
    EXPECT_EQ(initialWorkspace("C1", {gone}), QDir::homePath());
}

TEST(WorkspaceMemory, RemembersTheCardsFolderAndAtMostFiveRecentOnes) {
    Defaults& defaults = Defaults::standard();
    // The value true makes the map unreadable, so the next write starts from an empty one and the
    // valid entry for C0 goes as well.
    defaults.setDictionary("acp.workspaceByCard", QJsonObject{{"C0", "/old"}, {"bad", true}});
    rememberWorkspace("/w1", "C1");
    EXPECT_EQ(defaults.dictionary("acp.workspaceByCard"), (QJsonObject{{"C1", "/w1"}}));
    EXPECT_EQ(defaults.string("acp.lastWorkspace"), "/w1");

    // With /w1 these are six different folders, so the oldest drops off. The second /w2 moves that
    // folder to the front instead of adding it again, which is why /w3 ends up last.
    for (const char* path : {"/w2", "/w3", "/w2", "/w4", "/w5", "/w6"})
        rememberWorkspace(path, "C2");
    EXPECT_EQ(recentWorkspaces(), (QStringList{"/w6", "/w5", "/w4", "/w2", "/w3"}));
    EXPECT_EQ(defaults.array("acp.recentWorkspaces"), QJsonArray::fromStringList(recentWorkspaces()));
    EXPECT_EQ(defaults.dictionary("acp.workspaceByCard"), (QJsonObject{{"C1", "/w1"}, {"C2", "/w6"}}));

    rememberWorkspace("/w3", "C1");
    EXPECT_EQ(recentWorkspaces(), (QStringList{"/w3", "/w6", "/w5", "/w4", "/w2"}));
    EXPECT_EQ(defaults.string("acp.lastWorkspace"), "/w3");

    // The same folder in another Unicode form is the same folder.
    rememberWorkspace(QString::fromUtf8("/caf\u00E9"), "C1");
    // The later spelling replaces the earlier one instead of standing beside it.
    rememberWorkspace(QString::fromUtf8("/cafe\u0301"), "C1");
    EXPECT_EQ(recentWorkspaces().mid(0, 2), (QStringList{QString::fromUtf8("/cafe\u0301"), "/w3"}));

    // The number voids the whole list, so "/a" is lost and the list starts again with "/b".
    defaults.setArray("acp.recentWorkspaces", QJsonArray{"/a", 1});
    rememberWorkspace("/b", "C1");
    EXPECT_EQ(recentWorkspaces(), QStringList{"/b"});
}

TEST(WorkspaceMemory, MergesListsAndNamesFolders) {
    // Only what the first list holds is left out of the second: "/reg2" goes, while "/recent"
    // keeps both its places.
    EXPECT_EQ(mergedWorkspaceList({"/reg1", "/reg2"}, {"/recent", "/reg2", "/recent"}),
              (QStringList{"/reg1", "/reg2", "/recent", "/recent"}));
    EXPECT_EQ(mergedWorkspaceList({}, {"/x"}), QStringList{"/x"});

    // Home is matched exactly, so a trailing slash already gives the folder's own name. Elsewhere
    // trailing slashes are ignored, and the root keeps its one.
    const std::pair<QString, QString> names[] = {
        {QDir::homePath(), "~"},
        {QDir::homePath() + "/", "home"},
        {"/srv/project", "project"},
        {"/srv/project//", "project"},
        {"/", "/"},
        {"relative", "relative"},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(workspaceDisplayName(path), name) << path.toStdString();
}

} // namespace
