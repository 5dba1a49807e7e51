#include "TestEnvironment.h"

#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vantle::test {

namespace {
std::string g_root;

void removeSandbox() {
    if (!g_root.empty() && std::getenv("VANTLE_KEEP_SANDBOX") == nullptr)
        QDir(QString::fromStdString(g_root)).removeRecursively();
}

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
    QDirIterator folders(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (folders.hasNext())
        ::chmod(QFile::encodeName(folders.next()).constData(), 0700);
    for (const QFileInfo& entry :
         QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    makeSandboxFolders();
    Defaults::standard().reload();
}

void resetSandboxAfterEachTest() {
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

QString sandboxRoot() { return QString::fromStdString(g_root); }

} // namespace vantle::test
