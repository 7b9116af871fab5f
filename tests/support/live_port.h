// The driver on the fake platform with COM1 wired to a real host link (a
// pty, a TCP node), and helpers that wait in real time, bounded.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "platform/fake/fake_platform.h"
#include "platform/pic8259.h"
#include "platform/uart16550.h"
#include "serial/uart_driver.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace molven::testing {

struct LivePort {
    explicit LivePort(platform::Uart16550::LinkFactory factory) {
        pic = std::make_shared<platform::Pic8259>();
        uart = std::make_shared<platform::Uart16550>(0x3F8, 4, pic, std::move(factory));
        platform.machine().attach(pic);
        platform.machine().attach(uart);
    }
    // One pass of the main loop as the platform sees it: a key poll, a mouse
    // poll (the reads of the ring that follow are a drain point).
    void deliver() {
        platform.machine().deliverInterrupts(platform::Poll::key);
        platform.machine().deliverInterrupts(platform::Poll::mouse);
    }

    // Delivers until `done` holds or `seconds` have passed; true if it held.
    bool pollUntil(const std::function<bool()>& done, double seconds = 5.0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            deliver();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        deliver();
        return done();
    }
    // Reads the ring empty, then looks for a lost carrier, as the main loop does.
    std::string readAll() {
        std::string bytes;
        while (serial.bytesAvailable() > 0) bytes.push_back(static_cast<char>(serial.readByte()));
        if (serial.takeCarrierLoss()) ++carrierLosses;
        return bytes;
    }
    // Reads like the main loop until `text` holds `wanted` bytes or time is up.
    std::string receive(std::size_t wanted, double seconds = 5.0) {
        std::string text;
        pollUntil(
            [&] {
                text += readAll();
                return text.size() >= wanted;
            },
            seconds);
        return text;
    }

    platform::FakePlatform platform;
    std::shared_ptr<platform::Pic8259> pic;
    std::shared_ptr<platform::Uart16550> uart;
    config::Settings settings;
    config::MessageTable messages;
    serial::SerialPort serial{platform, settings, messages};
    int carrierLosses = 0;
};

}  // namespace molven::testing
