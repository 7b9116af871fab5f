// The log step of accepted records held against its floor: a plain loop
// that, for each 80-byte record, opens the file by name with O_APPEND,
// writes the record and closes the file. Both write into files of the
// same temporary folder, emptied before each round; the figure is the CPU
// time per record, the kernel's share included.
#include "../tests/support/decode_rig.h"
#include "paired_runs.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

namespace {

using namespace molven;

constexpr int recordsPerRound = 2000;

// The floor: what any program that keeps every record on disk by name must do.
double plainAppendSeconds(const std::string& path, const std::array<std::uint8_t, 80>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
    const double start = bench::threadSeconds();
    for (int i = 0; i < recordsPerRound; ++i) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
        ::close(fd);
    }
    return bench::threadSeconds() - start;
}

double logAppendSeconds(testing::DecodeRig& rig, const base::LogRecord& record) {
    std::ofstream(rig.path(logs::LogFile::DxInfo), std::ios::binary | std::ios::trunc).flush();
    const double start = bench::threadSeconds();
    for (int i = 0; i < recordsPerRound; ++i) {
        if (!rig.logging.appendLogRecord(logs::LogFile::DxInfo, record)) return -1;
    }
    return bench::threadSeconds() - start;
}

void BM_LogAppendAgainstPlainAppend(benchmark::State& state) {
    testing::DecodeRig rig;
    if (rig.prepare()) state.SkipWithError("log files");
    base::LogRecord record;
    record.setText("  14025.0  K1ABC      21-Dec-26 2323 test                       <K2INJ>");
    const std::string floorPath = rig.folder.file("PLAIN.DAT");
    bench::PairedRuns runs;
    for (auto _ : state) {
        const bool floorFirst = runs.program.size() % 2 == 1;
        double plain = floorFirst ? plainAppendSeconds(floorPath, record.toBytes()) : 0;
        const double logged = logAppendSeconds(rig, record);
        if (!floorFirst) plain = plainAppendSeconds(floorPath, record.toBytes());
        if (plain < 0 || logged < 0) {
            state.SkipWithError("append failed");
            break;
        }
        runs.program.push_back(logged / recordsPerRound);
        runs.floor.push_back(plain / recordsPerRound);
        state.SetIterationTime(logged);
    }
    runs.report(state, 1e-6, "us_per_record");
    state.SetItemsProcessed(state.iterations() * recordsPerRound);
}

BENCHMARK(BM_LogAppendAgainstPlainAppend)->UseManualTime()->Iterations(41)->Unit(benchmark::kMillisecond);

}  // namespace
