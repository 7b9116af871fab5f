// PURGE killed at random moments: a child process opens a log of 200 000
// records and purges it, and is killed with SIGKILL after a random delay.
// After every kill each record of the old log must be in DXINFO.BAK or
// DXINFO.DAT byte for byte, and a DXINFO.DAT next to the backup must be a
// beginning of the purged log, never anything else.
//
// Usage: log_purge_crash [kills [records]]; exits 0 when every check held
// and at least `kills` children died by the signal.
#include "logs/log_rewrite.h"
#include "logs/log_test_files.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using molven::testing::TempFolder;

enum class Moment { beforeBackup, duringRewrite, afterDone };

// The child: the whole PURGE of the browser's file side, then its verdict.
[[noreturn]] void purgeInChild(const std::string& folder) {
    molven::logs::LogFailure failure;
    auto view = molven::logs::LogView::openLogView(folder, "DXINFO", failure);
    if (!view || view->preparePage()) _exit(2);
    molven::logs::LogRewrite rewrite(*view);
    if (rewrite.makeBackup()) _exit(3);
    _exit(rewrite.purgeRecords().outcome == molven::logs::RewriteOutcome::done ? 0 : 4);
}

struct Logs {
    std::string original;
    std::string purged;
};

class CrashRun {
public:
    CrashRun(const TempFolder& folder, const Logs& logs) : folder_(folder), logs_(logs) {}

    // Runs one PURGE, killed after `delay` unless it ended before, or left
    // to its end without a delay; true when the signal ended it.
    bool runOnce(std::optional<std::chrono::microseconds> delay, int& exitCode) const {
        const pid_t child = fork();
        if (child == 0) purgeInChild(folder_.path());
        if (delay) {
            std::this_thread::sleep_for(*delay);
            kill(child, SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Where the kill found the files; false, with the reason printed, when
    // a record of the old log is neither in the backup nor in the log.
    bool check(Moment& moment) const {
        const bool hasBak = present("DXINFO.BAK");
        const bool hasDat = present("DXINFO.DAT");
        const std::string bak = hasBak ? contents("DXINFO.BAK") : std::string();
        const std::string dat = hasDat ? contents("DXINFO.DAT") : std::string();
        if (hasBak && bak == logs_.original) {
            const bool prefix = dat.size() <= logs_.purged.size() && logs_.purged.compare(0, dat.size(), dat) == 0;
            if (hasDat && !prefix) return fail("DXINFO.DAT next to the backup is not a beginning of the purged log");
            moment = hasDat && dat == logs_.purged ? Moment::afterDone : Moment::duringRewrite;
            return true;
        }
        if (hasBak) return fail("DXINFO.BAK is not the old log");
        if (!hasDat || dat != logs_.original) return fail("the old log is neither in DXINFO.BAK nor in DXINFO.DAT");
        moment = Moment::beforeBackup;
        return true;
    }

    // Back to the old log alone, for the next run.
    void reset() const {
        if (!present("DXINFO.BAK")) return;
        fs::remove(folder_.file("DXINFO.DAT"));
        fs::rename(folder_.file("DXINFO.BAK"), folder_.file("DXINFO.DAT"));
    }

private:
    bool present(const char* name) const { return fs::exists(fs::symlink_status(folder_.file(name))); }
    std::string contents(const char* name) const {
        std::ifstream in(folder_.file(name), std::ios::binary);
        std::string bytes(static_cast<std::size_t>(fs::file_size(folder_.file(name))), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return bytes;
    }
    static bool fail(const char* why) {
        std::fprintf(stderr, "log_purge_crash: %s\n", why);
        return false;
    }

    const TempFolder& folder_;
    const Logs& logs_;
};

Logs makeLogs(std::int32_t records) {
    const auto marked = [](std::int32_t i) { return i % 3 == 0 || (i / 1000) % 7 == 3; };
    Logs logs{molven::testing::testLog(records, marked), {}};
    for (std::int32_t i = 0; i < records; ++i) {
        if (!marked(i)) logs.purged += logs.original.substr(static_cast<std::size_t>(i) * 80, 80);
    }
    return logs;
}

// The time of a PURGE that nobody stops: the slowest of three.
std::chrono::microseconds purgeTime(const CrashRun& run) {
    std::chrono::microseconds slowest{0};
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        int exitCode = 0;
        run.runOnce(std::nullopt, exitCode);
        slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
        Moment moment{};
        if (exitCode != 0 || !run.check(moment) || moment != Moment::afterDone) {
            std::fprintf(stderr, "log_purge_crash: a PURGE without a kill did not finish (exit %d)\n", exitCode);
            std::exit(1);
        }
        run.reset();
    }
    return slowest;
}

}  // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 100;
    const std::int32_t records = argc > 2 ? std::atoi(argv[2]) : 200000;
    TempFolder folder;
    const Logs logs = makeLogs(records);
    folder.write("DXINFO.DAT", logs.original);
    const CrashRun run(folder, logs);

    const auto full = purgeTime(run);
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Up to 10 % past the end of an uncut PURGE, so that kills also find it
    // done or dying.
    std::uniform_int_distribution<long> delay(0, full.count() * 11 / 10);
    int killed = 0;
    int seen[3] = {};
    for (int attempt = 0; killed < kills && attempt < kills * 5; ++attempt) {
        int exitCode = 0;
        const bool byKill = run.runOnce(std::chrono::microseconds(delay(random)), exitCode);
        if (!byKill && exitCode != 0) {
            std::fprintf(stderr, "log_purge_crash: the PURGE failed (exit %d)\n", exitCode);
            return 1;
        }
        Moment moment{};
        if (!run.check(moment)) {
            std::fprintf(stderr, "log_purge_crash: after attempt %d, seed %u\n", attempt, seed);
            return 1;
        }
        killed += byKill ? 1 : 0;
        ++seen[static_cast<int>(moment)];
        run.reset();
    }
    std::printf(
        "log_purge_crash: %d records, PURGE %.1f ms, %d kills; found before the backup %d, "
        "during the rewrite %d, done %d (seed %u)\n",
        records, static_cast<double>(full.count()) / 1000.0, killed, seen[0], seen[1], seen[2], seed);
    if (killed < kills) {
        std::fprintf(stderr, "log_purge_crash: only %d of %d children were killed\n", killed, kills);
        return 1;
    }
    return seen[static_cast<int>(Moment::duringRewrite)] > 0 ? 0 : 1;
}
