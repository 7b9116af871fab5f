// What the frame parsers make of a node frame besides its display line,
// kept for the record path: the log record of a spot or WWV frame and the
// frequency field of a spot frame, from which its band is read.
#pragma once

#include "base/log_record.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace molven::decode {

// A field of a frame kept after the frame's text is gone: at most 80
// characters (what a frame parser keeps of a field), copied in one piece.
class FrameField {
public:
    static constexpr std::size_t capacity = 80;

    void assign(std::string_view text) {
        size_ = std::min(text.size(), capacity);
        // An empty field may have no data pointer, which memcpy must not get.
        if (size_ > 0) std::memcpy(chars_.data(), text.data(), size_);
    }
    std::string_view view() const { return {chars_.data(), size_}; }

private:
    std::array<char, capacity> chars_{};
    std::size_t size_ = 0;
};

// Each part holds what the last frame of its kinds left there.
struct FrameRecord {
    // Spot and WWV frames: the log record the parser made.
    base::LogRecord logRecord;
    // Spot frames: the frequency field as the frame gave it.
    FrameField frequency;
};

}  // namespace molven::decode
