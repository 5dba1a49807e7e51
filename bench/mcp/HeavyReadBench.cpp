// The program itself while thirty agents read a 6 MB note at once: how long
// a small call (list_columns) sent behind them takes, against the same call
// alone, how many of the large answers were in before it, and the program's
// resident memory before, at most during and after the burst. It fails when
// most large answers were in before the small call or when less than half
// of the memory the burst took is back a second after it: in this build the
// system's own allocator keeps freed memory unless it is trimmed.

#include "../common/ProgramProcess.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReaders = 30;

double millisecondsSince(Clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    vantle::bench::useBenchHome(home.path());
    QCoreApplication app(argc, argv);

    const QByteArray note = vantle::bench::writeBigNote(home.path());
    if (note.isEmpty())
        return 1;

    vantle::bench::ProgramProcess program(VANTLE_BINARY);
    if (!program.waitForServer())
        return 1;
    const qint64 pid = program.pid();
    const quint16 port = program.port();
    QByteArray response;
    const QString fileId = program.fileId(QStringLiteral("big.md"));
    const QByteArray readNote = program.post("read_file", {{"id", fileId}});
    const QByteArray columns = program.post("list_columns");
    if (!vantle::bench::roundTrip(port, readNote, response) ||
        vantle::bench::answerText(response).size() < 5'000'000) {
        std::printf("the note could not be read: %s\n", response.left(300).constData());
        return 1;
    }

    std::vector<double> alone;
    for (int i = 0; i < 10; ++i) {
        const auto begin = Clock::now();
        vantle::bench::roundTrip(port, columns, response);
        alone.push_back(millisecondsSince(begin));
    }
    QThread::msleep(500);
    const qint64 before = vantle::bench::residentKb(pid);

    std::atomic<int> sent{0};
    std::atomic<int> answered{0};
    std::atomic<int> whole{0};
    std::atomic<bool> reading{true};
    std::atomic<qint64> peak{before};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&] {
            const int fd = vantle::bench::connectLoopback(port);
            bool ok = fd >= 0 && ::send(fd, readNote.constData(), size_t(readNote.size()), MSG_NOSIGNAL) ==
                                     readNote.size();
            ++sent;
            QByteArray in;
            char buffer[65536];
            for (ssize_t n; ok && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                in.append(buffer, n);
            if (fd >= 0)
                ::close(fd);
            whole += in.startsWith("HTTP/1.1 200 ") && in.size() > qsizetype(note.size());
            ++answered;
        });
    std::thread sampler([&] {
        while (reading) {
            peak = std::max(peak.load(), vantle::bench::residentKb(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    while (sent < kReaders)
        std::this_thread::yield();
    const auto begin = Clock::now();
    vantle::bench::roundTrip(port, columns, response);
    const double during = millisecondsSince(begin);
    const int answeredBefore = answered;
    for (std::thread& reader : readers)
        reader.join();
    reading = false;
    sampler.join();
    QThread::msleep(1000);
    const qint64 after = vantle::bench::residentKb(pid);

    const double aloneMs = vantle::bench::median(alone);
    std::printf("MCP server, %d agents reading a %.1f MB note at once (the program itself):\n", kReaders,
                double(note.size()) / 1e6);
    std::printf("  a small call behind them: %.1f ms, alone %.2f ms; %d of %d large answers were in before it "
                "(goal: few)\n",
                during, aloneMs, answeredBefore, kReaders);
    std::printf("  large answers whole: %d of %d\n", whole.load(), kReaders);
    std::printf("  resident memory: %.1f MB before, %.1f MB at most, %.1f MB 1 s after; %.0f%% of what the burst "
                "took given back (goal: nearly all)\n",
                double(before) / 1024, double(peak) / 1024, double(after) / 1024,
                peak > before ? 100.0 * double(peak - after) / double(peak - before) : 100.0);
    program.quit();
    // Held against the burst itself, not a time: the small call ahead of
    // most of the large answers, and most of their memory back.
    const double givenBack = peak > before ? double(peak - after) / double(peak - before) : 1.0;
    const bool met = whole == kReaders && answeredBefore <= kReaders / 2 && givenBack >= 0.5;
    if (!met)
        std::printf("  goal missed\n");
    return met ? 0 : 1;
}
