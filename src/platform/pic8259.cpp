#include "platform/pic8259.h"

#include <algorithm>
#include <bit>

namespace molven::platform {

namespace {
constexpr std::uint16_t masterCommand = 0x20;
constexpr std::uint16_t masterData = 0x21;
constexpr std::uint16_t slaveCommand = 0xA0;
constexpr std::uint16_t slaveData = 0xA1;
constexpr int cascadeLine = 2;
}  // namespace

Pic8259::Pic8259() {
    // What a PC BIOS leaves: timer, keyboard and cascade unmasked on the
    // master, the slave's lines masked except the real-time clock's.
    chips_[0].vectorBase = 0x08;
    chips_[0].imr = 0xB8;
    chips_[1].vectorBase = 0x70;
    chips_[1].imr = 0xFE;
}

bool Pic8259::claims(std::uint16_t port) const {
    return port == masterCommand || port == masterData || port == slaveCommand || port == slaveData;
}

std::uint8_t Pic8259::read(std::uint16_t port) {
    const Chip& chip = chips_[port >= slaveCommand ? 1 : 0];
    if (port == masterData || port == slaveData) return chip.imr;
    return chip.readIsr ? chip.isr : chip.irr;
}

void Pic8259::write(std::uint16_t port, std::uint8_t value) {
    Chip& chip = chips_[port >= slaveCommand ? 1 : 0];
    if (port == masterData || port == slaveData) {
        writeData(chip, value);
    } else {
        writeCommand(chip, value);
    }
}

void Pic8259::writeCommand(Chip& chip, std::uint8_t value) {
    if (value & 0x10) {  // ICW1: start of initialisation
        chip.irr = 0;
        chip.isr = 0;
        chip.imr = 0;
        chip.lowest = 7;
        chip.readIsr = false;
        chip.expectIcw4 = (value & 0x01) != 0;
        chip.initStep = 2;
        return;
    }
    if (value & 0x08) {  // OCW3
        if (value & 0x02) chip.readIsr = (value & 0x01) != 0;
        return;
    }
    // OCW2: bits 7..5 are rotate, specific, EOI; bits 2..0 the line.
    int line = value & 0x07;
    switch (value & 0xE0) {
    case 0x20: {  // non-specific EOI: the highest-priority line in service
        for (int i = 1; i <= 8; ++i) {
            int candidate = (chip.lowest + i) % 8;
            if (chip.isr & (1u << candidate)) {
                chip.isr = static_cast<std::uint8_t>(chip.isr & ~(1u << candidate));
                break;
            }
        }
        break;
    }
    case 0x60:  // specific EOI
        chip.isr = static_cast<std::uint8_t>(chip.isr & ~(1u << line));
        break;
    case 0xC0:  // set priority: `line` becomes the lowest
        chip.lowest = line;
        break;
    case 0xE0:  // rotate on specific EOI
        chip.isr = static_cast<std::uint8_t>(chip.isr & ~(1u << line));
        chip.lowest = line;
        break;
    default: break;
    }
}

void Pic8259::writeData(Chip& chip, std::uint8_t value) {
    switch (chip.initStep) {
    case 2:
        chip.vectorBase = value & 0xF8;
        chip.initStep = 3;
        break;
    case 3: chip.initStep = chip.expectIcw4 ? 4 : 0; break;
    case 4: chip.initStep = 0; break;
    default: chip.imr = value; break;
    }
}

void Pic8259::setLine(int irq, const void* source, bool high) {
    auto& sources = highSources_[static_cast<std::size_t>(irq)];
    const auto it = std::find(sources.begin(), sources.end(), source);
    // The source drives the line as it did: nothing changes.
    if ((it != sources.end()) == high) return;
    const bool wasHigh = !sources.empty();
    if (high) {
        sources.push_back(source);
    } else {
        sources.erase(it);
    }
    const bool isHigh = !sources.empty();
    if (wasHigh == isHigh) return;
    Chip& chip = chips_[irq >= 8 ? 1 : 0];
    auto bit = static_cast<std::uint8_t>(1u << (irq & 7));
    // Edge-triggered: a rising edge requests; a line that falls before it
    // is served withdraws its request.
    chip.irr = static_cast<std::uint8_t>(isHigh ? (chip.irr | bit) : (chip.irr & ~bit));
}

int Pic8259::nextLine(const Chip& chip, bool cascadeRequest) const {
    unsigned requests = chip.irr;
    if (cascadeRequest) requests |= 1u << cascadeLine;
    requests &= ~unsigned{chip.imr} & 0xFFu;
    if (requests == 0) return -1;
    // Fully nested: from the highest priority down, a line in service
    // blocks itself and every line below it. Rotated so that bit 0 is the
    // line of the highest priority, the first request must come before
    // the first line in service.
    const int first = (chip.lowest + 1) % 8;
    const auto rotated = [first](unsigned bits) { return ((bits >> first) | (bits << (8 - first))) & 0xFFu; };
    const int request = std::countr_zero(rotated(requests));
    const unsigned inService = rotated(chip.isr);
    if (inService != 0 && std::countr_zero(inService) <= request) return -1;
    return (request + first) % 8;
}

void Pic8259::deliverRequests(PcMachine& machine) {
    Chip& master = chips_[0];
    Chip& slave = chips_[1];
    for (int round = 0; round < 16 && machine.interruptsEnabled(); ++round) {
        int slaveLine = nextLine(slave, false);
        int line = nextLine(master, slaveLine >= 0);
        if (line < 0) return;
        Chip* chip = &master;
        if (line == cascadeLine && !(master.irr & (1u << cascadeLine))) {
            chip = &slave;
            line = slaveLine;
        }
        auto vector = static_cast<std::uint8_t>(chip->vectorBase + line);
        // A vector without a handler is not taken; its request waits.
        if (!machine.hasInterruptHandler(vector)) return;
        auto bit = static_cast<std::uint8_t>(1u << line);
        chip->irr = static_cast<std::uint8_t>(chip->irr & ~bit);
        chip->isr = static_cast<std::uint8_t>(chip->isr | bit);
        if (chip == &slave) master.isr = static_cast<std::uint8_t>(master.isr | (1u << cascadeLine));
        machine.raiseInterrupt(vector);
    }
}

}  // namespace molven::platform
