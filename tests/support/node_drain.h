// The node's bytes through the one drain the main loop uses: into the
// scripted link of COM1 (uart_rig.h), through the emulated UART, the
// receive handler and the ring buffer, and taken up by passes of the main
// loop, terminal mode's echo and the carrier's loss included.
#pragma once

#include "core/molven.h"
#include "support/uart_rig.h"

#include <string_view>

namespace molven::testing {

// Passes of the main loop until the link and the ring buffer hold nothing
// the node sent, and one more, so that what the last of it brought is
// shown; at most `passLimit` passes.
inline void drainNode(core::Molven& program, const LinkState& node, int passLimit = 1000000) {
    for (int pass = 0; pass < passLimit && (!node.incoming.empty() || program.serialPort().bytesAvailable() > 0);
         ++pass) {
        program.runPass();
    }
    program.runPass();
}

// `bytes` from the node, taken up by the program as the main loop does.
inline void receiveFromNode(core::Molven& program, LinkState& node, std::string_view bytes) {
    node.feed(bytes);
    drainNode(program, node);
}

}  // namespace molven::testing
