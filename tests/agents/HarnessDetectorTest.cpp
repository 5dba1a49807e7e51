/*
 * Checks how HarnessDetector turns a set of folders into found tools, a harness status and a
 * rebuilt PATH. The fixture builds a pretend machine on disk under one scratch root, puts stub
 * scripts in it and points a detector at it, so the real file checks run on known content. The
 * tests build on each other: first the order of the search folders, then the first match in that
 * order, then the status made from such matches. The rebuilt PATH comes last, and its folder order
 * is not the search order.
 */
#include "agents/HarnessDetector.h"

#include "AgentTestUtil.h"
#include "platform/Defaults.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

// A machine in a temporary folder: PATH folders, a home with its per-user
// folders and nvm versions, and stand-ins for the machine-wide folders.
class HarnessDetectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = test::scratchDir("machine");
        home = root + "/home";
        // v9.11.2 tells text order from number order: the tests expect descending text order,
        // where '9' ranks above '2', so v9.11.2 is searched ahead of v22.1.0.
        for (const char* version : {"v18.20.4", "v20.11.1", "v22.1.0", "v9.11.2"})
            QDir().mkpath(home + "/.nvm/versions/node/" + version + "/bin");
    }

    // The folder is relative to root, so "home/.local/bin" lands in the pretend home. Mode 0644
    // gives a file that exists but must not be found.
    void tool(const QString& dir, const QString& name, bool executable = true) {
        test::writeFile(root + "/" + dir + "/" + name, "#!/bin/sh\n", executable ? 0755 : 0644);
    }

    // The npm and system folders are replaced by ones under root, so a tool installed on the real
    // machine is not found through them. nvmBinDirs is left unset, which makes the detector list
    // the version folders that SetUp made under home.
    HarnessDetector detector(const QString& path) const {
        HarnessDetector d;
        d.isExecutable = &HarnessDetector::fileIsExecutable;
        d.environmentPATH = path;
        d.home = home;
        d.npmGlobalBinDir = root + "/npm/bin";
        d.systemBinDirs = {root + "/usr-local-bin", root + "/homebrew-bin"};
        return d;
    }

    QString root;
    QString home;
};

TEST_F(HarnessDetectorTest, SearchesPathThenUserThenMachineThenNvmFolders) {
    const QString a = root + "/a";
    const QString b = root + "/b";
    const QString nvm = home + "/.nvm/versions/node/";
    // The doubled and the trailing colon make empty PATH entries, which are dropped: of the four
    // entries only a and b remain.
    EXPECT_EQ(detector(a + "::" + b + ":").searchDirectories(),
              (QStringList{a, b, root + "/npm/bin", home + "/.local/bin", home + "/.local/node/bin",
                           root + "/usr-local-bin", root + "/homebrew-bin", nvm + "v9.11.2/bin",
                           nvm + "v22.1.0/bin", nvm + "v20.11.1/bin", nvm + "v18.20.4/bin"}));
}

TEST_F(HarnessDetectorTest, FindsTheFirstExecutableFileInSearchOrder) {
    tool("a", "both");
    tool("usr-local-bin", "both");
    tool("homebrew-bin", "machine");
    tool("usr-local-bin", "machine");
    // Without the execute bit this copy is passed over although its folder comes first, and the
    // search goes on to the one in ~/.local/bin.
    tool("a", "shadowed", false);
    tool("home/.local/bin", "shadowed");
    tool("npm/bin", "npm-only");
    tool("home/.local/node/bin", "node-only");
    tool("home/.nvm/versions/node/v18.20.4/bin", "nvm");
    tool("home/.nvm/versions/node/v22.1.0/bin", "nvm");
    tool("home/.nvm/versions/node/v20.11.1/bin", "nvm-old");
    tool("home/.nvm/versions/node/v9.11.2/bin", "nvm-old");
    // A folder usually has execute bits as well, so testing the bit alone would wrongly report
    // this as a tool.
    QDir().mkpath(root + "/a/folder");

    const QString path = root + "/a:" + root + "/missing";
    const struct {
        const char* name;
        std::optional<QString> expected;
    } cases[] = {
        {"both", root + "/a/both"},
        {"machine", root + "/usr-local-bin/machine"},
        {"shadowed", home + "/.local/bin/shadowed"},
        {"npm-only", root + "/npm/bin/npm-only"},
        {"node-only", home + "/.local/node/bin/node-only"},
        {"nvm", home + "/.nvm/versions/node/v22.1.0/bin/nvm"},
        {"nvm-old", home + "/.nvm/versions/node/v9.11.2/bin/nvm-old"},
        {"folder", std::nullopt},
        {"absent", std::nullopt},
    };
    const HarnessDetector d = detector(path);
    for (const auto& c : cases)
        EXPECT_EQ(d.find(c.name), c.expected) << c.name;
}

