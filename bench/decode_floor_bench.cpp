// Decoding a busy node's 12 MB stream with the logs off, held against the
// floor of `grep -c 'DX de'` over the same bytes in a file: the CPU time of
// the whole decoding chain and record path over the CPU time of the grep
// child, start-up included. The bytes go in as the main loop takes them,
// in drains with the spot window redrawn after each (its rows are copied
// late, when the terminal shows a frame: in the program at most every
// 10 ms, a few times in this run, so not here): 64 bytes, what the line
// delivers per pass of the loop while it keeps up (serial/uart16550.h's
// pacing: four fills of the FIFO between two drain points); 16, one fill,
// what it delivers while a screen holds the loop; or 4096, a ring buffer
// full (a backlog after the loop was held). The operator's call is given,
// as operators run the program (operator_call.h).
#include "../tests/support/decode_rig.h"
#include "node_stream.h"
#include "operator_call.h"
#include "paired_runs.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>

namespace {

using namespace molven;

double decodeSeconds(const std::string& stream, std::size_t drainBytes, std::int64_t& records) {
    auto settings = testing::everythingOn();
    settings.diskOn = false;
    testing::DecodeRig rig(settings);
    if (!bench::giveOperatorCall(rig)) return -1;
    const double start = bench::threadSeconds();
    rig.feedInDrains(stream, drainBytes);
    const double used = bench::threadSeconds() - start;
    benchmark::DoNotOptimize(rig.spots.spotLineCount());
    records += static_cast<std::int64_t>(rig.records.acceptedCount());
    return used;
}

// What grep -c counts: the lines (ended by LF) that hold `text`.
std::size_t linesWith(std::string_view stream, std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t end = std::min(stream.find('\n', at), stream.size());
        if (stream.substr(at, end - at).find(text) != std::string_view::npos) ++count;
        at = end + 1;
    }
    return count;
}

void BM_DecodeAgainstGrep(benchmark::State& state) {
    const auto drainBytes = static_cast<std::size_t>(state.range(0));
    const std::string& stream = bench::nodeStream();
    testing::TempFolder folder;
    const std::string path = folder.file("stream.txt");
    std::ofstream(path, std::ios::binary) << stream;
    const std::string expectedCount = std::to_string(linesWith(stream, "DX de")) + "\n";
    const std::string countPath = folder.file("count.txt");
    const auto grep = [&] { return bench::childCpuSeconds({"grep", "-c", "DX de", path}, countPath); };
    bench::PairedRuns runs;
    std::int64_t records = 0;
    for (auto _ : state) {
        const bool grepFirst = runs.program.size() % 2 == 1;
        double grepSeconds = grepFirst ? grep() : 0;
        const double decode = decodeSeconds(stream, drainBytes, records);
        if (!grepFirst) grepSeconds = grep();
        if (decode < 0) {
            state.SkipWithError("the operator's call was refused");
            break;
        }
        if (grepSeconds < 0 || testing::fileBytes(countPath) != expectedCount) {
            state.SkipWithError("grep did not run or counted otherwise");
            break;
        }
        runs.program.push_back(decode);
        runs.floor.push_back(grepSeconds);
        state.SetIterationTime(decode);
    }
    runs.report(state, 1e-3, "ms");
    state.counters["records"] =
        static_cast<double>(records) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

BENCHMARK(BM_DecodeAgainstGrep)
    ->ArgName("drain")
    ->Arg(16)
    ->Arg(64)
    ->Arg(4096)
    ->UseManualTime()
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);

}  // namespace
