#pragma once

// The fake adapter of the agent stream benchmark: the benchmark's own
// program started with --adapter, answering the protocol's start and playing
// one stream (VANTLE_BENCH_STREAM) for the prompt, each chunk's index and
// write time written to VANTLE_BENCH_TIMES.

#include <QString>

#include <chrono>

namespace vantle::bench {

using Clock = std::chrono::steady_clock;

constexpr int kBurstChunks = 2'000;
constexpr int kSteadyPerSecond = 100;
constexpr int kTranscriptChunks = 10'000;
constexpr int kToolCalls = 2'000;
constexpr int kToolCallsPerSecond = 80;

qint64 nowNs();
// Chunk `i` of a reply as the reader gets it.
QString chunkPlain(int i);
int runAdapter();

} // namespace vantle::bench
