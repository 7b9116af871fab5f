// SHOW/DX over a spot log of 1 000 000 records (80 MB) for a DX call that
// occurs only in the oldest record: the time to the first page (open the
// log, read it backwards block by block, match, list the one line), against
// `grep -c` for the same call on the same file, each iteration timing both
// in turn on the same warm file. The reported time is the search's; the
// counters give both means and their ratio (the goal is a ratio of 2 or
// less), grep on a copy of the records with a line end after each, and a
// floor: one pass of 128 KiB reads with a substring search, which is what
// grep does at best.
#include "../tests/support/temp_folder.h"
#include "search/spot_search.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using molven::search::LogRecord;
using molven::search::makeQuery;
using molven::search::SearchCursor;
using molven::search::SearchMode;
using Clock = std::chrono::steady_clock;

constexpr std::size_t logRecords = 1'000'000;
constexpr const char* rareCall = "3Y0J";

std::string spotText(std::mt19937& random, std::string_view call) {
    static constexpr const char* frequencies[] = {"  14025.0  ", "   7010.5  ", "  21074.0  ", "  28495.0  ",
                                                  "   3505.0  ", "  50110.0  ", " 144300.0  ", "  18075.0  "};
    std::string text = frequencies[random() % std::size(frequencies)];
    text += call;
    text.resize(23, ' ');
    text += "21-Dec-26 2323Z tnx QSO " + std::to_string(random() % 1000);
    text.resize(72, ' ');
    return text + "<K2INJ>";
}

std::string randomCall(std::mt19937& random) {
    static constexpr const char* prefixes[] = {"K", "W", "N", "VE", "G", "DL", "JA", "PY", "VK", "ZS", "EA", "I"};
    std::string call = prefixes[random() % std::size(prefixes)];
    call += static_cast<char>('0' + random() % 10);
    for (unsigned n = 1 + random() % 3; n > 0; --n) call += static_cast<char>('A' + random() % 26);
    return call;
}

// The log, written once per run: record 0 holds the rare call, no other
// record holds it anywhere. Beside it, LINES.TXT holds the same records
// with a line end after each: the log itself has no line ends, so grep
// takes all of it as one line of 80 MB, which it handles slowly; the copy
// shows grep at its usual speed.
const molven::testing::TempFolder& spotLog() {
    static const molven::testing::TempFolder folder;
    static const bool written = [] {
        std::mt19937 random(20261221);
        std::ofstream out(folder.file("DXINFO.DAT"), std::ios::binary);
        std::ofstream lines(folder.file("LINES.TXT"), std::ios::binary);
        LogRecord record;
        for (std::size_t i = 0; i < logRecords; ++i) {
            record.setText(spotText(random, i == 0 ? std::string(rareCall) : randomCall(random)));
            const auto bytes = record.toBytes();
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            lines.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            lines.put('\n');
        }
        return static_cast<bool>(out) && static_cast<bool>(lines);
    }();
    (void)written;
    return folder;
}

// Lines of the first page of SHOW/DX for the rare call.
std::size_t firstPage(const std::string& path) {
    SearchCursor cursor;
    if (cursor.openLog(path) || cursor.beginSearch(makeQuery(SearchMode::callSign, rareCall)) || cursor.searchPage()) {
        return 0;
    }
    return cursor.resultPage().size();
}

// grep's answer, from a child process.
std::string grepCount(const std::string& path) {
    const std::string command = std::string("LC_ALL=C grep -c ") + rareCall + " '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string answer;
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, pipe)) answer += buffer;
    pclose(pipe);
    return answer;
}

// What grep must do at least: read the whole file in large blocks and look
// for the call in each, across block edges.
std::size_t floorCount(const std::string& path) {
    constexpr std::size_t blockBytes = 128 * 1024;
    const std::string_view call(rareCall);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    std::vector<char> buffer(blockBytes + call.size());
    std::size_t kept = 0;
    std::size_t found = 0;
    while (const std::size_t got = std::fread(buffer.data() + kept, 1, blockBytes, file)) {
        const std::string_view view(buffer.data(), kept + got);
        for (auto at = view.find(call); at != std::string_view::npos; at = view.find(call, at + 1)) ++found;
        kept = std::min(call.size() - 1, view.size());
        std::copy(view.end() - static_cast<std::ptrdiff_t>(kept), view.end(), buffer.begin());
    }
    std::fclose(file);
    return found;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_ShowDxOldestCallAgainstGrep(benchmark::State& state) {
    const std::string path = spotLog().file("DXINFO.DAT");
    const std::string linesPath = spotLog().file("LINES.TXT");
    if (firstPage(path) != 1 || grepCount(path) != "1\n" || grepCount(linesPath) != "1\n" || floorCount(path) != 1) {
        state.SkipWithError("the log, grep or the floor loop does not find the call exactly once");
        return;
    }
    double searchSeconds = 0;
    double grepSeconds = 0;
    double floorSeconds = 0;
    double grepLinesSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(firstPage(path));
        const double search = secondsSince(start);
        state.SetIterationTime(search);
        searchSeconds += search;
        start = Clock::now();
        benchmark::DoNotOptimize(grepCount(path));
        grepSeconds += secondsSince(start);
        start = Clock::now();
        benchmark::DoNotOptimize(floorCount(path));
        floorSeconds += secondsSince(start);
        start = Clock::now();
        benchmark::DoNotOptimize(grepCount(linesPath));
        grepLinesSeconds += secondsSince(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["search_ms"] = 1000 * searchSeconds / n;
    state.counters["grep_ms"] = 1000 * grepSeconds / n;
    state.counters["floor_ms"] = 1000 * floorSeconds / n;
    state.counters["grep_lines_ms"] = 1000 * grepLinesSeconds / n;
    state.counters["search/grep"] = searchSeconds / grepSeconds;
    state.counters["search/floor"] = searchSeconds / floorSeconds;
    state.counters["search/grep_lines"] = searchSeconds / grepLinesSeconds;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(logRecords * LogRecord::size));
}

BENCHMARK(BM_ShowDxOldestCallAgainstGrep)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
