// The links' changes of state as the operator sees them: lines in the
// spot window, in the status line's colours, that are no records.
#include "core/molven.h"

namespace molven::core {

// Each change as one line in the status line's colours: kept in the
// scroll-back, but no record (never logged, printed or in the history).
bool Molven::showLinkStates() {
    bool shown = false;
    while (auto event = platform_.takeLinkEvent()) {
        spotList_.appendSpotLine(ui::linkStateLine(*event), config::ColourRole::titleStatus);
        shown = true;
    }
    if (shown && !terminal_.isOn()) spotWindow_.redrawSpotWindow();
    return shown;
}

}  // namespace molven::core
