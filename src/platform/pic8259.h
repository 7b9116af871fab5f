// The PC's two 8259 interrupt controllers, master at 20h/21h and slave at
// A0h/A1h, cascaded on the master's line 2, as the BIOS leaves them: vector
// bases 08h and 70h, edge-triggered, fully nested, IRQ 7 lowest.
//
// Devices drive interrupt lines with `setLine`; a rising edge sets the
// request bit. At a delivery point (`deliver`) the highest-priority request
// that is unmasked, not blocked by a line in service and whose vector has a
// handler is taken: its in-service bit is set and its vector runs. The
// handler must end it with an end-of-interrupt command, as on the real PC.
//
// Commands understood on the command port: ICW1 (bit 4) and the following
// ICW2..ICW4 on the data port; OCW2 non-specific EOI (20h), specific EOI
// (60h + n), set priority (C0h + n: line n lowest); OCW3 read register
// select (0Ah IRR, 0Bh ISR). The data port reads and writes the mask (IMR).
#pragma once

#include "platform/pc_machine.h"

#include <array>
#include <cstdint>
#include <vector>

namespace molven::platform {

class Pic8259 final : public PortDevice {
public:
    Pic8259();

    bool claims(std::uint16_t port) const override;
    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;
    void service(PcMachine& machine) override { deliver(machine); }

    // Drives IRQ line `irq` (0..15) from `source`; the line is high while
    // any of its sources is high.
    void setLine(int irq, const void* source, bool high);
    // Runs every deliverable interrupt through its vector. Most delivery
    // points find nothing unmasked requested, and return at once.
    void deliver(PcMachine& machine) {
        if ((chips_[0].irr & ~chips_[0].imr) == 0 && (chips_[1].irr & ~chips_[1].imr) == 0) return;
        deliverRequests(machine);
    }

    // For tests: the registers of controller 0 (master) or 1 (slave).
    std::uint8_t mask(int controller) const { return chips_[controller].imr; }
    std::uint8_t inService(int controller) const { return chips_[controller].isr; }
    std::uint8_t requests(int controller) const { return chips_[controller].irr; }
    int lowestPriority(int controller) const { return chips_[controller].lowest; }

private:
    struct Chip {
        std::uint8_t irr = 0;  // request register
        std::uint8_t isr = 0;  // in-service register
        std::uint8_t imr = 0;  // mask register
        std::uint8_t vectorBase = 0;
        int lowest = 7;        // the line with the lowest priority
        bool readIsr = false;  // OCW3 selection for command-port reads
        int initStep = 0;      // next ICW expected on the data port (0: none)
        bool expectIcw4 = false;
    };

    void deliverRequests(PcMachine& machine);
    void writeCommand(Chip& chip, std::uint8_t value);
    void writeData(Chip& chip, std::uint8_t value);
    // The line of `chip` to serve next, or -1; `cascadeRequest` adds the
    // slave's output as a request on line 2 of the master.
    int nextLine(const Chip& chip, bool cascadeRequest) const;

    std::array<Chip, 2> chips_{};
    std::array<std::vector<const void*>, 16> highSources_{};
};

}  // namespace molven::platform
