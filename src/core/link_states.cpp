// The links' changes of state as the operator sees them: lines in the
// spot window, in the status line's colours, that are no records.
#include "core/molven.h"

namespace molven::core {

namespace {
// What makes two changes the same state for the operator: all but the
// pause before the next try (the fields one to a line).
std::string stateOf(const platform::LinkEvent& event) {
    return std::to_string(event.port) + "\n" + std::to_string(static_cast<int>(event.state)) + "\n" + event.name +
           "\n" + event.reason;
}
}  // namespace

// Each change as one line in the status line's colours: kept in the
// scroll-back, but no record (never logged, printed or in the history).
// A state that repeats (a node down for an hour, tried again and again)
// updates its line while that is the newest, so that the outage does not
// push the spots out of the scroll-back. In terminal mode the line shows
// in the terminal too.
bool Molven::showLinkStates() {
    bool shown = false;
    while (auto event = platform_.takeLinkEvent()) {
        const std::string line = ui::linkStateLine(messages_, *event);
        const std::string state = stateOf(*event);
        spotList_.appendStateLine(state, line, config::ColourRole::titleStatus);
        if (terminal_.isOn()) terminal_.showOwnLine(terminalParts_, line, state);
        shown = true;
    }
    if (shown && !terminal_.isOn()) spotWindow_.redrawSpotWindow();
    return shown;
}

}  // namespace molven::core
