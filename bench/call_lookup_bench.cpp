// The country of a call as the watch list asks it for every spot: the
// shipped COUNTRY.DAT in a call table, and calls of every form (plain,
// away from home, full calls of the file, at sea), one lookup per
// iteration. Beside it, the floor: one hash lookup of the whole call in a
// table of the same full calls, which no lookup can beat. Also the time to
// read the table, which the program spends once at start-up.
#include "../tests/support/temp_folder.h"
#include "country/call_lookup.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using molven::country::CallTable;

std::string shippedText() {
    std::ifstream in(std::string(MOLVEN_DATA_DIR) + "/COUNTRY.DAT", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 4096 calls: common prefixes with a digit and a suffix, a tenth of them
// with /P or a prefix in front, some at sea, some full calls of the file.
std::vector<std::string> someCalls() {
    static constexpr const char* prefixes[] = {"K", "W",  "N",  "VE", "G",  "DL", "JA", "PY", "VK",  "ZS", "EA",
                                               "I", "UA", "BY", "LU", "OH", "SP", "ZL", "F",  "HB9", "9A"};
    static constexpr const char* fullCalls[] = {"3D2C", "VP6D", "4U1ITU", "R25EMW", "II0PN/MM", "3Y0J"};
    std::mt19937 random(20261225);
    std::vector<std::string> calls;
    while (calls.size() < 4096) {
        std::string call = prefixes[random() % std::size(prefixes)];
        call += static_cast<char>('0' + random() % 10);
        for (unsigned n = 1 + random() % 3; n > 0; --n) call += static_cast<char>('A' + random() % 26);
        switch (random() % 20) {
        case 0: call += "/P"; break;
        case 1: call = "EA8/" + call; break;
        case 2: call += "/MM"; break;
        case 3: call = fullCalls[random() % std::size(fullCalls)]; break;
        default: break;
        }
        calls.push_back(call);
    }
    return calls;
}

const CallTable& shippedTable() {
    static const CallTable table = CallTable::fromText(shippedText());
    return table;
}

void countryOfCall(benchmark::State& state) {
    const CallTable& table = shippedTable();
    const auto calls = someCalls();
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.countryOfCall(calls[k++ % calls.size()]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(countryOfCall);

// The floor: one lookup of the whole call in a hash set.
void wholeCallHashFloor(benchmark::State& state) {
    const auto calls = someCalls();
    const std::unordered_set<std::string_view> set(calls.begin(), calls.end());
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.find(calls[k++ % calls.size()]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(wholeCallHashFloor);

void readCallTable(benchmark::State& state) {
    molven::testing::TempFolder folder;
    folder.write("COUNTRY.DAT", shippedText());
    for (auto _ : state) {
        std::string fault;
        benchmark::DoNotOptimize(CallTable::read(folder.file("COUNTRY.DAT"), fault));
    }
}
BENCHMARK(readCallTable)->Unit(benchmark::kMillisecond);

}  // namespace
