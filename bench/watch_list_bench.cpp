// Decoding a busy node's 12 MB stream with a watch list of 1000 entries,
// held against the same decoding without one, side by side: every
// accepted spot is then read into its fields and held against the list
// (whole calls, prefixes, suffixes, runs inside a call, countries and
// zones by the call's country in the shipped COUNTRY.DAT, band and mode
// limits). The logs are off and the bytes go in as the main loop takes
// them, in drains of 16 bytes with the spot window drawn after each. Both
// runs have the operator's call (operator_call.h), whose spots alert with
// or without a list. The ratio (with over without) is to stay within 1.2.
#include "../tests/support/data_files.h"
#include "../tests/support/decode_rig.h"
#include "node_stream.h"
#include "operator_call.h"
#include "paired_runs.h"
#include "watch_entries.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace molven;

double decodeSeconds(const std::string& stream, const std::string* watchFile, std::int64_t& alerts) {
    auto settings = testing::everythingOn();
    settings.diskOn = false;
    testing::DecodeRig rig(settings);
    if (watchFile != nullptr) {
        rig.folder.write("WATCH.TXT", *watchFile);
        rig.folder.write("COUNTRY.DAT", testing::shippedFile("COUNTRY.DAT"));
    }
    if (!bench::giveOperatorCall(rig)) return -1;
    const double start = bench::threadSeconds();
    rig.feedInDrains(stream, 16);
    const double used = bench::threadSeconds() - start;
    benchmark::DoNotOptimize(rig.spots.spotLineCount());
    alerts += static_cast<std::int64_t>(rig.records.alertCount());
    return used;
}

void BM_DecodeWithWatchListAgainstWithout(benchmark::State& state) {
    const std::string& stream = bench::nodeStream();
    const std::string watchFile = bench::thousandWatchEntries(state.range(0) == 1);
    bench::PairedRuns runs;
    std::int64_t alerts = 0;
    for (auto _ : state) {
        const bool withoutFirst = runs.program.size() % 2 == 1;
        std::int64_t none = 0;
        double without = withoutFirst ? decodeSeconds(stream, nullptr, none) : 0;
        const double with = decodeSeconds(stream, &watchFile, alerts);
        if (!withoutFirst) without = decodeSeconds(stream, nullptr, none);
        if (with < 0) {
            state.SkipWithError("the watch list was refused");
            break;
        }
        runs.program.push_back(with);
        runs.floor.push_back(without);
        state.SetIterationTime(with);
    }
    runs.report(state, 1e-3, "ms");
    state.counters["alerts"] =
        static_cast<double>(alerts) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

// callsOnly 0: a list of every kind, a tenth of it countries and a tenth
// zones, so that most spots ask the country table; 1: call patterns only.
BENCHMARK(BM_DecodeWithWatchListAgainstWithout)
    ->ArgName("callsOnly")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond);

}  // namespace
