// The whole program: owns the platform reference and every module's state,
// and wires the modules together. A test builds a complete program on the
// fake platform with one constructor call.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "core/fatal.h"
#include "platform/platform.h"
#include "serial/uart_driver.h"

#include <string>

namespace molven::core {

class Molven {
public:
    explicit Molven(platform::Platform& platform);

    // Start-up, then the main loop; returns the process exit status.
    int run();

    // The start-up steps; empty when the program may enter its main loop.
    StartResult startUp();

    platform::Platform& platform() { return platform_; }
    const config::Settings& settings() const { return settings_; }
    const config::MessageTable& messages() const { return messages_; }
    serial::SerialPort& serialPort() { return serial_; }

private:
    // Prints the fatal line, with the terminal put back first if it was taken.
    int stopWithFatal(const FatalLine& fatal);

    platform::Platform& platform_;
    std::string startFolder_;
    config::MessageTable messages_;
    config::Settings settings_;
    serial::SerialPort serial_;
    bool screenTaken_ = false;
};

}  // namespace molven::core
