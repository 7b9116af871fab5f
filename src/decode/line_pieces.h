// A display line or log line of a node frame, assembled from pieces: the
// frame parsers put its fields and runs of blanks one after the other.
#pragma once

#include "base/byte_block.h"
#include "base/fixed_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace molven::decode {

// Like a FixedText, but each piece moves in one copy and nothing is
// cleared first; `view` cuts the line to FixedText's capacity as a
// FixedText would have. The longest lines the frame parsers make (fields
// cut to at most 80, fillers of at most 38) stay well within `room`; what
// would pass it is cut there.
//
// Most pieces are short (a call, a time, a run of a few blanks): up to 16
// bytes move in two copies of a fixed size that overlap as needed
// (base::copyBytes), reading nothing outside the piece, and blanks are
// written 16 at a time into the room after the line, where the next piece
// goes over them.
class Pieces {
public:
    static constexpr std::size_t room = 512;

    Pieces& put(std::string_view text) {
        const std::size_t n = std::min(text.size(), room - size_);
        base::copyBytes(chars_.data() + size_, text.data(), n);
        size_ += n;
        return *this;
    }
    Pieces& put(char c) {
        if (size_ < room) chars_[size_++] = c;
        return *this;
    }
    // A count of zero or less adds nothing.
    Pieces& blanks(long count) {
        if (count <= 0) return *this;
        const std::size_t n = std::min(static_cast<std::size_t>(count), room - size_);
        if (n <= blankRun.size() && room - size_ >= blankRun.size()) {
            std::memcpy(chars_.data() + size_, blankRun.data(), blankRun.size());
        } else {
            std::memset(chars_.data() + size_, ' ', n);
        }
        size_ += n;
        return *this;
    }
    // Cut to FixedText's capacity, as every text of the system is.
    std::string_view view() const { return base::cutTo({chars_.data(), size_}, base::FixedText::capacity); }

private:
    static constexpr std::array<char, 16> blankRun = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

    std::array<char, room> chars_;
    std::size_t size_ = 0;
};

}  // namespace molven::decode
