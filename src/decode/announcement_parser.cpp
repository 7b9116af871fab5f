/*
 * Turns an announcement frame into its display line in place, or empties it so that completeRecord
 * dispatches nothing.
 */
#include "decode/announcement_parser.h"

#include "base/fixed_text.h"
#include "decode/frame_fields.h"
#include "decode/line_pieces.h"

namespace molven::decode {

void parseAnnouncementFrame(std::string& currentRecord) {
    // Field 5 needs its closing caret: without it the field reads as empty, not blank, and the
    // frame is dropped.
    constexpr std::size_t caretsUsed = 5;
    const auto field = frameFields<caretsUsed>(currentRecord);
    if (field[3] != " ") {
        currentRecord.clear();
        return;
    }
    // The fields are views into currentRecord, so the line is built apart before the record is
    // overwritten.
    Pieces display;
    display.put("To ALL de ").put(field[0]).put(" : ").put(field[2]);
    currentRecord.assign(display.view());
}

}  // namespace molven::decode
