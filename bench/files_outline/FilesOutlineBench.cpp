// The files screen over a vault of 10,000 notes in 110 folders.
//   outline rebuild after a re-index (filter, folder trees, outline with
//   its items reused) vs a plain tree build of the same files, same run;
//   the longest stall of the GUI thread while the shown screen takes
//   re-indexes, typing in the search field, a tag filter and selections.
// Then each agent file tool, answered through the local server's GUI-thread
// path on a folder of 40,000 notes while that folder's first index runs:
// the GUI thread's longest stall per tool.
// Prints the median ratio and the longest stalls beside their goals.

#include "../common/BenchSupport.h"
#include "../common/StallStacks.h"

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "ui/files/FileTreeOutlineView.h"
#include "ui/files/FilesScreenState.h"
#include "ui/files/FilesSidebarPane.h"
#include "ui/files/FilesView.h"
#include "vault/FileTreeBuilder.h"
#include "vault/FileWatcher.h"
#include "vault/FolderManager.h"

#include <QApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace vantle;
using bench::seconds;

namespace {

constexpr int kFiles = 10'000;
constexpr int kAreas = 10;
constexpr int kTopicsEach = 10; // 10 + 10 × 10 = 110 folders
constexpr int kSlices = 9;

void runFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool runUntil(const std::function<bool()>& done, int ms = 30'000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The longest gap between two turns of the GUI thread's event loop, seen by
// a 1 ms timer.
class StallWatch : public QObject {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double gap = (now - m_last) / 1e6;
            const double cpu = (threadCpuNs() - m_lastCpu) / 1e6;
            if (gap > m_longest) {
                m_longest = gap;
                m_longestCpu = cpu;
                m_where = m_phase;
            }
            m_last = now;
            m_lastCpu = threadCpuNs();
        });
    }
    // The GUI thread's own processor time: on a busy machine the wall-clock
    // gap also holds the time other processes had the core.
    static qint64 threadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    double longestCpu() const { return m_longestCpu; }
    void start() {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    void phase(const char* name) {
        m_phase = name;
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
    }
    double longest() const { return m_longest; }
    void resetLongest() {
        m_longest = 0;
        m_longestCpu = 0;
        m_where = "";
    }
    const char* where() const { return m_where; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longest = 0;
    double m_longestCpu = 0;
    qint64 m_lastCpu = 0;
    const char* m_phase = "";
    const char* m_where = "";
};

constexpr int kToolNotes = 40'000;

// Each file tool through the server's GUI-thread path, one after another,
// starting while the folder's first index runs: the first call waits behind
// the whole scan. Prints each tool's longest GUI-thread stall.
void fileToolStalls(const QString& home) {
    const QString folder = home + QStringLiteral("/Tools");
    for (int i = 0; i < kToolNotes; ++i) {
        const QString sub = folder + QStringLiteral("/d%1").arg(i % 40);
        if (i < 40)
            QDir().mkpath(sub);
        QFile note(sub + QStringLiteral("/note-%1.md").arg(i));
        if (!note.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write a note");
        note.write(QStringLiteral("---\ntags: [bench, t%1]\n---\n# Note %2\n\nSome words.\n").arg(i % 30).arg(i).toUtf8());
    }
    DatabaseManager db(false);
    Defaults defaults(AppPaths::configDir() + QStringLiteral("/tools-defaults.json"));
    FolderManager folders(defaults);
    folders.registerFolder(folder);
    db.insertColumn(Column{QStringLiteral("column"), QStringLiteral("Column"), 0, ColumnType::standard, 0});
    Card card;
    card.id = QStringLiteral("card");
    card.columnId = QStringLiteral("column");
    card.title = QStringLiteral("Card");
    db.insertCard(card);

    // Indexed once for the ids of the files the tools change; then every
    // other row goes, so the next scan is a first index of the rest.
    FileWatcher watcher(db);
    watcher.indexFolderSync(folder);
    const QString tagged = db.fetchFile(folder, QStringLiteral("d1/note-1.md"))->id;
    const QString doomed = db.fetchFile(folder, QStringLiteral("d2/note-2.md"))->id;
    db.dbQueue().write([&](db::Connection& conn) {
        conn.execute(QStringLiteral("DELETE FROM file_index WHERE id NOT IN (?, ?)"), {tagged, doomed});
    });
    QCoro::Task<void> firstIndex = watcher.indexFolderAsync(folder);

    LocalMCPServer server(std::make_unique<MCPToolHandler>(&db, &folders), 0, QStringLiteral("token"));
    const struct {
        const char* tool;
        QJsonObject arguments;
    } calls[] = {
        {"tag_file", {{"file_id", tagged}, {"add", QJsonArray{"benched"}}}},
        {"create_file", {{"filename", "created.md"}, {"content", "# Created\n"}}},
        {"attach_file", {{"card_id", "card"}, {"filename", "attached.md"}, {"content", "# Attached\n"}}},
        {"read_file", {{"path", "d1/note-1.md"}}},
        {"list_files", QJsonObject()},
        {"delete_file", {{"id", doomed}}},
    };
    StallWatch watch;
    watch.start();
    bench::StallStacks stacks;
    int id = 0;
    {
        // A board tool while the first index writes: it waits for at most
        // the index's current write, not for the rest of the scan.
        if (!runUntil([&] { return db.countFiles() > 1000; }, 300'000))
            throw std::runtime_error("the first index wrote nothing");
        QElapsedTimer took;
        took.start();
        bool answered = false;
        QByteArray answer;
        server.answerRPCLater({++id, QStringLiteral("tools/call"),
                               QJsonObject{{"name", QStringLiteral("create_task")},
                                           {"arguments", QJsonObject{{"title", QStringLiteral("During the index")}}}}},
                              [&](QByteArray response) {
                                  answer = std::move(response);
                                  answered = true;
                              });
        if (!runUntil([&] { return answered; }, 300'000))
            throw std::runtime_error("create_task was never answered");
        std::printf("files_outline_bench board tool create_task answered after %lld ms  (goal < 250 ms; while the "
                    "first index ran%s)\n",
                    qlonglong(took.elapsed()), answer.contains("isError\":true") ? ", an error" : "");
    }
    for (const auto& call : calls) {
        watch.resetLongest();
        watch.phase(call.tool);
        stacks.phase(call.tool);
        QElapsedTimer took;
        took.start();
        bool answered = false;
        QByteArray answer;
        server.answerRPCLater({++id, QStringLiteral("tools/call"),
                               QJsonObject{{"name", QString::fromLatin1(call.tool)}, {"arguments", call.arguments}}},
                              [&](QByteArray response) {
                                  answer = std::move(response);
                                  answered = true;
                              });
        if (!runUntil([&] { return answered; }, 300'000))
            throw std::runtime_error(std::string(call.tool) + " was never answered");
        const qint64 ms = took.elapsed();
        // On a busy machine a gap also holds time the thread waited for a
        // core: what it ran itself is printed beside it.
        std::printf("files_outline_bench file tool %-12s longest GUI-thread stall %6.1f ms, of which it ran %5.1f ms  "
                    "(goal < 50 ms; answered after %lld ms%s)\n",
                    call.tool, watch.longest(), watch.longestCpu(), qlonglong(ms),
                    answer.contains("isError\":true") ? ", an error" : "");
        stacks.report();
    }
    watch.stop();
    QCoro::waitFor(std::move(firstIndex));
    std::printf("files_outline_bench                   %d notes; the first call started while the folder's first "
                "index ran\n",
                kToolNotes);
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "files_outline_bench: no temporary folder\n");
        return 1;
    }
    bench::useTemporaryHome(dir.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        if (app.arguments().contains(QStringLiteral("--file-tools-only"))) {
            fileToolStalls(dir.path());
            return 0;
        }
        const QString vault = dir.path() + QStringLiteral("/Vault");
        QStringList folders{QString()};
        for (int area = 0; area < kAreas; ++area) {
            folders << QStringLiteral("area %1").arg(area);
            for (int topic = 0; topic < kTopicsEach; ++topic)
                folders << QStringLiteral("area %1/topic %2").arg(area).arg(topic);
        }
        for (const QString& folder : folders)
            QDir().mkpath(vault + '/' + folder);

        BoardStoreServices services;
        services.findClaudeExecutable = [] { return std::nullopt; };
        services.granolaTokenStored = [] { return false; };
        BoardStore store(true, services);
        store.folderManager().registerFolder(vault);
        QCoro::waitFor(store.loadBoard());
        const QStringList tagIds = store.db().findOrCreateTagIds({QStringLiteral("research"), QStringLiteral("plan")});
        for (int i = 0; i < kFiles; ++i) {
            FileEntry entry;
            entry.id = QStringLiteral("note-%1").arg(i);
            entry.folderPath = vault;
            const QString folder = folders[i % folders.size()];
            entry.relativePath = (folder.isEmpty() ? QString() : folder + '/') + QStringLiteral("Note %1.md").arg(i);
            entry.title = QStringLiteral("Note %1 about topic %2").arg(i).arg(i % 37);
            store.db().insertFileEntry(entry);
            if (i % 10 == 0)
                store.db().addFileTag(entry.id, tagIds[i % 20 == 0 ? 0 : 1]);
        }
        runFor(200); // the store's own reload after the inserts

        // ---- Outline rebuild vs plain tree build ----
        MemorySceneStorage scene;
        FilesScreenState state(store, scene);
        state.appear();
        if (!runUntil([&] { return state.appliedSnapshots() >= 1; }) || state.cachedFileEntries().size() != kFiles) {
            std::fprintf(stderr, "files_outline_bench: the screen read %lld files\n",
                         qlonglong(state.cachedFileEntries().size()));
            return 1;
        }
        const QList<FileEntry> entries = state.cachedFileEntries();
        qsizetype sink = 0;
        const bench::Timing rebuild = bench::alternate(
            kSlices, [&](int) { sink += FileTreeBuilder::build(entries)->children.size(); },
            [&](int) {
                state.recomputeFilteredEntries();
                sink += state.outlineIndex().size();
            });
        std::printf("files_outline_bench: %d notes in %lld folders (sink %lld)\n", kFiles, qlonglong(folders.size()),
                    qlonglong(sink));
        std::printf("files_outline_bench outline rebuild   rebuild/tree build %.2f  (goal <= 3x; median of %d slices)\n",
                    rebuild.ratio(), kSlices);
        std::printf("files_outline_bench                   tree build %8.2f ms  rebuild %8.2f ms (per slice)\n",
                    rebuild.raw * 1000 / kSlices, rebuild.layer * 1000 / kSlices);
        state.disappear();

        // ---- GUI-thread stalls of the shown screen ----
        FilesView view(store);
        view.resize(1100, 720);
        view.show();
        FilesScreenState& shown = view.state();
        StallWatch watch;
        watch.start();
        watch.phase("first load");
        if (!runUntil([&] { return shown.appliedSnapshots() >= 1; }))
            throw std::runtime_error("the view never loaded");
        runFor(100);
        // The window's first paint (fonts, icons) is the shell's start-up,
        // not an update of the screen; it is reported on its own.
        const double firstShow = watch.longest();
        watch.resetLongest();
        watch.phase("expanding every folder");
        shown.setItemExpanded(QStringLiteral("root:") + vault, true);
        for (const QString& folder : folders) {
            if (!folder.isEmpty())
                shown.setItemExpanded(QStringLiteral("dir:") + vault + '/' + folder, true);
        }
        shown.rebuildOutline();
        runFor(100);
        for (int round = 0; round < 5; ++round) {
            watch.phase("re-index");
            const int before = shown.appliedSnapshots();
            FileEntry changed = entries[round * 101];
            changed.title += QStringLiteral(" (edited)");
            store.db().updateFileEntry(changed);
            if (!runUntil([&] { return shown.appliedSnapshots() > before; }))
                throw std::runtime_error("no reload after a re-index");
            runFor(50);
        }
        watch.phase("typing a search");
        QLineEdit* field = view.sidebar()->searchField();
        for (const QChar c : QStringLiteral("topic 3")) {
            field->insert(QString(c));
            runFor(30);
        }
        watch.phase("clearing the search");
        field->clear();
        runFor(50);
        watch.phase("tag filter");
        shown.setFilterTagIds({tagIds[0]});
        runFor(50);
        shown.setFilterTagIds({});
        runFor(50);
        watch.phase("selecting files");
        for (int i = 0; i < 5; ++i) {
            shown.selectFile(entries[i * 997]);
            shown.revealInOutline(entries[i * 997]);
            runFor(30);
        }
        watch.stop();
        std::printf("files_outline_bench GUI thread        longest stall %.1f ms while the screen updates, during %s"
                    "  (goal <= 50 ms)\n",
                    watch.longest(), watch.where());
        std::printf("files_outline_bench                   of which the GUI thread ran %.1f ms (load average %.1f)\n",
                    watch.longestCpu(), loadAverage());
        std::printf("files_outline_bench                   first show of the window and first load %.1f ms\n",
                    firstShow);
        view.hide();
        fileToolStalls(dir.path());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "files_outline_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
