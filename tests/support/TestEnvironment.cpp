#include "TestEnvironment.h"

#include <QDir>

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
} // namespace

void isolateEnvironment() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantle-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    g_root = pattern;
    std::atexit(removeSandbox);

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
    ::setenv("TZ", "UTC", 0);
    ::setenv("LANG", "C.UTF-8", 0);
}

QString sandboxRoot() { return QString::fromStdString(g_root); }

} // namespace vantle::test
