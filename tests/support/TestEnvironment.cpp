/*
 * Gives the test program a throwaway home: a fresh temporary folder with HOME and the XDG
 * variables pointed into it, put back to an empty state after each test. Two globals carry the
 * state, the folder's path and a snapshot of the environment. isolateEnvironment has to run before
 * resetSandboxAfterEachTest, because the snapshot must already hold the TZ and LANG defaults, or
 * the first reset would unset them again. ranInOwnProcess stands beside this and runs a single
 * test again in a child process with extra variables.
 */
#include "TestEnvironment.h"

#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vantle::test {

namespace {
std::string g_root;
// The environment as the tests found it; every test starts from it again.
std::vector<std::string> g_environment;

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

// Takes back what a test set or removed (a service address, a bus); only
// what differs is touched.
void restoreEnvironment() {
    // Without a snapshot every variable would count as added by the test and be unset.
    if (g_environment.empty())
        return;
    std::map<std::string, std::string> saved;
    // Split at the first '=', so "A=b=c" is saved as A with the value "b=c".
    for (const std::string& entry : g_environment) {
        const auto equals = entry.find('=');
        if (equals != std::string::npos)
            saved.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    for (const std::string& entry : currentEnvironment()) {
        const std::string name = entry.substr(0, entry.find('='));
        if (!saved.count(name))
            ::unsetenv(name.c_str());
    }
    for (const auto& [name, value] : saved) {
        const char* now = std::getenv(name.c_str());
        if (!now || value != now)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
}

void removeSandbox() {
    if (!g_root.empty() && std::getenv("VANTLE_KEEP_SANDBOX") == nullptr)
        QDir(QString::fromStdString(g_root)).removeRecursively();
}

// Makes one level only, so the parent must exist. The chmod gives the exact mode whatever the
// umask, also to a folder that was already there.
void makeDir(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + path);
    ::chmod(path.c_str(), mode);
}

// HOME, the XDG folders and the runtime folder, empty.
void makeSandboxFolders() {
    const std::string home = g_root + "/home";
    makeDir(home, 0700);
    struct Entry {
        const char* name;
        std::string path;
    };
    const Entry entries[] = {
        {"XDG_CONFIG_HOME", home + "/.config"}, {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_CACHE_HOME", home + "/.cache"},   {"XDG_STATE_HOME", home + "/.local/state"},
        {"XDG_RUNTIME_DIR", g_root + "/run"},
    };
    // Before the loop, since .local/share and .local/state need their parent.
    makeDir(home + "/.local", 0700);
    makeDir(home + "/Documents", 0700);
    for (const auto& e : entries) {
        makeDir(e.path, 0700);
        ::setenv(e.name, e.path.c_str(), 1);
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
}

} // namespace

void isolateEnvironment() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantle-test-XXXXXX";
    // mkdtemp writes the real name over the X's in place, so the pattern becomes the folder's
    // path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    g_root = pattern;
    std::atexit(removeSandbox);
    makeSandboxFolders();
    ::setenv("TZ", "UTC", 0);
    ::setenv("LANG", "C.UTF-8", 0);
}

void resetSandbox() {
    if (g_root.empty())
        return;
    const QString root = QString::fromStdString(g_root);
    // A test may have taken away the rights to a folder; give them back so
    // that everything in it can go.
    ::chmod(g_root.c_str(), 0700);
    // Links are left out because chmod follows them and would change folders outside the sandbox.
    QDirIterator folders(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (folders.hasNext())
        ::chmod(QFile::encodeName(folders.next()).constData(), 0700);
    for (const QFileInfo& entry :
         QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // A link to a folder is removed as a link; what it points to stays.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    // The environment goes first, then the folders set their variables over it, and the defaults
    // reload once both are in place.
    restoreEnvironment();
    makeSandboxFolders();
    Defaults::standard().reload();
}

void resetSandboxAfterEachTest() {
    g_environment = currentEnvironment();
    class Reset : public ::testing::EmptyTestEventListener {
        void OnTestEnd(const ::testing::TestInfo&) override {
            // What the test handed to deleteLater goes with it, before its
            // files do.
            if (QCoreApplication::instance())
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            resetSandbox();
        }
    };
    ::testing::UnitTest::GetInstance()->listeners().Append(new Reset);
}

namespace {
const char kOwnProcessMarker[] = "VANTLE_TEST_OWN_PROCESS";
} // namespace

// Only the marker's presence counts, not its value.
bool isOwnProcessRun() {
    return qEnvironmentVariableIsSet(kOwnProcessMarker);
}

// False in the child, where the caller goes on with the test body; true in the parent once the
// child has been tried, whether it passed or not. Call it from a running test, as
// current_test_info is null elsewhere.
bool ranInOwnProcess(const QHash<QString, QString>& environment) {
    if (isOwnProcessRun())
        return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        childEnvironment.insert(it.key(), it.value());
    // Inserted after the caller's variables, so they cannot replace it; without it the child would
    // start a child of its own.
    childEnvironment.insert(QString::fromLatin1(kOwnProcessMarker), QStringLiteral("1"));
    child.setProcessEnvironment(childEnvironment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    // False when 60 seconds pass, and also when the child could not start.
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    EXPECT_TRUE(finished) << "the test's own process did not end";
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) << output.toStdString();
    if (!finished)
        child.kill();
    return true;
}

QString sandboxRoot() {
    return QString::fromStdString(g_root);
}

} // namespace vantle::test
