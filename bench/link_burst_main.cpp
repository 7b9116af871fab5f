// The real program in tmux against a node that pours distinct spots into
// its COM1 link (a raw pty or a TCP connection on 127.0.0.1), with the
// floor of the same work run right after each run (link_burst.h): for each
// run the program's and the floor's wall time from the first byte written
// to the last record on disk and their CPU time meanwhile, and the
// program's speed as a fraction of the floor's by either.
//
// Usage: molven_link_burst [pty|tcp] [runs] [spots] [served]. With
// "served", each run is the program served to two clients (--serve)
// against the program without --serve, in place of the floor. MOLVEN_WRAP, when
// set, goes in front of the program's command line (e.g.
// "valgrind --tool=callgrind --callgrind-out-file=/tmp/cg.out" or
// "perf record -g -o /tmp/p.data") to see where the time goes; the floor
// is then left out.
#include "link_burst.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    using molven::bench::LinkKind;
    using molven::bench::RunTimes;
    const LinkKind kind = argc > 1 && std::string(argv[1]) == "tcp" ? LinkKind::tcp : LinkKind::pty;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::size_t spots = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 50000;
    const bool served = argc > 4 && std::string(argv[4]) == "served";
    const char* wrap = std::getenv("MOLVEN_WRAP");
    const bool wrapped = wrap && *wrap;
    const char* link = molven::bench::linkName(kind);
    int failed = 0;
    for (int run = 1; run <= runs && served; ++run) {
        const RunTimes withClients = molven::bench::programRun(kind, spots, MOLVEN_BINARY, "", 2);
        const RunTimes without = molven::bench::programRun(kind, spots, MOLVEN_BINARY);
        if (!withClients.ok() || !without.ok()) {
            std::printf("run %d: not every spot was logged (or served) once and in order\n", run);
            ++failed;
            continue;
        }
        std::printf(
            "run %d (%s): %zu spots served to 2 clients in %.0f ms (CPU %.0f ms), without --serve in %.0f ms "
            "(CPU %.0f ms): %.2f x the time, %.2f x the CPU time\n",
            run, link, spots, withClients.wall * 1e3, withClients.cpu * 1e3, without.wall * 1e3, without.cpu * 1e3,
            withClients.wall / without.wall, withClients.cpu / without.cpu);
        std::fflush(stdout);
    }
    for (int run = 1; run <= runs && !served; ++run) {
        const RunTimes program = molven::bench::programRun(kind, spots, MOLVEN_BINARY, wrapped ? wrap : "");
        const RunTimes floor =
            wrapped ? RunTimes{0, 0} : molven::bench::floorRun(kind, spots, molven::bench::plainAppend);
        if (!program.ok() || !floor.ok()) {
            std::printf("run %d: not every spot was logged once and in order\n", run);
            ++failed;
        } else if (wrapped) {
            std::printf("run %d (%s): %zu spots in %.0f ms\n", run, link, spots, program.wall * 1e3);
        } else {
            std::printf(
                "run %d (%s): %zu spots in %.0f ms (CPU %.0f ms), the floor in %.0f ms (CPU %.0f ms): "
                "%.2f of the floor's speed, %.2f by CPU time\n",
                run, link, spots, program.wall * 1e3, program.cpu * 1e3, floor.wall * 1e3, floor.cpu * 1e3,
                floor.wall / program.wall, floor.cpu / program.cpu);
        }
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
