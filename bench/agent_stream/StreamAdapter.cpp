/*
 * Answers JSON-RPC requests from standard input one line at a time, with replies put together as
 * plain strings. A prompt is played to its end before the next line is read. Every stream but the
 * long run notes an index and a clock reading after a write, and that list goes to a file once the
 * prompt is answered. Markers in the text tie it to its index. The readings come from the steady
 * clock, so they compare only with others from nowNs.
 */
#include "StreamAdapter.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vantle::bench {

namespace {

// Chunk `i` of a reply: prose with inline markdown, a line break now and
// then (never in one paragraph), and its marker «i» at its end.
std::string chunkText(int i, bool paragraph = false) {
    static const char* words[] = {"Reading", "the", "*card*", "and", "the", "`notes`", "first,", "then",
                                  "**fixing**", "what", "is", "out", "of", "date", "in", "docs"};
    std::string text;
    // Five words per chunk, going on where chunk i-1 stopped: chunk 3 starts at word 15, "docs",
    // and wraps to "Reading the *card* and". The 16 must match the length of the table.
    for (int w = 0; w < 5; ++w)
        text += std::string(words[(i * 5 + w) % 16]) + " ";
    text += "\u00ab" + std::to_string(i) + "\u00bb";
    // Backslash and n stay two characters here, the JSON escape; a real line feed would cut the
    // message in two, since a message is one line. Chunks 5, 11, 17 and so on get it.
    text += i % 6 == 5 && !paragraph ? "\\n" : " ";
    return text;
}

} // namespace

qint64 nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// The same chunk as the reader gets it, its escaped line feed read.
QString chunkPlain(int i) {
    // Built without the paragraph flag, so chunk 5, for one, has a line feed where the paragraph
    // stream sends a space.
    return QString::fromStdString(chunkText(i)).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

namespace {

// Goes straight to descriptor 1 with no stream buffer, so a time taken after the call is one at
// which the bytes have left this process. A pipe may take only part of a long line, hence the
// loop; an error or a zero return drops the rest.
void writeLine(const std::string& line) {
    std::string bytes = line + "\n";
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

std::string update(const std::string& body) {
    return R"({"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"s1","update":)" + body + "}}";
}

std::string messageChunk(int i, bool thought = false, bool paragraph = false) {
    // The text goes into the JSON string unescaped, which works because chunkText yields no quotes
    // and has its line feed escaped already.
    return update(std::string(R"({"sessionUpdate":")") + (thought ? "agent_thought_chunk" : "agent_message_chunk") +
                  R"(","content":{"type":"text","text":")" + chunkText(i, paragraph) + "\"}}");
}

// The id of a request line, as text.
std::string idOf(const std::string& line) {
    // Reads only digits directly after the first "id": in the line, so {"id":12,"method" gives 12.
    const size_t key = line.find("\"id\":");
    if (key == std::string::npos)
        return "0";
    size_t end = key + 5;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
        ++end;
    return line.substr(key + 5, end - key - 5);
}

} // namespace

