// The whole program: owns the platform reference and every module's state,
// and wires the modules together. A test builds a complete program on the
// fake platform with one constructor call.
#pragma once

#include "config/configuration.h"
#include "config/message_table.h"
#include "core/fatal.h"
#include "decode/line_assembler.h"
#include "logs/logging.h"
#include "platform/platform.h"
#include "serial/uart_driver.h"
#include "ui/spot_window.h"
#include "ui/status_line.h"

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

    // One byte from the node, as the main loop hands it on.
    void feedByte(std::uint8_t b) { lineAssembler_.feedByte(b); }
    decode::LineAssembler& lineAssembler() { return lineAssembler_; }
    logs::Logging& logging() { return logging_; }
    const ui::SpotList& spotList() const { return spotList_; }
    bool& terminalMode() { return terminalMode_; }
    bool& printerOn() { return printerOn_; }

private:
    // Prints the fatal line, with the terminal put back first if it was taken.
    int stopWithFatal(const FatalLine& fatal);

    platform::Platform& platform_;
    std::string startFolder_;
    config::MessageTable messages_;
    config::Settings settings_;
    serial::SerialPort serial_;
    bool screenTaken_ = false;
    // Owned by terminal mode and the printer switch; both start off.
    bool terminalMode_ = false;
    bool printerOn_ = false;
    ui::ClockFields clockFields_;
    ui::SpotList spotList_{settings_};
    logs::Logging logging_{platform_, settings_, messages_, clockFields_, printerOn_};
    decode::LineAssembler lineAssembler_{settings_, spotList_, logging_, terminalMode_};
};

}  // namespace molven::core
