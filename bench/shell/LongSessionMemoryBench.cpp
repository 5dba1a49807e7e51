// The program's resident memory after a long session of agents' calls,
// beside the start-up figure: 3,000 create_task, 3,000 update_task, 300
// create_file, 1,500 delete_task and 30 reads of a 6 MB note at once, over
// its local server, then idle; against a fresh start of the program on the
// same board after the same idle time (goal: at most 1.2 times it). Read
// from /proc/<pid>/status of the program itself. A report, not a pass or
// fail. VANTLE_BENCH_IDLE_SECONDS sets the idle time (30 s by default).

#include "../common/ProgramProcess.h"

#include "platform/AppPaths.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace vantle;

namespace {

constexpr int kCreates = 3'000;
constexpr int kUpdates = 3'000;
constexpr int kNotes = 300;
constexpr int kDeletes = 1'500;
constexpr int kReaders = 30;

QString words(int count, int seed) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("word%1 ").arg((seed * 31 + i) % 997);
    return text;
}

// The program's memory, in MB: all it has resident, and its own part of it.
struct Resident {
    double all = 0;
    double anonymous = 0;
};

Resident resident(const bench::ProgramProcess& program) {
    return {double(program.residentKb()) / 1024.0, double(program.anonymousKb()) / 1024.0};
}

// After `seconds` with no call.
Resident idleResident(const bench::ProgramProcess& program, int seconds) {
    QThread::sleep(seconds);
    return resident(program);
}

// The 6 MB note read by kReaders agents at once; how many answers were whole.
int readAtOnce(const bench::ProgramProcess& program, const QString& fileId) {
    const QByteArray request = program.post("read_file", {{"id", fileId}});
    std::atomic<int> whole{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&] {
            QByteArray response;
            whole += bench::roundTrip(program.port(), request, response) && response.size() > 6'000'000;
        });
    for (std::thread& reader : readers)
        reader.join();
    return whole;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    bench::useBenchHome(home.path());
    QCoreApplication app(argc, argv);
    const int idleSeconds = qEnvironmentVariableIntValue("VANTLE_BENCH_IDLE_SECONDS") > 0
                                ? qEnvironmentVariableIntValue("VANTLE_BENCH_IDLE_SECONDS")
                                : 30;

    // A returning user's board with the default notes folder and its big note.
    Defaults(AppPaths::configDir() + "/defaults.json").setBool(QStringLiteral("onboardingCompleted"), true);
    if (bench::writeBigNote(home.path()).isEmpty())
        return 1;

    Resident start, end, sessionIdle;
    int failed = 0, whole = 0;
    {
        bench::ProgramProcess program(VANTLE_BINARY);
        if (!program.waitForServer())
            return 1;
        const QString bigId = program.fileId(QStringLiteral("big.md"));
        if (bigId.isEmpty())
            return 1;
        start = idleResident(program, 5);

        QStringList ids;
        for (int i = 0; i < kCreates; ++i) {
            const QString answer = program.call("create_task", {{"title", QStringLiteral("Task %1: follow up").arg(i)},
                                                                {"description", words(30, i)},
                                                                {"tags", QJsonArray{"bench", QStringLiteral("t%1").arg(i % 20)}}});
            const QString id = QJsonDocument::fromJson(answer.toUtf8()).object()["id"].toString();
            failed += id.isEmpty();
            ids << id;
        }
        for (int i = 0; i < kUpdates; ++i)
            failed += program.call("update_task", {{"id", ids[i % ids.size()]}, {"description", words(45, i + 7)}})
                          .isEmpty();
        for (int i = 0; i < kNotes; ++i)
            failed += program
                          .call("create_file", {{"filename", QStringLiteral("session-%1.md").arg(i)},
                                                {"content", "# Note " + QString::number(i) + "\n\n" + words(300, i)}})
                          .isEmpty();
        for (int i = 0; i < kDeletes; ++i)
            failed += program.call("delete_task", {{"id", ids[i]}}).isEmpty();
        whole = readAtOnce(program, bigId);
        end = resident(program);
        sessionIdle = idleResident(program, idleSeconds);
        program.quit();
    }

    Resident fresh;
    {
        bench::ProgramProcess program(VANTLE_BINARY);
        if (!program.waitForServer() || program.fileId(QStringLiteral("big.md")).isEmpty())
            return 1;
        fresh = idleResident(program, idleSeconds);
        program.quit();
    }

    std::printf("resident memory over a long session (%d creates, %d updates, %d notes, %d deletes, %d reads of a "
                "6 MB note at once; %d calls failed, %d of %d reads whole):\n",
                kCreates, kUpdates, kNotes, kDeletes, kReaders, failed, whole, kReaders);
    std::printf("  at its start %.1f MB (its own %.1f), at its end %.1f MB (%.1f), after %d s idle %.1f MB (%.1f)\n",
                start.all, start.anonymous, end.all, end.anonymous, idleSeconds, sessionIdle.all,
                sessionIdle.anonymous);
    std::printf("  a fresh start on the same board after %d s idle: %.1f MB (its own %.1f); ratio %.2f (goal <= "
                "1.20), its own part %.2f\n",
                idleSeconds, fresh.all, fresh.anonymous, fresh.all > 0 ? sessionIdle.all / fresh.all : -1.0,
                fresh.anonymous > 0 ? sessionIdle.anonymous / fresh.anonymous : -1.0);
    return 0;
}