// Answers initialize and session/new, then plays VANTLE_BENCH_STREAM for
// the prompt ("burst", "steady:<seconds>", "tools", "bigchunk",
// "paragraph:<chunks>", "bigline", "transcript"), writing each chunk's index
// and write time to VANTLE_BENCH_TIMES.
int runAdapter() {
    const std::string stream = std::getenv("VANTLE_BENCH_STREAM") ? std::getenv("VANTLE_BENCH_STREAM") : "burst";
    // Lives outside the request loop, so a second prompt adds to the first one's entries and the
    // file is written again with both.
    std::vector<std::pair<int, qint64>> written;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string id = idOf(line);
        if (line.find("\"initialize\"") != std::string::npos) {
            writeLine(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"protocolVersion":1}})");
        } else if (line.find("\"session/new\"") != std::string::npos) {
            writeLine(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"sessionId":"s1"}})");
        } else if (line.find("\"session/prompt\"") != std::string::npos) {
            if (stream == "burst" || stream == "warmup") {
                const int chunks = stream == "burst" ? kBurstChunks : kBurstChunks / 10;
                for (int i = 0; i < chunks; ++i) {
                    writeLine(messageChunk(i));
                    written.emplace_back(i, nowNs());
                }
            } else if (stream.rfind("steady:", 0) == 0) {
                const int chunks = std::stoi(stream.substr(7)) * kSteadyPerSecond;
                const auto start = Clock::now();
                for (int i = 0; i < chunks; ++i) {
                    // Each deadline counts from the common start, 10 ms per chunk, so a slow write
                    // does not push back the chunks after it; a chunk that is already late goes
                    // out at once.
                    std::this_thread::sleep_until(start + std::chrono::milliseconds(i * 1000 / kSteadyPerSecond));
                    writeLine(messageChunk(i));
                    written.emplace_back(i, nowNs());
                }
            } else if (stream == "tools") {
                // Call i starts as call i-1 runs and call i-2 completes.
                auto status = [](int call, const char* what) {
                    return update(R"({"sessionUpdate":"tool_call_update","toolCallId":"t)" + std::to_string(call) +
                                  R"(","status":")" + what + "\"}");
                };
                const auto start = Clock::now();
                // Two rounds more than there are calls, so that the last ones finish: round 2000
                // runs call 1999 and completes 1998, round 2001 completes 1999.
                for (int i = 0; i < kToolCalls + 2; ++i) {
                    // Microseconds keep the step of 12.5 ms exact. The product is an int: 2001 *
                    // 1,000,000 fits under 2,147,483,647, but more than 2,146 calls would overflow
                    // it.
                    std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1'000'000 / kToolCallsPerSecond));
                    if (i < kToolCalls) {
                        if (i % 10 == 0)
                            writeLine(messageChunk(i));
                        writeLine(update(R"({"sessionUpdate":"tool_call","toolCallId":"t)" + std::to_string(i) +
                                         R"(","title":"Read docs/part-)" + std::to_string(i) +
                                         R"(.md \u00ab)" + std::to_string(i) +
                                         R"(\u00bb","status":"pending","rawInput":{"file_path":"docs/part.md"}})"));
                    }
                    if (i >= 1 && i - 1 < kToolCalls)
                        writeLine(status(i - 1, "in_progress"));
                    if (i >= 2) {
                        writeLine(status(i - 2, "completed"));
                        // The time kept for a call is that of its completion, not of its start.
                        written.emplace_back(i - 2, nowNs());
                    }
                }
            } else if (stream.rfind("paragraph:", 0) == 0) {
                // One paragraph that only grows: chunks without a line break, at once.
                const int chunks = std::stoi(stream.substr(10));
                for (int i = 0; i < chunks; ++i) {
                    writeLine(messageChunk(i, false, true));
                    written.emplace_back(i, nowNs());
                }
            } else if (stream == "bigline") {
                // A line of a megabyte with no break, in one chunk, its marker at its end.
                std::string text;
                while (text.size() < 1'000'000)
                    text += "Reading the *card* and the `notes` first, then **fixing** what is out of date ";
                text += "\u00ab0\u00bb";
                writeLine(update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":")" + text +
                                 "\"}}"));
                written.emplace_back(0, nowNs());
            } else if (stream == "bigchunk") {
                // A code block of a megabyte in one chunk, its marker at its end.
                std::string code = "```cpp\\n";
                for (int i = 0; code.size() < 1'000'000; ++i)
                    code += "    value_" + std::to_string(i) + " = compute(input, " + std::to_string(i) + ");\\n";
                code += "```\\n\u00ab0\u00bb";
                writeLine(update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":")" + code +
                                 "\"}}"));
                written.emplace_back(0, nowNs());
            } else {
                // A long run: replies and thoughts between tool calls.
                for (int i = 0; i < kTranscriptChunks; ++i) {
                    // Of every 40 chunks the first 4 are thoughts, and the last, such as 39 or 79,
                    // follows a tool call that starts and completes at once: 250 calls over 10,000
                    // chunks. No times are kept here.
                    if (i % 40 == 39) {
                        const std::string call = "c" + std::to_string(i);
                        writeLine(update(R"({"sessionUpdate":"tool_call","toolCallId":")" + call +
                                         R"(","title":"Read docs/setup.md","status":"in_progress","rawInput":{"file_path":"docs/setup.md"}})"));
                        writeLine(update(R"({"sessionUpdate":"tool_call_update","toolCallId":")" + call +
                                         R"(","status":"completed"})"));
                    }
                    writeLine(messageChunk(i, i % 40 < 4));
                }
            }
            writeLine(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"stopReason":"end_turn"}})");
            // The file is opened after the reply has gone out, so the reply alone does not tell a
            // reader that the times are complete.
            if (const char* path = std::getenv("VANTLE_BENCH_TIMES")) {
                if (FILE* out = std::fopen(path, "w")) {
                    for (const auto& [i, at] : written)
                        std::fprintf(out, "%d %lld\n", i, static_cast<long long>(at));
                    std::fclose(out);
                }
            }
        }
    }
    return 0;
}

} // namespace vantle::bench
