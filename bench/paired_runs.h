// What the benchmarks that hold the program against a floor share: CPU
// times of this thread and of a child process, and the medians of paired
// runs from which the ratio is reported.
//
// Each iteration of such a benchmark measures the program's work and its
// floor once, one right after the other and in alternating order, so that
// both see the same state of the machine; the ratio printed is the median
// of the program's times over the median of the floor's.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace molven::bench {

// The CPU time this thread has used.
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Runs `argv` (found on PATH) with its output into the file `outputPath`
// and returns the CPU time it used, user and system; a negative value when
// it could not run or did not end well. (Not /dev/null: GNU grep stops at
// the first match when it sees its output go there.)
inline double childCpuSeconds(std::vector<std::string> argv, const std::string& outputPath) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The times of the program and of its floor, one pair per iteration.
struct PairedRuns {
    std::vector<double> program;
    std::vector<double> floor;

    // Reports the medians (in `unit` seconds, named `unitName`) and their ratio.
    void report(benchmark::State& state, double unit, const std::string& unitName) const {
        const double p = median(program);
        const double f = median(floor);
        state.counters["program_" + unitName] = p / unit;
        state.counters["floor_" + unitName] = f / unit;
        state.counters["ratio"] = f > 0 ? p / f : 0;
    }
};

}  // namespace molven::bench
