/*
 * Samples the GUI thread's call stack during stalls and turns the samples into a printed profile
 * per phase. A 1 ms timer stamps m_heartbeat from the event loop, and watch(), on its own thread,
 * compares that stamp with the clock. For each late stamp it signals the GUI thread, takes the
 * frames from the static buffer and files them under the current phase. report() takes the
 * collected stacks out under m_lock and resolves addresses to names only then, with sampling
 * paused. Without the environment variable no thread starts, and report() returns at once.
 */
#pragma once

// Where the GUI thread is while it stalls: a watchdog thread sees the GUI
// thread's heartbeat go stale, interrupts it with a signal, and keeps the
// stack the signal handler records. Off unless VANTLE_BENCH_STALL_STACKS is
// set (a number: the stall in ms that counts, default 20); a bench prints the
// most frequent stacks of each phase with report().

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantle::bench {

class StallStacks {
public:
    // Made on the GUI thread, after the application object.
    StallStacks() {
        // An unset or empty variable leaves m_watchdog unstarted, which is what enabled() and the
        // destructor test.
        const QByteArray setting = qgetenv("VANTLE_BENCH_STALL_STACKS");
        if (setting.isEmpty())
            return;
        // "50" gives 50, "1" is raised to 2, and "0" or a word that is no number falls back to 20.
        m_thresholdMs = std::max(2, setting.toInt() > 0 ? setting.toInt() : 20);
        // The signal must go to this very thread, so the constructor has to run on the GUI thread.
        m_gui = pthread_self();
        void* warm[4];
        backtrace(warm, 4); // loads the unwinder outside the handler
        struct sigaction action {};
        action.sa_handler = &StallStacks::onSignal;
        // SA_RESTART lets system calls that support it resume after the signal instead of failing
        // with EINTR in the code being measured.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGRTMIN + 5, &action, nullptr);
        m_beat.setTimerType(Qt::PreciseTimer);
        m_beat.setInterval(1);
        // Runs from the GUI thread's event loop, so the stamp stops moving as soon as a handler
        // keeps that loop busy.
        QObject::connect(&m_beat, &QTimer::timeout, [this] { m_heartbeat = nowMs(); });
        // Stamped before the watchdog starts; a heartbeat still at 0 would look like a stall as
        // long as the clock's whole reading.
        m_heartbeat = nowMs();
        m_beat.start();
        m_watchdog = std::thread([this] { watch(); });
    }
    ~StallStacks() {
        if (!m_watchdog.joinable())
            return;
        // The thread uses the members, so it has to end before they are destroyed; watch() sees
        // the flag after its current round.
        m_quit = true;
        m_watchdog.join();
    }
    bool enabled() const { return m_watchdog.joinable(); }

    // Starts a new phase: stacks seen from here on are reported under `name`.
    void phase(const char* name) {
        // watch() reads m_phase under the same lock. The fresh heartbeat makes the new phase wait
        // a full threshold before its first sample.
        std::lock_guard lock(m_lock);
        m_phase = name;
        m_heartbeat = nowMs();
    }

    // Prints the `top` most frequent stacks of every phase, then forgets them.
    void report(int top = 0, int depth = 28) {
        if (!enabled())
            return;
        std::map<std::string, std::map<std::vector<void*>, int>> samples;
        std::map<std::string, std::vector<std::vector<std::vector<void*>>>> episodes;
        {
            // Swapping empties the members and keeps the lock short, as the name lookups below can
            // be slow.
            std::lock_guard lock(m_lock);
            samples.swap(m_samples);
            episodes.swap(m_episodes);
            m_paused = true; // the report's own time is not a stall of the bench
        }
        for (const auto& [phase, stacks] : samples) {
            // Points at the keys inside `samples`, which stay in place while the map is unchanged.
            std::vector<std::pair<int, const std::vector<void*>*>> order;
            int total = 0;
            for (const auto& [stack, count] : stacks) {
                order.push_back({count, &stack});
                total += count;
            }
            std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            std::printf("stall stacks during %s: %d samples (every %d ms past %d ms)\n", phase.c_str(), total,
                        kSampleMs, m_thresholdMs);
            // Functions by the samples they are on (inclusive).
            std::map<std::string, int> inclusive;
            for (const auto& [stack, count] : stacks) {
                // Counts a function once per stack: one that recurses over three frames of a stack
                // seen 4 times adds 4, not 12.
                std::map<std::string, bool> seen;
                // Frames 0 and 1 are the signal handler and the signal's return frame; the
                // interrupted code starts at 2.
                for (int f = 2; f < int(stack.size()); ++f)
                    seen[symbol(stack[f])] = true;
                for (const auto& [name, _] : seen)
                    inclusive[name] += count;
            }
            std::vector<std::pair<int, std::string>> byCount;
            for (const auto& [name, count] : inclusive)
                byCount.push_back({count, name});
            std::sort(byCount.rbegin(), byCount.rend());
            std::printf("  functions on the most samples:\n");
            for (int i = 0; i < int(byCount.size()) && i < 45; ++i)
                std::printf("    %4d  %s\n", byCount[i].first, byCount[i].second.c_str());
            // The longest stalls, a sample a line: its innermost frames.
            auto& list = episodes[phase];
            std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
            for (int e = 0; e < int(list.size()) && e < 3; ++e) {
                std::printf("  stall of %zu samples:\n", list[e].size());
                for (const auto& stack : list[e]) {
                    std::string line;
                    for (int f = 2, shown = 0; f < int(stack.size()) && shown < 7; ++f) {
                        std::string name = symbol(stack[f]);
                        // Drops the library or source position that lookUp() puts after two
                        // spaces; without them find() gives npos and the whole name stays.
                        name = name.substr(0, name.find("  "));
                        if (name.size() > 60)
                            name = name.substr(0, 60);
                        line += (shown++ ? " < " : "") + name;
                    }
                    std::printf("    %s\n", line.c_str());
                }
            }
            // With the default `top` of 0 no full stacks are printed, just the function counts and
            // longest stalls above.
            for (int i = 0; i < int(order.size()) && i < top; ++i) {
                std::printf("  %d samples:\n", order[i].first);
                const std::vector<void*>& stack = *order[i].second;
                // `depth` counts the two skipped frames too, so 28 prints at most 26.
                for (int f = 2; f < int(stack.size()) && f < depth; ++f)
                    std::printf("    %s\n", symbol(stack[f]).c_str());
            }
        }
        std::fflush(stdout);
        std::lock_guard lock(m_lock);
        m_paused = false;
        // The timer could not fire while this function ran, so the old stamp is stale by now.
        m_heartbeat = nowMs();
    }

private:
    static constexpr int kSampleMs = 5;
    // -1 means no answer yet; the handler replaces it with the number of frames. Both are static
    // because a signal handler gets no object pointer, so instances would share them.
    static inline std::atomic<int> s_depth{-1};
    static inline void* s_frames[64];

    // Runs on the GUI thread. The frames are written before the atomic store, so a reader that
    // sees the depth also sees the frames.
    static void onSignal(int) { s_depth.store(backtrace(s_frames, 64)); }

    static qint64 nowMs() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    // Takes a sample about every 5 ms once the heartbeat is older than the threshold: a 50 ms
    // stall with a threshold of 20 gives around six.
    void watch() {
        while (!m_quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSampleMs));
            if (m_paused || nowMs() - m_heartbeat < m_thresholdMs)
                continue;
            // Must come before the signal, or the depth of the previous sample would pass for the
            // new answer.
            s_depth = -1;
            pthread_kill(m_gui, SIGRTMIN + 5);
            // Waits at least 50 ms in all (200 × 250 µs) for the handler, then drops this sample.
            for (int wait = 0; wait < 200 && s_depth.load() < 0; ++wait)
                std::this_thread::sleep_for(std::chrono::microseconds(250));
            const int depth = s_depth.load();
            if (depth <= 0)
                continue;
            // Copied out because the next signal overwrites the shared buffer.
            std::vector<void*> stack(s_frames, s_frames + depth);
            std::lock_guard lock(m_lock);
            // Checked again under the lock: report() may have paused and swapped the maps while
            // the stack was being taken.
            if (m_paused)
                continue;
            ++m_samples[m_phase][stack];
            // One stall, sampled again and again, is one episode.
            if (m_lastBeat != m_heartbeat.load() || m_episodes[m_phase].empty()) {
                m_lastBeat = m_heartbeat.load();
                m_episodes[m_phase].push_back({});
            }
            // The empty() test above guarantees an element for back(), also in a phase that has no
            // episode yet.
            m_episodes[m_phase].back().push_back(stack);
        }
    }

    // The function at `address`: its exported name, else addr2line's answer.
    std::string symbol(void* address) {
        // Cached because a lookup may start a process, and the same addresses recur across stacks.
        // Reached only through report(), so it takes no lock.
        auto known = m_symbols.find(address);
        if (known != m_symbols.end())
            return known->second;
        return m_symbols[address] = lookUp(address);
    }
    static std::string lookUp(void* address) {
        Dl_info info{};
        if (!dladdr(address, &info) || !info.dli_fname)
            return "?";
        if (info.dli_sname) {
            int status = 0;
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            // Demangling fails for plain C names, which are then used as they are.
            std::string name = status == 0 ? demangled : info.dli_sname;
            std::free(demangled);
            return shorten(name) + "  [" + std::string(info.dli_fname).substr(std::string(info.dli_fname).rfind('/') + 1) + "]";
        }
        char command[1024];
        // The offset from the load base is what addr2line expects for shared libraries and
        // position-independent programs. One less, since a return address points past its call and
        // could already belong to the next line.
        std::snprintf(command, sizeof command, "addr2line -f -C -e '%s' %#lx 2>/dev/null", info.dli_fname,
                      (unsigned long)((char*)address - (char*)info.dli_fbase - 1));
        std::string answer;
        if (FILE* pipe = popen(command, "r")) {
            char line[4096];
            if (std::fgets(line, sizeof line, pipe))
                answer = line;
            if (std::fgets(line, sizeof line, pipe)) {
                std::string where = line;
                where = where.substr(where.rfind('/') + 1);
                // addr2line -f answers in two lines, function then position: "foo()" and
                // "/src/ui/a.cpp:42" become "foo()  a.cpp:42".
                answer = shorten(answer.substr(0, answer.find('\n'))) + "  " + where.substr(0, where.find('\n'));
            }
            pclose(pipe);
        }
        return answer.empty() ? "?" : answer;
    }

    static std::string shorten(std::string name) {
        if (name.size() > 160)
            name = name.substr(0, 157) + "...";
        return name;
    }

    int m_thresholdMs = 20;
    pthread_t m_gui{};
    QTimer m_beat;
    std::atomic<qint64> m_heartbeat{0};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_paused{false};
    std::thread m_watchdog;
    // Guards m_phase, m_samples and m_episodes, which the watchdog and the callers of phase() and
    // report() share.
    std::mutex m_lock;
    std::string m_phase = "start";
    std::map<void*, std::string> m_symbols;
    std::map<std::string, std::map<std::vector<void*>, int>> m_samples;
    // Per phase, the episodes; per episode, its stacks in the order they were taken.
    std::map<std::string, std::vector<std::vector<std::vector<void*>>>> m_episodes;
    // The heartbeat of the latest episode, used by the watchdog alone; while it stays the same,
    // samples join that episode.
    qint64 m_lastBeat = -1;
};

} // namespace vantle::bench
