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
        const QByteArray setting = qgetenv("VANTLE_BENCH_STALL_STACKS");
        if (setting.isEmpty())
            return;
        m_thresholdMs = std::max(2, setting.toInt() > 0 ? setting.toInt() : 20);
        m_gui = pthread_self();
        void* warm[4];
        backtrace(warm, 4); // loads the unwinder outside the handler
        struct sigaction action {};
        action.sa_handler = &StallStacks::onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGRTMIN + 5, &action, nullptr);
        m_beat.setTimerType(Qt::PreciseTimer);
        m_beat.setInterval(1);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { m_heartbeat = nowMs(); });
        m_heartbeat = nowMs();
        m_beat.start();
        m_watchdog = std::thread([this] { watch(); });
    }
    ~StallStacks() {
        if (!m_watchdog.joinable())
            return;
        m_quit = true;
        m_watchdog.join();
    }
    bool enabled() const { return m_watchdog.joinable(); }

    // Starts a new phase: stacks seen from here on are reported under `name`.
    void phase(const char* name) {
        std::lock_guard lock(m_lock);
        m_phase = name;
        m_heartbeat = nowMs();
    }

    // Prints the `top` most frequent stacks of every phase, then forgets them.
    void report(int top = 4, int depth = 28) {
        if (!enabled())
            return;
        std::map<std::string, std::map<std::vector<void*>, int>> samples;
        {
            std::lock_guard lock(m_lock);
            samples.swap(m_samples);
            m_paused = true; // the report's own time is not a stall of the bench
        }
        for (const auto& [phase, stacks] : samples) {
            std::vector<std::pair<int, const std::vector<void*>*>> order;
            int total = 0;
            for (const auto& [stack, count] : stacks) {
                order.push_back({count, &stack});
                total += count;
            }
            std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            std::printf("stall stacks during %s: %d samples (every %d ms past %d ms)\n", phase.c_str(), total,
                        kSampleMs, m_thresholdMs);
            for (int i = 0; i < int(order.size()) && i < top; ++i) {
                std::printf("  %d samples:\n", order[i].first);
                const std::vector<void*>& stack = *order[i].second;
                for (int f = 2; f < int(stack.size()) && f < depth; ++f)
                    std::printf("    %s\n", symbol(stack[f]).c_str());
            }
        }
        std::fflush(stdout);
        std::lock_guard lock(m_lock);
        m_paused = false;
        m_heartbeat = nowMs();
    }

private:
    static constexpr int kSampleMs = 5;
    static inline std::atomic<int> s_depth{-1};
    static inline void* s_frames[64];

    static void onSignal(int) { s_depth.store(backtrace(s_frames, 64)); }

    static qint64 nowMs() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void watch() {
        while (!m_quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSampleMs));
            if (m_paused || nowMs() - m_heartbeat < m_thresholdMs)
                continue;
            s_depth = -1;
            pthread_kill(m_gui, SIGRTMIN + 5);
            for (int wait = 0; wait < 200 && s_depth.load() < 0; ++wait)
                std::this_thread::sleep_for(std::chrono::microseconds(250));
            const int depth = s_depth.load();
            if (depth <= 0)
                continue;
            std::vector<void*> stack(s_frames, s_frames + depth);
            std::lock_guard lock(m_lock);
            if (!m_paused)
                ++m_samples[m_phase][stack];
        }
    }

    // The function at `address`: its exported name, else addr2line's answer.
    static std::string symbol(void* address) {
        Dl_info info{};
        if (!dladdr(address, &info) || !info.dli_fname)
            return "?";
        if (info.dli_sname) {
            int status = 0;
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            std::string name = status == 0 ? demangled : info.dli_sname;
            std::free(demangled);
            return shorten(name) + "  [" + std::string(info.dli_fname).substr(std::string(info.dli_fname).rfind('/') + 1) + "]";
        }
        char command[1024];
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
    std::mutex m_lock;
    std::string m_phase = "start";
    std::map<std::string, std::map<std::vector<void*>, int>> m_samples;
};

} // namespace vantle::bench