TEST(HarnessDetector, PrefersUsrLocalBinOverHomebrew) {
    HarnessDetector d;
    // Both paths pass without a look at the disk, so the order of the detector's default folders
    // decides. The empty nvm list and the made-up home keep the real user's folders out.
    d.isExecutable = [](const QString& path) {
        return path == "/opt/homebrew/bin/claude" || path == "/usr/local/bin/claude";
    };
    d.home = "/nonexistent-home";
    d.nvmBinDirs = QStringList{};
    EXPECT_EQ(d.find("claude"), QString("/usr/local/bin/claude"));
}

TEST_F(HarnessDetectorTest, StatusNamesTheToolAndTheFirstAdapterFound) {
    const HarnessDefinition claude = HarnessDefinition::claudeCode();
    const HarnessDetector d = detector(root + "/bin");
    EXPECT_EQ(d.status(claude), HarnessStatus::cliMissing());

    tool("bin", "claude-agent-acp");
    EXPECT_EQ(d.status(claude), HarnessStatus::cliMissing()) << "adapters alone do not count";

    tool("bin", "claude");
    // With two adapters present the one in bin is reported; once it is removed below, the status
    // falls back to this one.
    tool("home/.local/bin", "claude-code-acp");
    EXPECT_EQ(d.status(claude), HarnessStatus::ready(root + "/bin/claude", root + "/bin/claude-agent-acp"));

    QFile::remove(root + "/bin/claude-agent-acp");
    EXPECT_EQ(d.status(claude), HarnessStatus::ready(root + "/bin/claude", home + "/.local/bin/claude-code-acp"));

    QFile::remove(home + "/.local/bin/claude-code-acp");
    EXPECT_EQ(d.status(claude), HarnessStatus::adapterMissing(root + "/bin/claude"));
    // Another harness needs its own tool, so the claude left in bin does not help codex.
    EXPECT_EQ(d.status(HarnessDefinition::codex()), HarnessStatus::cliMissing());
}

TEST_F(HarnessDetectorTest, RebuiltPathPutsOurFoldersFirstOnce) {
    const QString H = home;
    const QString nvm = home + "/.nvm/versions/node/";
    const QStringList nvmDirs{nvm + "v9.11.2/bin", nvm + "v22.1.0/bin", nvm + "v20.11.1/bin", nvm + "v18.20.4/bin"};
    using Npm = HarnessDetector::NpmBinDir;
    // Extra folders lead, then npm, the two ~/.local folders, Homebrew, /usr/local/bin, nvm, and
    // last the given PATH. A fixed folder already in that PATH is not added again but keeps its
    // later place, as Homebrew does in the second case, and repeats within the given PATH stay. An
    // empty or absent PATH becomes /usr/bin:/bin.
    const struct {
        const char* name;
        std::optional<QString> path;
        QStringList extra;
        Npm npm;
        // An empty list means no nvm folders, while nullopt has them listed from home, as the last
        // case shows.
        std::optional<QStringList> nvmGiven;
        QString expected;
    } cases[] = {
        {"usual", "/usr/bin:/bin", {"/x"}, Npm::fromDefaults(), QStringList{},
         "/x:" + H + "/.local/node/bin:" + H + "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"},
        {"homebrew already there", "/opt/homebrew/bin:/usr/bin:/usr/bin", {}, Npm::none(), QStringList{},
         H + "/.local/node/bin:" + H + "/.local/bin:/usr/local/bin:/opt/homebrew/bin:/usr/bin:/usr/bin"},
        {"empty", "", {}, Npm::none(), QStringList{"/n"},
         H + "/.local/node/bin:" + H + "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/n:/usr/bin:/bin"},
        {"absent", std::nullopt, {}, Npm::given("/npm"), QStringList{},
         "/npm:" + H + "/.local/node/bin:" + H + "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"},
        {"nvm listed", "/bin", {"/x", "/x"}, Npm::none(), std::nullopt,
         "/x:" + H + "/.local/node/bin:" + H + "/.local/bin:/opt/homebrew/bin:/usr/local/bin:" + nvmDirs.join(':') + ":/bin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HarnessDetector::augmentedPATH(c.path, H, c.extra, c.npm, c.nvmGiven), c.expected) << c.name;
    }

    // Stored only after the loop: the "usual" case also reads the defaults and expects no npm
    // folder from them.
    Defaults::standard().setString(HarnessDetector::npmGlobalBinDirKey, "/stored/npm/bin");
    EXPECT_EQ(HarnessDetector::augmentedPATH("/bin", H, {"/x"}, Npm::fromDefaults(), QStringList{}),
              "/x:/stored/npm/bin:" + H + "/.local/node/bin:" + H + "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/bin");
    EXPECT_EQ(HarnessDetector::current().npmGlobalBinDir, QString("/stored/npm/bin"));
}

} // namespace
