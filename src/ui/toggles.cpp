#include "ui/toggles.h"

namespace molven::ui {

void Toggles::toggleSound() {
    settings_.soundOn = !settings_.soundOn;
    settings_.soundGlyph = settings_.soundOn ? soundOnGlyph : soundOffGlyph;
    statusLine_.drawStatusLine(StatusMode::normal);
}

}  // namespace molven::ui
