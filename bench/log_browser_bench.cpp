// The log browser's file side: opening a log and loading its first page on
// a log of 1 000 000 records against one of 1 000 (the record count comes
// from the file size and the first load reads 115 records, so both should
// take about as long), and PURGE of 1 000 000 records against copying the
// same file on the same disk, by a read/write loop with the PURGE's buffer
// size, the same loop flushed to the disk as PURGE is, and cp(1).
#include "../tests/support/temp_folder.h"
#include "logs/log_rewrite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using molven::logs::LogFailure;
using molven::logs::LogRecord;
using molven::logs::LogRewrite;
using molven::logs::LogView;
using molven::platform::FileError;
using molven::platform::RecordFile;
using Clock = std::chrono::steady_clock;

// A spot record of 79 characters; every tenth one marked for PURGE.
std::string spotRecord(std::int64_t index) {
    std::string text = "  14025.0  K" + std::to_string(index % 10000) + "ABC";
    text.resize(39, ' ');
    text += "CQ CQ test remark                       <DL1XYZ>";
    text.resize(79, ' ');
    text[78] = '>';
    if (index % 10 == 0) text[68] = '^';
    LogRecord record;
    record.setText(text);
    const auto bytes = record.toBytes();
    return {bytes.begin(), bytes.end()};
}

// One folder per log size, holding DXINFO.DAT of that many records, made
// once per run.
const molven::testing::TempFolder& folderWithLog(std::int64_t records) {
    static std::map<std::int64_t, std::unique_ptr<molven::testing::TempFolder>> folders;
    auto& folder = folders[records];
    if (!folder) {
        folder = std::make_unique<molven::testing::TempFolder>();
        std::string log;
        log.reserve(static_cast<std::size_t>(records) * LogRecord::size);
        for (std::int64_t i = 0; i < records; ++i) log += spotRecord(i);
        folder->write("DXINFO.DAT", log);
    }
    return *folder;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_OpenLogAndFirstPage(benchmark::State& state) {
    const auto& folder = folderWithLog(state.range(0));
    for (auto _ : state) {
        LogFailure failure;
        auto view = LogView::openLogView(folder.path(), "DXINFO", failure);
        if (!view || view->preparePage()) state.SkipWithError("the log did not open");
        benchmark::DoNotOptimize(view->pageRecord(13).length);
    }
}
BENCHMARK(BM_OpenLogAndFirstPage)->Arg(1000)->Arg(1000000);

// The copy floor: read and write blocks of the PURGE's size, in order.
bool copyLoop(const std::string& from, const std::string& to, bool flush) {
    FileError error;
    const RecordFile in = RecordFile::open(from, RecordFile::Mode::read, error);
    RecordFile out = RecordFile::open(to, RecordFile::Mode::createNew, error);
    if (!in.isOpen() || !out.isOpen()) return false;
    std::vector<std::uint8_t> block(LogRewrite::copyBlockRecords * LogRecord::size);
    for (std::uint64_t offset = 0;;) {
        const auto read = in.readAt(offset, block, error);
        if (!read) return false;
        if (*read > 0 && !out.writeAt(offset, std::span(block).first(*read), error)) return false;
        offset += *read;
        if (*read < block.size()) break;
    }
    if (!flush) return true;
    return out.sync(error) && molven::platform::syncFolder(fs::path(to).parent_path().string(), error);
}

// Backup and rewrite of the log, then the old log put back for the next
// round; only the PURGE is timed.
double timedPurge(const std::string& folder) {
    LogFailure failure;
    auto view = LogView::openLogView(folder, "DXINFO", failure);
    if (!view) return -1;
    const auto start = Clock::now();
    LogRewrite rewrite(*view);
    if (rewrite.makeBackup()) return -1;
    if (rewrite.purgeRecords().outcome != molven::logs::RewriteOutcome::done) return -1;
    const double seconds = secondsSince(start);
    view->close();
    fs::remove(folder + "/DXINFO.DAT");
    fs::rename(folder + "/DXINFO.BAK", folder + "/DXINFO.DAT");
    return seconds;
}

double timedCopy(const std::string& folder, bool flush) {
    const std::string copy = folder + "/COPY.DAT";
    const auto start = Clock::now();
    const bool ok = copyLoop(folder + "/DXINFO.DAT", copy, flush);
    const double seconds = secondsSince(start);
    fs::remove(copy);
    return ok ? seconds : -1;
}

double timedCp(const std::string& folder) {
    const std::string command = "cp '" + folder + "/DXINFO.DAT' '" + folder + "/COPY.DAT'";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = secondsSince(start);
    fs::remove(folder + "/COPY.DAT");
    return status == 0 ? seconds : -1;
}

// Each round copies the log three ways and purges it; the PURGE is the
// benchmark's time, the copies and the ratios are its counters.
void BM_PurgeAgainstCopy(benchmark::State& state) {
    const std::string folder = folderWithLog(state.range(0)).path();
    double purge = 0, loop = 0, flushedLoop = 0, cp = 0;
    for (auto _ : state) {
        const double times[] = {timedCopy(folder, false), timedCopy(folder, true), timedCp(folder), timedPurge(folder)};
        for (double t : times) {
            if (t < 0) state.SkipWithError("a copy or the PURGE failed");
        }
        loop += times[0];
        flushedLoop += times[1];
        cp += times[2];
        purge += times[3];
        state.SetIterationTime(times[3]);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = 1000 * loop / rounds;
    state.counters["copy_fsync_ms"] = 1000 * flushedLoop / rounds;
    state.counters["cp_ms"] = 1000 * cp / rounds;
    state.counters["purge_ms"] = 1000 * purge / rounds;
    state.counters["purge_per_copy"] = purge / loop;
    state.counters["purge_per_copy_fsync"] = purge / flushedLoop;
    state.counters["purge_per_cp"] = purge / cp;
}
BENCHMARK(BM_PurgeAgainstCopy)->Arg(1000000)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
