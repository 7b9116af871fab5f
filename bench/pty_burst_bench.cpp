// A node pouring 50 000 distinct spots into a raw pty as fast as the pty
// takes them, to the whole program with logging on (DXINFO.DAT in a
// temporary folder, COM1 an emulated 16550 on the pty, the main loop's
// waits waiting on the link), held against its floor: a plain reader of
// the same kind of pty that reads it in 4 kB blocks, cuts lines and, for
// each spot line, appends one 80-byte record as the program does (open by
// name with O_APPEND, write, close). Both are timed by the wall clock from
// the first byte written to the last record on disk, and both logs must
// hold every spot, once and in order. Unlike the other benchmarks, the
// ratio here is floor over program (the median of the pairs).
#include "../tests/support/live_program.h"
#include "../tests/support/spot_burst.h"
#include "paired_runs.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace molven;
using testing::LiveProgram;
using testing::Node;

constexpr std::size_t spotsPerRun = 50000;
constexpr double runLimitSeconds = 120;

const std::string& burst() {
    static const std::string bytes = testing::spotBurst(spotsPerRun * testing::spotLine(0).size());
    return bytes;
}

bool allSpotsLogged(const testing::TempFolder& folder) {
    return testing::allInOrder(testing::loggedSpotNumbers(folder), spotsPerRun);
}

// One 80-byte record of the line, by name, as the program's log append does it.
bool appendRecord(const std::string& path, std::string_view line) {
    std::array<char, 80> record;
    record.fill(' ');
    std::memcpy(record.data(), line.data(), std::min(line.size(), record.size()));
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    ::close(fd);
    return written;
}

// The floor: blocking reads of 4 kB, lines cut at LF, a record per spot line.
double floorSeconds() {
    testing::TempFolder folder;
    const std::string log = folder.file("DXINFO.DAT");
    std::ofstream(log, std::ios::binary).flush();
    Node node(Node::Kind::pty);
    const int fd = ::open(node.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios raw{};
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    std::array<char, 4096> block{};
    std::string line;
    std::size_t logged = 0;
    const double start = bench::wallSeconds();
    node.send({burst()});
    while (logged < spotsPerRun) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got <= 0) break;
        std::string_view rest(block.data(), static_cast<std::size_t>(got));
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
            line.append(rest.substr(0, end + 1));
            if (line.starts_with("DX de ") && appendRecord(log, line)) ++logged;
            line.clear();
        }
        line.append(rest);
    }
    const double used = bench::wallSeconds() - start;
    ::close(fd);
    return logged == spotsPerRun && allSpotsLogged(folder) ? used : -1;
}

// The program on the same kind of pty, its main loop run until every spot is logged.
double programSeconds() {
    Node node(Node::Kind::pty);
    LiveProgram live(node.link(), 'H');
    if (!live.start()) return -1;
    const double start = bench::wallSeconds();
    node.send({burst()});
    const bool done = live.runUntilLogged(spotsPerRun, runLimitSeconds);
    const double used = bench::wallSeconds() - start;
    return done && allSpotsLogged(live.folder) ? used : -1;
}

void BM_PtyBurstAgainstFloor(benchmark::State& state) {
    bench::PairedRuns runs;
    for (auto _ : state) {
        const bool floorFirst = runs.program.size() % 2 == 1;
        double plain = floorFirst ? floorSeconds() : 0;
        const double program = programSeconds();
        if (!floorFirst) plain = floorSeconds();
        if (plain < 0 || program < 0) {
            state.SkipWithError("a run did not log every spot once and in order");
            break;
        }
        runs.program.push_back(program);
        runs.floor.push_back(plain);
        state.SetIterationTime(program);
    }
    // Floor over program, the median of the pairs: the share of the
    // floor's speed that the program reaches (1 would be as fast).
    std::vector<double> ratios;
    for (std::size_t i = 0; i < runs.program.size(); ++i) ratios.push_back(runs.floor[i] / runs.program[i]);
    state.counters["program_ms"] = bench::median(runs.program) * 1e3;
    state.counters["floor_ms"] = bench::median(runs.floor) * 1e3;
    state.counters["ratio"] = bench::median(ratios);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(spotsPerRun));
}

BENCHMARK(BM_PtyBurstAgainstFloor)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

}  // namespace
