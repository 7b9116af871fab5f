// Received bytes through the emulated UART, the receive handler and the
// ring buffer to readBytes, as the main loop takes them: a pass of the
// loop (its key and mouse polls) lets one FIFO's worth in, and the drain
// takes the ring in runs.
#include "platform/fake/fake_platform.h"
#include "platform/pic8259.h"
#include "platform/uart16550.h"
#include "serial/uart_driver.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

namespace {

using namespace molven;

// A node that always has the same burst waiting.
class BurstLink final : public platform::HostLink {
public:
    explicit BurstLink(const std::size_t& budget) : budget_(budget) {}
    std::size_t receive(std::uint8_t* out, std::size_t room) override {
        std::size_t n = std::min(room, budget_ - taken);
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>('A' + (taken + i) % 26);
        taken += n;
        return n;
    }
    bool send(std::uint8_t) override { return true; }
    std::size_t taken = 0;

private:
    const std::size_t& budget_;
};

void receiveBurst(benchmark::State& state, char handshake) {
    std::size_t budget = 0;
    BurstLink* link = nullptr;
    platform::FakePlatform machine;
    auto pic = std::make_shared<platform::Pic8259>();
    machine.machine().attach(pic);
    machine.machine().attach(std::make_shared<platform::Uart16550>(0x3F8, 4, pic, [&] {
        auto made = std::make_unique<BurstLink>(budget);
        link = made.get();
        return made;
    }));
    config::Settings settings;
    config::MessageTable messages;
    serial::SerialPort port(machine, settings, messages);
    port.openPort(1, 38400, 8, 'k', 1, handshake);
    const std::size_t burst = 3000;
    std::uint64_t sum = 0;
    std::array<std::uint8_t, serial::ringBufferSize> run{};
    for (auto _ : state) {
        budget += burst;
        while (link->taken < budget) {
            machine.machine().deliverInterrupts(platform::Poll::key);
            machine.machine().deliverInterrupts(platform::Poll::mouse);
            while (port.bytesAvailable() > 0) sum += run[port.readBytes(run) - 1];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * burst));
}

void BM_ReceivePlain(benchmark::State& state) { receiveBurst(state, 'K'); }
void BM_ReceiveRtsCts(benchmark::State& state) { receiveBurst(state, 'H'); }
BENCHMARK(BM_ReceivePlain);
BENCHMARK(BM_ReceiveRtsCts);

}  // namespace
