// PURGE and TRIM killed at random moments: a child process opens a log of
// many records and purges or trims it, and is killed with SIGKILL after a
// random delay. After every kill:
//
//   - DXINFO.DAT is whole: the old log or the new one, byte for byte, and a
//     DXINFO.BAK beside it is the old log byte for byte;
//   - the next start's clean-up (removeCutShortRewrite) leaves either the
//     old log alone in DXINFO.DAT, or the new log in DXINFO.DAT and the old
//     one in DXINFO.BAK, and no DXINFO.TMP; it reports a rewrite cut short
//     exactly when it found the first of these.
//
// Usage: log_purge_crash [kills [records [purge|trim]]] (both commands
// without the third); exits 0 when every check held, at least `kills`
// children of each command died by the signal, and some kills of each
// found the rewrite under way.
#include "logs/log_rewrite.h"
#include "logs/log_test_files.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
using molven::logs::LogView;
using molven::testing::TempFolder;

enum class Command { purge, trim };
enum class Moment { before, underWay, done };

const char* commandName(Command command) { return command == Command::purge ? "PURGE" : "TRIM"; }

// The highlight TRIM runs on: row 1 of the page that holds the middle of
// the log, reached by moves as the operator would.
void moveToTrimmedRecord(LogView& view) {
    view.moveHome();
    while (view.topIndex() < view.recordCount() / 2) view.movePgDn();
}

// The child: the whole command of the browser's file side, then its verdict.
[[noreturn]] void runInChild(const std::string& folder, Command command) {
    molven::logs::LogFailure failure;
    auto view = LogView::openLogView(folder, "DXINFO", failure);
    if (!view) _exit(2);
    if (command == Command::trim) moveToTrimmedRecord(*view);
    if (view->preparePage()) _exit(2);
    molven::logs::LogRewrite rewrite(*view);
    if (rewrite.makeBackup()) _exit(3);
    const auto result = command == Command::purge ? rewrite.purgeRecords() : rewrite.trimRecords();
    _exit(result.outcome == molven::logs::RewriteOutcome::done ? 0 : 4);
}

struct Logs {
    std::string original;
    std::string rewritten;  // what the command makes of it
};

class CrashRun {
public:
    CrashRun(const TempFolder& folder, const Logs& logs, Command command)
        : folder_(folder), logs_(logs), command_(command) {}

