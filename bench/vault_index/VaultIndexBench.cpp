// Indexing a generated vault of 10,000 markdown files in 150 folders through
// FileWatcher, against plain POSIX code doing the file-system part of the
// same work in the same run:
//   first index (empty database)  vs walking the tree and reading every file;
//   rescan with nothing changed   vs walking the tree and stat-ing every file.
// Prints each median ratio beside its goal, the longest hold of the database
// lock, and the longest GUI-thread stall while a first index runs in the
// background as at start-up and the GUI thread reads the board now and then.

#include "../common/BenchSupport.h"

#include "model/DatabaseManager.h"
#include "vault/FileWatcher.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vantle;
using bench::seconds;

namespace {

constexpr int kFiles = 10'000;
constexpr int kTopFolders = 10;
constexpr int kSubfoldersEach = 14; // 10 + 10 × 14 = 150 folders
constexpr int kFirstIndexSlices = 3;
constexpr int kRescanSlices = 9;

// ---- The vault ----

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QStringList generateVault(const QString& root) {
    QStringList folders;
    for (int top = 0; top < kTopFolders; ++top) {
        const QString topFolder = QStringLiteral("area-%1").arg(top);
        folders << topFolder;
        for (int sub = 0; sub < kSubfoldersEach; ++sub)
            folders << topFolder + QStringLiteral("/topic-%1").arg(sub);
    }
    for (const QString& folder : folders)
        QDir().mkpath(root + '/' + folder);

    std::mt19937 random(11);
    std::uniform_int_distribution<int> paragraphs(2, 12);
    const QByteArray paragraph =
        "Notes from the weekly planning session: what shipped, what slipped, and the next steps agreed on. "
        "Follow up with the team about the open questions before Friday.\n\n";
    for (int i = 0; i < kFiles; ++i) {
        QByteArray content;
        if (i % 3 == 0)
            content += QStringLiteral("---\ntags:\n  - project-%1\n  - review\nstatus: draft\n---\n")
                           .arg(i % 40)
                           .toUtf8();
        content += QStringLiteral("# Note %1\n\n").arg(i).toUtf8();
        for (int p = paragraphs(random); p > 0; --p)
            content += paragraph;
        writeFile(root + '/' + folders.at(i % folders.size()) + QStringLiteral("/note-%1.md").arg(i), content);
    }
    return folders;
}

// ---- Plain POSIX baselines ----

// Visits every markdown file below `path` (hidden entries left out).
void walk(const std::string& path, const std::function<void(int dirFd, const char* name)>& onFile) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return;
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type == DT_DIR) {
            folders.push_back(path + '/' + entry->d_name);
            continue;
        }
        const size_t length = std::strlen(entry->d_name);
        if (length > 3 && std::strcmp(entry->d_name + length - 3, ".md") == 0)
            onFile(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& folder : folders)
        walk(folder, onFile);
}

size_t walkAndRead(const std::string& root) {
    size_t bytes = 0;
    std::vector<char> buffer(1 << 16);
    walk(root, [&](int dirFd, const char* name) {
        const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
            bytes += size_t(got);
        ::close(fd);
    });
    return bytes;
}

size_t walkAndStat(const std::string& root) {
    size_t files = 0;
    walk(root, [&](int dirFd, const char* name) {
        struct stat info {};
        if (::fstatat(dirFd, name, &info, 0) == 0)
            files += info.st_mtim.tv_nsec >= 0;
    });
    return files;
}

// A fresh board database file under `dataDir`.
std::unique_ptr<DatabaseManager> freshDatabase(const QString& dataDir) {
    QDir(dataDir).removeRecursively();
    QDir().mkpath(dataDir);
    qputenv("XDG_DATA_HOME", dataDir.toUtf8());
    return std::make_unique<DatabaseManager>(false);
}

