// A stand-in ACP adapter for the client's tests. It plays the script named by
// VANTLE_FAKE_ADAPTER_SCRIPT, one command per line, and appends what it
// receives (and a few facts about itself) to VANTLE_FAKE_ADAPTER_RECORD.
//
//   out TEXT       write TEXT and a line feed to standard output
//   raw TEXT       write TEXT only (escapes: \n \r \t \\ \xHH)
//   err TEXT       write TEXT to standard error (same escapes)
//   errrepeat N T  write T to standard error N times, in one write
//   outrepeat N T  write T to standard output N times, in one write
//   stamp NAME     record NAME and the monotonic clock in milliseconds
//   sleep MS       pause
//   read           read one line from standard input and record it
//   reply JSON     read and record one line, then answer with JSON, in which
//                  $ID stands for the id of the line read
//   readeof        record lines until standard input ends
//   record TEXT    record TEXT
//   facts          record argc, PATH and the working folder
//   pid            record this process's id
//   group          record its process group ("pgid N") and session ("sid N")
//   spawn          start a child that sleeps, and record its id
//   ignoreterm     ignore SIGTERM from now on (a child spawned later too)
//   obeyterm       end on SIGTERM again
//   raise N        send this process signal N (SIGSEGV is 11)
//   exit N         end with status N (the script's end exits with 0)

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

FILE* g_record = nullptr;

void record(const std::string& line) {
    if (!g_record)
        return;
    std::fputs((line + "\n").c_str(), g_record);
    std::fflush(g_record);
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

void writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

bool readLine(std::string& line) {
    line.clear();
    char c;
    for (;;) {
        const ssize_t n = ::read(0, &c, 1);
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
    }
}

std::string idOf(const std::string& line) {
    const size_t key = line.find("\"id\":");
    if (key == std::string::npos)
        return "null";
    size_t end = key + 5;
    while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == '-'))
        ++end;
    return line.substr(key + 5, end - key - 5);
}

} // namespace

int main(int argc, char**) {
    const char* scriptPath = std::getenv("VANTLE_FAKE_ADAPTER_SCRIPT");
    if (const char* recordPath = std::getenv("VANTLE_FAKE_ADAPTER_RECORD"))
        g_record = std::fopen(recordPath, "a");
    if (!scriptPath)
        return 64;
    std::ifstream script(scriptPath);
    std::string command;
    while (std::getline(script, command)) {
        const size_t space = command.find(' ');
        const std::string verb = command.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : command.substr(space + 1);
        std::string line;
        if (verb == "out") {
            writeAll(1, unescape(rest) + "\n");
        } else if (verb == "raw") {
            writeAll(1, unescape(rest));
        } else if (verb == "err") {
            writeAll(2, unescape(rest));
        } else if (verb == "errrepeat" || verb == "outrepeat") {
            const size_t gap = rest.find(' ');
            const int count = std::stoi(rest.substr(0, gap));
            const std::string unit = unescape(rest.substr(gap + 1));
            std::string all;
            for (int i = 0; i < count; ++i)
                all += unit;
            writeAll(verb == "errrepeat" ? 2 : 1, all);
        } else if (verb == "stamp") {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            record(rest + " " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
        } else if (verb == "raise") {
            std::signal(std::stoi(rest), SIG_DFL);
            ::raise(std::stoi(rest));
        } else if (verb == "sleep") {
            ::usleep(static_cast<useconds_t>(std::stoi(rest)) * 1000);
        } else if (verb == "read") {
            if (readLine(line))
                record(line);
        } else if (verb == "reply") {
            if (!readLine(line))
                continue;
            record(line);
            std::string answer = rest;
            const size_t at = answer.find("$ID");
            if (at != std::string::npos)
                answer.replace(at, 3, idOf(line));
            writeAll(1, answer + "\n");
        } else if (verb == "readeof") {
            while (readLine(line))
                record(line);
        } else if (verb == "record") {
            record(rest);
        } else if (verb == "facts") {
            char cwd[4096] = {};
            record("argc " + std::to_string(argc));
            record(std::string("PATH ") + (std::getenv("PATH") ? std::getenv("PATH") : ""));
            record(std::string("cwd ") + (::getcwd(cwd, sizeof cwd) ? cwd : ""));
        } else if (verb == "pid") {
            record("pid " + std::to_string(::getpid()));
        } else if (verb == "group") {
            record("pgid " + std::to_string(::getpgrp()));
            record("sid " + std::to_string(::getsid(0)));
        } else if (verb == "spawn") {
            const pid_t child = ::fork();
            if (child == 0) {
                for (int i = 0; i < 600; ++i)
                    ::usleep(100000);
                ::_exit(0);
            }
            record("child " + std::to_string(child));
        } else if (verb == "ignoreterm") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (verb == "obeyterm") {
            std::signal(SIGTERM, SIG_DFL);
        } else if (verb == "exit") {
            return std::stoi(rest);
        }
    }
    return 0;
}
