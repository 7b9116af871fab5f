// "PC12^" frames: an announcement passed between nodes. It is shown, in the
// form of a "To ALL de " line, only when its field 5 is exactly one blank.
//
// Fields (by caret): 2 announcing call, 4 text, 5 the show flag.
#pragma once

#include <string>

namespace molven::decode {

// `currentRecord` holds the whole frame after stripControls; afterwards it
// holds the display line, or is empty when the frame is not to be shown.
void parseAnnouncementFrame(std::string& currentRecord);

}  // namespace molven::decode
