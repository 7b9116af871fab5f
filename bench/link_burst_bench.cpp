// The real program against a node pouring 50 000 distinct spots into its
// link, a pty and a TCP connection on 127.0.0.1, held against its floor on
// the same kind of link (link_burst.h): a reader in 4 kB blocks that
// appends each spot with open, write, close. A second floor appends with
// the program's own append (open, lseek, write, close). Each iteration
// runs the program and both floors, the program first and last in turn.
//
// The ratios are speeds: the floor's time over the program's (the median
// of the runs side by side), so 1 would be as fast as the floor.
// `speed_ratio` holds the program against the plain floor,
// `speed_ratio_same_append` against the floor with the program's append.
#include "link_burst.h"
#include "paired_runs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace molven;
using bench::LinkKind;

constexpr std::size_t spotsPerRun = 50000;

double medianRatio(const std::vector<double>& floor, const std::vector<double>& program) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < program.size(); ++i) ratios.push_back(floor[i] / program[i]);
    return bench::median(ratios);
}

void BM_LinkBurstAgainstFloor(benchmark::State& state) {
    const auto kind = static_cast<LinkKind>(state.range(0));
    state.SetLabel(bench::linkName(kind));
    std::vector<double> program;
    std::vector<double> floor;
    std::vector<double> sameAppendFloor;
    const auto runProgram = [&] { return bench::programSeconds(kind, spotsPerRun, MOLVEN_BINARY); };
    for (auto _ : state) {
        const bool programFirst = program.size() % 2 == 0;
        double programRun = programFirst ? runProgram() : 0;
        const double plainRun = bench::floorSeconds(kind, spotsPerRun, bench::plainAppend);
        const double sameRun = bench::floorSeconds(kind, spotsPerRun, bench::programsAppend);
        if (!programFirst) programRun = runProgram();
        if (programRun < 0 || plainRun < 0 || sameRun < 0) {
            state.SkipWithError("a run did not log every spot once and in order");
            break;
        }
        program.push_back(programRun);
        floor.push_back(plainRun);
        sameAppendFloor.push_back(sameRun);
        state.SetIterationTime(programRun);
    }
    state.counters["program_ms"] = bench::median(program) * 1e3;
    state.counters["floor_ms"] = bench::median(floor) * 1e3;
    state.counters["same_append_floor_ms"] = bench::median(sameAppendFloor) * 1e3;
    state.counters["speed_ratio"] = medianRatio(floor, program);
    state.counters["speed_ratio_same_append"] = medianRatio(sameAppendFloor, program);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(spotsPerRun));
}

BENCHMARK(BM_LinkBurstAgainstFloor)
    ->ArgName("link")
    ->Arg(static_cast<int>(LinkKind::pty))
    ->Arg(static_cast<int>(LinkKind::tcp))
    ->UseManualTime()
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond);

}  // namespace