// The longest gap between the ticks of a 1 ms timer on the GUI thread while
// `work` runs the event loop; every `readEvery` ticks the GUI thread reads the
// board's columns (as a click does), waiting for the lock when it is held.
template <typename F>
double longestStallMs(DatabaseManager& db, int readEvery, F&& work) {
    int ticks = 0;
    return bench::longestStallMs(std::forward<F>(work), [&] {
        if (readEvery > 0 && ++ticks % readEvery == 0)
            (void)db.fetchColumns();
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "vault_index_bench: no temporary folder\n");
        return 1;
    }
    qputenv("HOME", dir.path().toUtf8());
    try {
        const QString root = dir.path() + QStringLiteral("/vault");
        const QStringList folders = generateVault(root);
        const std::string nativeRoot = QFile::encodeName(root).toStdString();
        walkAndRead(nativeRoot); // both sides start with the files in the page cache

        // First index: each slice indexes into a new, empty database file.
        bench::Timing first;
        std::unique_ptr<DatabaseManager> db;
        std::chrono::steady_clock::duration longestHold{};
        for (int slice = 0; slice < kFirstIndexSlices; ++slice) {
            db.reset();
            db = freshDatabase(dir.path() + QStringLiteral("/data-%1").arg(slice));
            db->dbQueue().setLockHoldProbe(
                [&](std::chrono::steady_clock::duration held) { longestHold = std::max(longestHold, held); });
            FileWatcher watcher(*db);
            const double baseline = seconds([&] { walkAndRead(nativeRoot); });
            first.add(baseline, seconds([&] { watcher.indexFolderSync(root); }));
            db->dbQueue().setLockHoldProbe({});
        }
        if (db->countFiles() != kFiles) {
            std::fprintf(stderr, "vault_index_bench: indexed %lld files, expected %d\n", qlonglong(db->countFiles()),
                         kFiles);
            return 1;
        }

        // Start-up: the first index runs on the folder's queue while the GUI
        // thread goes on; beside it, an idle event loop for as long.
        double startupStall = 0, idleStall = 0, startupIndexMs = 0;
        {
            std::unique_ptr<DatabaseManager> startupDb = freshDatabase(dir.path() + QStringLiteral("/data-startup"));
            FileWatcher startupWatcher(*startupDb);
            startupStall = longestStallMs(*startupDb, 5, [&] {
                startupIndexMs = seconds([&] { QCoro::waitFor(startupWatcher.indexFolderAsync(root)); }) * 1e3;
            });
            idleStall = longestStallMs(*startupDb, 0, [&] {
                QEventLoop idle;
                QTimer::singleShot(int(startupIndexMs), &idle, &QEventLoop::quit);
                idle.exec();
            });
            if (startupDb->countFiles() != kFiles) {
                std::fprintf(stderr, "vault_index_bench: the start-up index wrote %lld files\n",
                             qlonglong(startupDb->countFiles()));
                return 1;
            }
        }

        // Rescan with nothing changed, on the last slice's database.
        FileWatcher watcher(*db);
        const bench::Timing rescan = bench::alternate(
            kRescanSlices, [&](int) { walkAndStat(nativeRoot); }, [&](int) { watcher.indexFolderSync(root); });

        std::printf("vault_index_bench: %d markdown files in %lld folders, on-disk database, %d cores\n", kFiles,
                    qlonglong(folders.size()), QThread::idealThreadCount());
        std::printf("vault_index_bench first index        index/walk+read %.2f  (goal <= 1.5x; median of %d slices)\n",
                    first.ratio(), kFirstIndexSlices);
        std::printf("vault_index_bench                    walk+read %8.2f ms  index  %8.2f ms\n",
                    first.raw * 1e3 / kFirstIndexSlices, first.layer * 1e3 / kFirstIndexSlices);
        std::printf("vault_index_bench                    longest hold of the database lock %.1f ms  (goal: a few ms)\n",
                    std::chrono::duration<double, std::milli>(longestHold).count());
        std::printf("vault_index_bench start-up           longest GUI-thread stall %.1f ms  (goal < 50 ms; the GUI "
                    "thread reads the board every 5 ms while the first index runs, %.0f ms); idle event loop "
                    "%.1f ms\n",
                    startupStall, startupIndexMs, idleStall);
        std::printf("vault_index_bench rescan, no changes rescan/walk+stat %.2f  (goal <= 1.5x; median of %d "
                    "alternating slices)\n",
                    rescan.ratio(), kRescanSlices);
        std::printf("vault_index_bench                    walk+stat %8.2f ms  rescan %8.2f ms\n",
                    rescan.raw * 1e3 / kRescanSlices, rescan.layer * 1e3 / kRescanSlices);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vault_index_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
