#include "ui/spot_window.h"

namespace molven::ui {

namespace {

struct ColourPair {
    int foreground;
    int background;
};
constexpr ColourPair userLinePair{3, 4};
constexpr ColourPair nodeFramePair{5, 6};

}  // namespace

SpotList::SpotList(const config::Settings& settings) : settings_(settings) {
    for (; allocated_ < initialLines; ++allocated_) {
        lines_[static_cast<std::size_t>(allocated_)] = std::make_unique<Line>();
    }
    fillInitialLines(0);
}

void SpotList::fillInitialLines(std::uint8_t attribute) {
    for (int i = 0; i < initialLines; ++i) {
        Line& l = *lines_[slot(i + 1)];
        for (std::size_t k = 0; k < l.size(); k += 2) {
            l[k] = ' ';
            l[k + 1] = attribute;
        }
    }
}

std::uint8_t SpotList::pairAttribute(int foreground, int background) const {
    const auto fg = settings_.colours[static_cast<std::size_t>(foreground)];
    const auto bg = settings_.colours[static_cast<std::size_t>(background)];
    return static_cast<std::uint8_t>(bg * 16 + fg);
}

void SpotList::appendSpotLine(std::string_view currentRecord, decode::RecordKind kind) {
    ++spotLineCount_;
    if (spotLineCount_ > maxSpotLines) {
        // Full: the oldest line goes, its storage becomes the new last line.
        spotLineCount_ = maxSpotLines;
        first_ = (first_ + 1) % maxSpotLines;
    } else if (spotLineCount_ > allocated_) {
        lines_[static_cast<std::size_t>(allocated_++)] = std::make_unique<Line>();
    }
    const ColourPair pair = decode::isNodeFrame(kind) ? nodeFramePair : userLinePair;
    const std::uint8_t attribute = pairAttribute(pair.foreground, pair.background);
    Line& l = *lines_[slot(spotLineCount_)];
    for (std::size_t k = 0; k < static_cast<std::size_t>(cellsPerLine); ++k) {
        l[2 * k] = k < currentRecord.size() ? static_cast<std::uint8_t>(currentRecord[k]) : ' ';
        l[2 * k + 1] = attribute;
    }
}

}  // namespace molven::ui
