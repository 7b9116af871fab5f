// Decoding a busy node's 12 MB stream with a watch list of 1000 entries,
// held against the same decoding without one, side by side: every
// accepted spot is then read into its fields and held against the list
// (whole calls, prefixes, suffixes, runs inside a call, countries and
// zones by the call's country in the shipped COUNTRY.DAT, band and mode
// limits). The logs are off and the bytes go in as the main loop takes
// them, in drains of 16 bytes with the spot window drawn after each. The
// ratio (with over without) is to stay within 1.2.
#include "../tests/support/data_files.h"
#include "../tests/support/decode_rig.h"
#include "node_stream.h"
#include "paired_runs.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace molven;

// 1000 entries, of every kind or (`callsOnly`) of call patterns alone.
// The calls are made like the stream's (a prefix, a digit, letters), so
// that the look-ups meet the same shapes; few of them are in the stream.
std::string thousandEntries(bool callsOnly) {
    static constexpr const char* prefixes[] = {"K", "W", "N", "VE", "G", "DL", "JA", "PY", "VK", "ZS", "EA", "I"};
    static constexpr const char* countries[] = {
        "Bouvet", "Falkland_Islands", "VP8", "3Y/P", "Peter_1_Island", "ZL9", "FT5W", "VK0H", "Heard_Island", "KH1"};
    static constexpr const char* limits[] = {"", " bands=20,17,15", " mode=CW", " bands=6,4,2 mode=FT8"};
    std::string text = "# 1000 entries\n";
    for (int n = 0; n < 1000; ++n) {
        const std::string prefix = prefixes[n % std::size(prefixes)];
        const std::string call = prefix + std::to_string(n % 10) + static_cast<char>('Q' + n % 10) +
                                 static_cast<char>('A' + (n / 10) % 26) + static_cast<char>('A' + (n / 260) % 26);
        std::string subject;
        switch (callsOnly ? n % 16 : n % 20) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7: subject = call; break;
        case 8:
        case 9:
        case 10:
        case 11: subject = call.substr(0, call.size() - 1) + "*"; break;
        case 12:
        case 13:
        case 14: subject = "*/" + call.substr(0, 2 + n % 3); break;
        case 15: subject = "*" + call.substr(1, 3) + "*"; break;
        case 16:
        case 17: subject = std::string("country=") + countries[n % std::size(countries)]; break;
        case 18: subject = "waz=" + std::to_string(1 + n % 40); break;
        default: subject = "itu=" + std::to_string(1 + n % 90); break;
        }
        text += subject + limits[n % std::size(limits)] + "\n";
    }
    return text;
}

double decodeSeconds(const std::string& stream, const std::string* watchFile, std::int64_t& alerts) {
    auto settings = testing::everythingOn();
    settings.diskOn = false;
    testing::DecodeRig rig(settings);
    if (watchFile != nullptr) {
        rig.folder.write("WATCH.TXT", *watchFile);
        rig.folder.write("COUNTRY.DAT", testing::shippedFile("COUNTRY.DAT"));
        if (rig.alerts.readWatchFiles(rig.folder.path(), "", false, rig.messages)) return -1;
    }
    const double start = bench::threadSeconds();
    rig.feedInDrains(stream, 16);
    const double used = bench::threadSeconds() - start;
    benchmark::DoNotOptimize(rig.spots.spotLineCount());
    alerts += static_cast<std::int64_t>(rig.records.alertCount());
    return used;
}

void BM_DecodeWithWatchListAgainstWithout(benchmark::State& state) {
    const std::string& stream = bench::nodeStream();
    const std::string watchFile = thousandEntries(state.range(0) == 1);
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
