// The real program against a node pouring 50 000 distinct spots into its
// link, a pty and a TCP connection on 127.0.0.1, held against its floor on
// the same kind of link (link_burst.h): a reader in 4 kB blocks that
// appends each spot with open, write, close. A second floor appends with
// the program's own append (stat, then pwrite to the file it keeps open).
// Each iteration runs the program and both floors, the program first and
// last in turn.
//
// The ratios are speeds, the floor's time over the program's (the median
// of the runs side by side), so 1 would be as fast as the floor:
// `speed_ratio` by the wall clock against the plain floor,
// `speed_ratio_same_append` against the floor with the program's append,
// `cpu_ratio` by the CPU time of the taker of the bytes (the program's
// process, the floor's reading thread) against the plain floor.
#include "link_burst.h"
#include "paired_runs.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace molven;
using bench::LinkKind;
using bench::RunTimes;

constexpr std::size_t spotsPerRun = 50000;

// The median of a / b (floor / program), pair by pair, of one of the times.
double medianRatio(const std::vector<RunTimes>& floor, const std::vector<RunTimes>& program, double RunTimes::*time) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < program.size(); ++i) ratios.push_back(floor[i].*time / program[i].*time);
    return bench::median(ratios);
}

double medianOf(const std::vector<RunTimes>& runs, double RunTimes::*time) {
    std::vector<double> values;
    for (const RunTimes& run : runs) values.push_back(run.*time);
    return bench::median(values);
}

void BM_LinkBurstAgainstFloor(benchmark::State& state) {
    const auto kind = static_cast<LinkKind>(state.range(0));
    state.SetLabel(bench::linkName(kind));
    std::vector<RunTimes> program;
    std::vector<RunTimes> floor;
    std::vector<RunTimes> sameAppendFloor;
    const auto runProgram = [&] { return bench::programRun(kind, spotsPerRun, MOLVEN_BINARY); };
    for (auto _ : state) {
        const bool programFirst = program.size() % 2 == 0;
        RunTimes programRun = programFirst ? runProgram() : RunTimes{};
        const RunTimes plainRun = bench::floorRun(kind, spotsPerRun, bench::plainAppend);
        const RunTimes sameRun = bench::floorRun(kind, spotsPerRun, bench::programsAppend);
        if (!programFirst) programRun = runProgram();
        if (!programRun.ok() || !plainRun.ok() || !sameRun.ok()) {
            state.SkipWithError("a run did not log every spot once and in order");
            break;
        }
        program.push_back(programRun);
        floor.push_back(plainRun);
        sameAppendFloor.push_back(sameRun);
        state.SetIterationTime(programRun.wall);
    }
    state.counters["program_ms"] = medianOf(program, &RunTimes::wall) * 1e3;
    state.counters["floor_ms"] = medianOf(floor, &RunTimes::wall) * 1e3;
    state.counters["same_append_floor_ms"] = medianOf(sameAppendFloor, &RunTimes::wall) * 1e3;
    state.counters["program_cpu_ms"] = medianOf(program, &RunTimes::cpu) * 1e3;
    state.counters["floor_cpu_ms"] = medianOf(floor, &RunTimes::cpu) * 1e3;
    state.counters["speed_ratio"] = medianRatio(floor, program, &RunTimes::wall);
    state.counters["speed_ratio_same_append"] = medianRatio(sameAppendFloor, program, &RunTimes::wall);
    state.counters["cpu_ratio"] = medianRatio(floor, program, &RunTimes::cpu);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(spotsPerRun));
}

// The same burst with the link served (--serve) to two clients that read
// all of it, against runs without --serve, side by side on the same kind
// of link: `served_time_ratio` is the served run's wall time over the
// unserved one's (the median of the pairs), `served_cpu_ratio` the same
// by the program's CPU time; 1 would be no cost at all.
void BM_LinkBurstServedAgainstUnserved(benchmark::State& state) {
    const auto kind = static_cast<LinkKind>(state.range(0));
    state.SetLabel(bench::linkName(kind));
    std::vector<RunTimes> served;
    std::vector<RunTimes> unserved;
    for (auto _ : state) {
        const bool servedFirst = served.size() % 2 == 0;
        RunTimes servedRun = servedFirst ? bench::programRun(kind, spotsPerRun, MOLVEN_BINARY, "", 2) : RunTimes{};
        const RunTimes plainRun = bench::programRun(kind, spotsPerRun, MOLVEN_BINARY);
        if (!servedFirst) servedRun = bench::programRun(kind, spotsPerRun, MOLVEN_BINARY, "", 2);
        if (!servedRun.ok() || !plainRun.ok()) {
            state.SkipWithError("a run did not log every spot (or a client did not get every spot)");
            break;
        }
        served.push_back(servedRun);
        unserved.push_back(plainRun);
        state.SetIterationTime(servedRun.wall);
    }
    state.counters["served_ms"] = medianOf(served, &RunTimes::wall) * 1e3;
    state.counters["unserved_ms"] = medianOf(unserved, &RunTimes::wall) * 1e3;
    state.counters["served_cpu_ms"] = medianOf(served, &RunTimes::cpu) * 1e3;
    state.counters["unserved_cpu_ms"] = medianOf(unserved, &RunTimes::cpu) * 1e3;
    state.counters["served_time_ratio"] = medianRatio(served, unserved, &RunTimes::wall);
    state.counters["served_cpu_ratio"] = medianRatio(served, unserved, &RunTimes::cpu);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(spotsPerRun));
}

BENCHMARK(BM_LinkBurstServedAgainstUnserved)
    ->ArgName("link")
    ->Arg(static_cast<int>(LinkKind::pty))
    ->UseManualTime()
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LinkBurstAgainstFloor)
    ->ArgName("link")
    ->Arg(static_cast<int>(LinkKind::pty))
    ->Arg(static_cast<int>(LinkKind::tcp))
    ->UseManualTime()
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond);

}  // namespace
