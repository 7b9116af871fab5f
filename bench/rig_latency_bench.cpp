// A spot's way from the node to the screen while the rig does not answer:
// the whole program on a pty (COM1, an emulated 16550 on a real pty, the
// main loop's waits waiting on it), once with a rig reached through
// Hamlib's rigctld protocol at a TCP listener on 127.0.0.1 that accepts
// and never answers, once without a rig, in the same run. Every spot is
// also tuned (Alt-T), so the rig's worker keeps trying the silent rig and
// holds Hamlib's time-outs throughout (`rigOpens` counts its tries). The latency is the wall time from
// the node's write of the spot's line to the spot's call in the program's
// video memory; the counters give both means and their difference.
#include "platform/key_codes.h"
#include "rig/hamlib_rig.h"
#include "support/live_program.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace molven;
using Clock = std::chrono::steady_clock;

// Takes every connection and never says a word.
class SilentRig {
public:
    SilentRig() {
        listener_ = testing::loopbackListener(port_);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{listener_, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                const int fd = accept(listener_, nullptr, nullptr);
                if (fd < 0) continue;
                held_.push_back(fd);
                ++connections_;
            }
        });
    }
    ~SilentRig() {
        stop_ = true;
        thread_.join();
        for (int fd : held_) close(fd);
        close(listener_);
    }
    SilentRig(const SilentRig&) = delete;
    SilentRig& operator=(const SilentRig&) = delete;
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Connections the rig's worker made (each open it tried).
    int connections() const { return connections_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::vector<int> held_;
    std::thread thread_;
};

// The program on its own raw pty; the bench writes the node's side.
struct ProgramOnPty {
    ProgramOnPty() {
        termios raw{};
        cfmakeraw(&raw);
        openpty(&node, &slave, nullptr, &raw, nullptr);
        const std::string path = ttyname(slave);
        live = std::make_unique<testing::LiveProgram>(
            [path]() -> std::unique_ptr<platform::HostLink> { return platform::SerialDeviceLink::open(path); }, 'K');
    }
    ~ProgramOnPty() {
        live.reset();
        close(node);
        close(slave);
    }
    ProgramOnPty(const ProgramOnPty&) = delete;
    ProgramOnPty& operator=(const ProgramOnPty&) = delete;

    // The seconds from the write of spot `n` to its call on the screen.
    double spotLatency(int n) {
        const std::string call = "K" + std::to_string(n) + "XYZ";
        std::string line = "DX de K2INJ:     14025.0  " + call;
        line.resize(39, ' ');
        line += "CW";
        line.resize(70, ' ');
        line += "2323Z\a\a\r\n";
        // Spots 10 ms apart: the run outlasts Hamlib's time-out on the
        // silent rig, so that the worker gives up and opens again meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto written = Clock::now();
        if (!testing::writeAll(node, line, false)) return -1;
        const bool shown = live->runUntil([&] { return screenHolds(call); }, 5.0);
        const double seconds = std::chrono::duration<double>(Clock::now() - written).count();
        live->fake.pushKey(platform::extendedKey(platform::scan::altT));
        return shown ? seconds : -1;
    }
    bool screenHolds(const std::string& call) const {
        const auto cells = live->program->screen().screenCells();
        std::string text;
        for (std::size_t i = 0; i < cells.size(); i += 2) text += static_cast<char>(cells[i]);
        return text.find(call) != std::string::npos;
    }

    int node = -1;
    int slave = -1;
    std::unique_ptr<testing::LiveProgram> live;
};

void BM_SpotLatencySilentRigAgainstNoRig(benchmark::State& state) {
    SilentRig silent;
    ProgramOnPty withoutRig;
    ProgramOnPty withRig;
    rig::HamlibRig hamlib({2, silent.address(), 0}, [] {});
    withRig.live->program->attachRig(hamlib, rig::ModeSetting::follow);
    if (!withoutRig.live->start() || !withRig.live->start()) {
        state.SkipWithError("the program did not start");
        return;
    }
    double without = 0;
    double with = 0;
    int n = 0;
    for (auto _ : state) {
        ++n;
        const double a = withoutRig.spotLatency(n);
        const double b = withRig.spotLatency(n);
        if (a < 0 || b < 0) {
            state.SkipWithError("a spot did not reach the screen");
            return;
        }
        without += a;
        with += b;
        state.SetIterationTime(a + b);
    }
    state.counters["noRig_us"] = 1e6 * without / n;
    state.counters["silentRig_us"] = 1e6 * with / n;
    state.counters["difference_us"] = 1e6 * (with - without) / n;
    state.counters["rigOpens"] = silent.connections();
}
BENCHMARK(BM_SpotLatencySilentRigAgainstNoRig)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
