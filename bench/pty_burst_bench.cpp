// A node pouring 50 000 distinct spots into a raw pty as fast as the pty
// takes them, to the whole program with logging on (DXINFO.DAT in a
// temporary folder, COM1 an emulated 16550 on the pty, the main loop's
// waits waiting on the link), held against its floor: a plain reader of
// the same kind of pty that reads it in 4 kB blocks, cuts lines and, for
// each spot line, appends one 80-byte record with the program's own
// append (platform::appendWholeRecord: open, lseek, write, close). A
// second floor appends with one system call less (open with O_APPEND,
// write, close), the least any program that keeps each record by name
// can do. All are timed by the wall clock from the first byte written to
// the last record on disk, and every log must hold every spot, once and
// in order. Unlike the other benchmarks, the ratios here are floor over
// program (the medians of the runs side by side): 1 would be as fast.
#include "../tests/support/live_program.h"
#include "../tests/support/spot_burst.h"
#include "paired_runs.h"
#include "platform/record_file.h"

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

using Record = std::array<std::uint8_t, 80>;
using Append = bool (*)(const std::string& path, const Record& record);

bool programsAppend(const std::string& path, const Record& record) {
    platform::FileError error;
    return platform::appendWholeRecord(path, record, error);
}

bool plainAppend(const std::string& path, const Record& record) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    ::close(fd);
    return written;
}

// The line's first 80 bytes, blank-filled: it keeps the spot's number.
Record recordOf(std::string_view line) {
    Record record;
    record.fill(' ');
    std::memcpy(record.data(), line.data(), std::min(line.size(), record.size()));
    return record;
}

// A floor: blocking reads of 4 kB, lines cut at LF, a record per spot line.
double floorSeconds(Append append) {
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
            if (line.starts_with("DX de ") && append(log, recordOf(line))) ++logged;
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

double medianRatio(const std::vector<double>& floor, const std::vector<double>& program) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < program.size(); ++i) ratios.push_back(floor[i] / program[i]);
    return bench::median(ratios);
}

void BM_PtyBurstAgainstFloor(benchmark::State& state) {
    std::vector<double> program;
    std::vector<double> floor;
    std::vector<double> plainFloor;
    for (auto _ : state) {
        // The program first and last in turn, the floors between.
        const bool programFirst = program.size() % 2 == 0;
        double programRun = programFirst ? programSeconds() : 0;
        const double floorRun = floorSeconds(programFirst ? programsAppend : plainAppend);
        const double plainRun = floorSeconds(programFirst ? plainAppend : programsAppend);
        if (!programFirst) programRun = programSeconds();
        if (programRun < 0 || floorRun < 0 || plainRun < 0) {
            state.SkipWithError("a run did not log every spot once and in order");
            break;
        }
        program.push_back(programRun);
        floor.push_back(programFirst ? floorRun : plainRun);
        plainFloor.push_back(programFirst ? plainRun : floorRun);
        state.SetIterationTime(programRun);
    }
    state.counters["program_ms"] = bench::median(program) * 1e3;
    state.counters["floor_ms"] = bench::median(floor) * 1e3;
    state.counters["plain_floor_ms"] = bench::median(plainFloor) * 1e3;
    state.counters["ratio"] = medianRatio(floor, program);
    state.counters["ratio_plain"] = medianRatio(plainFloor, program);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(spotsPerRun));
}

BENCHMARK(BM_PtyBurstAgainstFloor)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

}  // namespace
