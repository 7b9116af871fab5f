#include "decode/announcement_parser.h"

#include "base/fixed_text.h"
#include "decode/frame_fields.h"

namespace molven::decode {

using base::cutTo;
using base::FixedText;

void parseAnnouncementFrame(std::string& currentRecord) {
    constexpr std::size_t caretsUsed = 5;
    const auto field = frameFields<caretsUsed>(currentRecord);
    if (field[3] != " ") {
        currentRecord.clear();
        return;
    }
    FixedText display;
    display.append("To ALL de ").append(field[0]).append(" : ").append(field[2]);
    currentRecord.assign(display.view());
}

}  // namespace molven::decode
