// A COM port for tests: the emulated UART and interrupt controllers on the
// fake platform's bus, behind a recorder of every port access, wired to a
// scripted link that the test feeds and inspects.
#pragma once

#include "base/control_chars.h"
#include "platform/fake/fake_platform.h"
#include "platform/host_link.h"
#include "platform/pic8259.h"
#include "platform/uart16550.h"
#include "platform/uart_registers.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace molven::testing {

// What the scripted link has seen; shared so that it outlives the UART.
struct LinkState {
    std::deque<std::uint8_t> incoming;  // bytes the node has sent, not yet taken
    std::vector<std::uint8_t> sent;     // bytes the program sent
    bool acceptSends = true;
    bool dtr = false;
    bool rts = false;
    int modemLineChanges = 0;
    platform::ModemStatus modem{};
    std::uint16_t divisor = 0;
    std::uint8_t lineControl = 0xFF;
    int lineFormatsApplied = 0;
    // The far end: there, and how often it was lost.
    bool carrier = true;
    std::uint32_t losses = 0;
    // A node held back by RTS off (as TCP and a pty are): nothing is taken
    // then; one that obeys XOFF until XON (a node on a wire in mode S).
    bool heldByRts = false;
    // How the far end takes typed text (a serial line unless set).
    platform::LinkTraits traits{};
    bool obeysXoff = false;
    bool xoffReceived = false;

    void feed(std::string_view bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
    void feed(std::size_t count, std::uint8_t value) { incoming.insert(incoming.end(), count, value); }
};

class ScriptedLink final : public platform::HostLink {
public:
    explicit ScriptedLink(std::shared_ptr<LinkState> state) : state_(std::move(state)) {}
    std::size_t receive(std::uint8_t* out, std::size_t room) override {
        if ((state_->heldByRts && !state_->rts) || (state_->obeysXoff && state_->xoffReceived)) return 0;
        std::size_t n = 0;
        while (n < room && !state_->incoming.empty()) {
            out[n++] = state_->incoming.front();
            state_->incoming.pop_front();
        }
        return n;
    }
    bool send(std::uint8_t byte) override {
        if (!state_->acceptSends) return false;
        state_->sent.push_back(byte);
        if (byte == base::ascii::DC3 || byte == base::ascii::DC1) state_->xoffReceived = byte == base::ascii::DC3;
        return true;
    }
    void applyLineFormat(std::uint16_t divisor, std::uint8_t lineControl) override {
        state_->divisor = divisor;
        state_->lineControl = lineControl;
        ++state_->lineFormatsApplied;
    }
    void setModemLines(bool dtr, bool rts) override {
        state_->dtr = dtr;
        state_->rts = rts;
        ++state_->modemLineChanges;
    }
    platform::ModemStatus modemStatus() override { return state_->modem; }
    bool carrier() const override { return state_->carrier; }
    std::uint32_t losses() const override { return state_->losses; }
    platform::LinkTraits traits() const override { return state_->traits; }

private:
    std::shared_ptr<LinkState> state_;
};

// Every port access as text: "in 3FD=60", "out 3FB=80".
class PortRecorder final : public platform::PortDevice {
public:
    void add(std::shared_ptr<platform::PortDevice> device) { inner_.push_back(std::move(device)); }
    bool claims(std::uint16_t port) const override { return find(port) != nullptr; }
    std::uint8_t read(std::uint16_t port) override {
        platform::PortDevice* device = find(port);
        std::uint8_t value = device ? device->read(port) : 0xFF;
        if (recording) log.push_back(entry("in", port, value));
        return value;
    }
    void write(std::uint16_t port, std::uint8_t value) override {
        if (recording) log.push_back(entry("out", port, value));
        if (platform::PortDevice* device = find(port)) device->write(port, value);
    }
    void service(platform::PcMachine& machine) override {
        for (auto& device : inner_) device->service(machine);
    }
    platform::LinkTraits linkTraits(std::uint16_t port) const override {
        const platform::PortDevice* device = find(port);
        return device ? device->linkTraits(port) : platform::LinkTraits{};
    }

    bool recording = true;
    std::vector<std::string> log;

private:
    platform::PortDevice* find(std::uint16_t port) const {
        for (const auto& device : inner_) {
            if (device->claims(port)) return device.get();
        }
        return nullptr;
    }
    static std::string entry(const char* direction, std::uint16_t port, std::uint8_t value) {
        char text[24];
        std::snprintf(text, sizeof text, "%s %X=%02X", direction, port, value);
        return text;
    }
    std::vector<std::shared_ptr<platform::PortDevice>> inner_;
};

// The fake machine with the controllers and one scripted UART per bound COM port.
struct UartRig {
    explicit UartRig(std::initializer_list<int> ports = {1}, std::string directory = ".")
        : platform(std::move(directory)) {
        recorder = std::make_shared<PortRecorder>();
        pic = std::make_shared<platform::Pic8259>();
        recorder->add(pic);
        for (int port : ports) {
            auto state = std::make_shared<LinkState>();
            links[port] = state;
            recorder->add(
                std::make_shared<platform::Uart16550>(platform::uart::portTable[static_cast<std::size_t>(port)].base,
                                                      platform::uart::portTable[static_cast<std::size_t>(port)].irq,
                                                      pic, [state] { return std::make_unique<ScriptedLink>(state); }));
        }
        platform.machine().attach(recorder);
    }
    // The delivery points of one pass of the main loop: its key and mouse polls.
    void deliver() {
        platform.machine().deliverInterrupts(platform::Poll::key);
        platform.machine().deliverInterrupts(platform::Poll::mouse);
    }

    platform::FakePlatform platform;
    std::shared_ptr<PortRecorder> recorder;
    std::shared_ptr<platform::Pic8259> pic;
    std::shared_ptr<LinkState> links[5];
};

}  // namespace molven::testing