    // Runs the command, killed after `delay` unless it ended before, or left
    // to its end without a delay; true when the signal ended it.
    bool runOnce(std::optional<std::chrono::microseconds> delay, int& exitCode) const {
        const pid_t child = fork();
        if (child == 0) runInChild(folder_.path(), command_);
        if (delay) {
            std::this_thread::sleep_for(*delay);
            kill(child, SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The files as the kill left them, then as the next start leaves them;
    // false, with the reason printed, when a check fails.
    bool check(Moment& moment) const {
        const std::optional<std::string> dat = contents("DXINFO.DAT");
        const std::optional<std::string> bak = contents("DXINFO.BAK");
        if (!dat) return fail("no DXINFO.DAT");
        const bool old = *dat == logs_.original;
        if (!old && *dat != logs_.rewritten) return fail("DXINFO.DAT is neither the old log nor the new one");
        if (bak && *bak != logs_.original) return fail("DXINFO.BAK is not the old log");
        if (!old && !bak) return fail("the new log in DXINFO.DAT without the old one in DXINFO.BAK");

        const bool cutShort = molven::logs::removeCutShortRewrite(folder_.path(), "DXINFO");
        if (present("DXINFO.TMP")) return fail("DXINFO.TMP left after the start");
        const std::optional<std::string> datAfter = contents("DXINFO.DAT");
        const bool backupAfter = present("DXINFO.BAK");
        if (datAfter != dat) return fail("the start changed DXINFO.DAT");
        if (old && backupAfter && logs_.rewritten != logs_.original) {
            return fail("the old log in DXINFO.DAT and again in DXINFO.BAK after the start");
        }
        if (cutShort && !old) return fail("a finished rewrite taken for one cut short");
        moment = cutShort ? Moment::underWay : (old ? Moment::before : Moment::done);
        return true;
    }

    // Back to the old log alone, for the next run.
    void reset() const {
        if (present("DXINFO.BAK")) fs::rename(folder_.file("DXINFO.BAK"), folder_.file("DXINFO.DAT"));
    }

private:
    bool present(const char* name) const { return fs::exists(fs::symlink_status(folder_.file(name))); }
    std::optional<std::string> contents(const char* name) const {
        if (!present(name)) return std::nullopt;
        std::ifstream in(folder_.file(name), std::ios::binary);
        std::string bytes(static_cast<std::size_t>(fs::file_size(folder_.file(name))), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return bytes;
    }
    bool fail(const char* why) const {
        std::fprintf(stderr, "log_purge_crash: %s: %s\n", commandName(command_), why);
        return false;
    }

    const TempFolder& folder_;
    const Logs& logs_;
    Command command_;
};

bool marked(std::int32_t i) { return i % 3 == 0 || (i / 1000) % 7 == 3; }

Logs makeLogs(const TempFolder& folder, std::int32_t records, Command command) {
    Logs logs{molven::testing::testLog(records, marked), {}};
    if (command == Command::purge) {
        for (std::int32_t i = 0; i < records; ++i) {
            if (!marked(i)) logs.rewritten += logs.original.substr(static_cast<std::size_t>(i) * 80, 80);
        }
        return logs;
    }
    folder.write("DXINFO.DAT", logs.original);
    molven::logs::LogFailure failure;
    auto view = LogView::openLogView(folder.path(), "DXINFO", failure);
    moveToTrimmedRecord(*view);
    view->preparePage();
    logs.rewritten = logs.original.substr(static_cast<std::size_t>(view->selectedIndex() + 1) * 80);
    return logs;
}

// The time of a command that nobody stops: the fastest of three, so that
// on a busy machine (a sanitizer build, tests in parallel) most kills
// still find it under way.
std::optional<std::chrono::microseconds> uncutTime(const CrashRun& run) {
    std::chrono::microseconds fastest = std::chrono::microseconds::max();
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        int exitCode = 0;
        run.runOnce(std::nullopt, exitCode);
        fastest = std::min(fastest, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
        Moment moment{};
        if (exitCode != 0 || !run.check(moment) || moment != Moment::done) {
            std::fprintf(stderr, "log_purge_crash: a command without a kill did not finish (exit %d)\n", exitCode);
            return std::nullopt;
        }
        run.reset();
    }
    return fastest;
}

// `kills` kills of `command` at random moments; true when every check held.
bool killRepeatedly(Command command, int kills, std::int32_t records, unsigned seed) {
    TempFolder folder;
    const Logs logs = makeLogs(folder, records, command);
    folder.write("DXINFO.DAT", logs.original);
    const CrashRun run(folder, logs, command);
    const auto full = uncutTime(run);
    if (!full) return false;
    std::mt19937 random(seed);
    // Up to 10 % past the end of an uncut command, so that kills also find
    // it done or dying.
    std::uniform_int_distribution<long> delay(0, full->count() * 11 / 10);
    int killed = 0;
    std::array<int, 3> seen{};
    for (int attempt = 0; killed < kills && attempt < kills * 10; ++attempt) {
        int exitCode = 0;
        const bool byKill = run.runOnce(std::chrono::microseconds(delay(random)), exitCode);
        if (!byKill && exitCode != 0) {
            std::fprintf(stderr, "log_purge_crash: %s failed (exit %d)\n", commandName(command), exitCode);
            return false;
        }
        Moment moment{};
        if (!run.check(moment)) {
            std::fprintf(stderr, "log_purge_crash: after attempt %d, seed %u\n", attempt, seed);
            return false;
        }
        killed += byKill ? 1 : 0;
        ++seen[static_cast<std::size_t>(moment)];
        run.reset();
    }
    std::printf(
        "log_purge_crash: %s of %d records, %.1f ms uncut, %d kills; found before the command %d, "
        "under way %d, done %d (seed %u)\n",
        commandName(command), records, static_cast<double>(full->count()) / 1000.0, killed, seen[0], seen[1], seen[2],
        seed);
    if (killed < kills) {
        std::fprintf(stderr, "log_purge_crash: only %d of %d children were killed\n", killed, kills);
        return false;
    }
    return seen[static_cast<std::size_t>(Moment::underWay)] > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 100;
    const std::int32_t records = argc > 2 ? std::atoi(argv[2]) : 200000;
    const std::string only = argc > 3 ? argv[3] : "";
    const unsigned seed = std::random_device{}();
    bool ok = true;
    for (const Command command : {Command::purge, Command::trim}) {
        if (only.empty() || only == (command == Command::purge ? "purge" : "trim")) {
            ok = killRepeatedly(command, kills, records, seed) && ok;
        }
    }
    return ok ? 0 : 1;
}
