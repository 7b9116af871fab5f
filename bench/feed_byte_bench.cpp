// feedByte over a busy node's stream: spots, WWV reports, announcements,
// node frames with both endings, prompts, chat and other node traffic;
// with the logs off, and on in a temporary folder; with the operator's
// call (operator_call.h).
#include "../tests/support/decode_rig.h"
#include "node_stream.h"
#include "operator_call.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using molven::bench::nodeStream;
using molven::testing::DecodeRig;

void feedStream(benchmark::State& state, bool diskOn) {
    const std::string& stream = nodeStream();
    std::int64_t records = 0;
    auto settings = molven::testing::everythingOn();
    settings.diskOn = diskOn;
    std::unique_ptr<DecodeRig> rig;
    for (auto _ : state) {
        // A fresh program state and empty logs, outside the timing.
        state.PauseTiming();
        rig.reset();
        rig = std::make_unique<DecodeRig>(settings);
        if (diskOn && rig->prepare()) state.SkipWithError("log files");
        if (!molven::bench::giveOperatorCall(*rig)) state.SkipWithError("the operator's call");
        state.ResumeTiming();
        rig->feedInDrains(stream, 16);
        benchmark::DoNotOptimize(rig->spots.spotLineCount());
        records += static_cast<std::int64_t>(rig->records.acceptedCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    state.counters["records"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

void BM_FeedByteLoggingOff(benchmark::State& state) { feedStream(state, false); }
void BM_FeedByteLoggingOn(benchmark::State& state) { feedStream(state, true); }

BENCHMARK(BM_FeedByteLoggingOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedByteLoggingOn)->Unit(benchmark::kMillisecond);

}  // namespace
