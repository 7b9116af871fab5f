#include "decode/line_cleanup.h"

#include "base/byte_block.h"
#include "base/control_chars.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace molven::decode {

namespace {

namespace ascii = base::ascii;

constexpr std::string_view colourReset = "\x1b[0m";
constexpr std::string_view graphicsReset = "\x1bG0";

void eraseFirst(std::string& record, std::string_view what) {
    if (auto at = record.find(what); at != std::string::npos) record.erase(at, what.size());
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr auto isControl = [](char c) { return c == ascii::BEL || c == ascii::LF || c == ascii::CR; };

// The node's time stamp in an announcement: "<" four digits "Z>".
constexpr std::string_view timeStamp = "<hhmmZ>";

bool isTimeStamp(std::string_view text) {
    return text.size() >= timeStamp.size() && text[0] == '<' &&
           std::all_of(text.begin() + 1, text.begin() + 5, isDigit) && text.substr(5, 2) == "Z>";
}

constexpr std::string_view spotMarker = "DX de ";

// Whether `text` begins with the head of a spot line: "DX de ", a spotter
// (no blank, no ":"), ":", any blanks and the frequency's first digit.
bool beginsSpotLine(std::string_view text) {
    if (!text.starts_with(spotMarker)) return false;
    std::size_t at = spotMarker.size();
    const std::size_t spotter = at;
    while (at < text.size() && text[at] != ' ' && text[at] != ':') ++at;
    if (at == spotter || at == text.size() || text[at] != ':') return false;
    ++at;
    while (at < text.size() && text[at] == ' ') ++at;
    return at < text.size() && isDigit(text[at]);
}

// The place of the record's first BEL, LF or CR (its size when it holds
// none), a block at a time: most records hold none, or one at the end.
std::size_t firstControl(std::string_view record) {
    constexpr base::ByteBlock bel = base::blockOf(ascii::BEL);
    constexpr base::ByteBlock lf = base::blockOf(ascii::LF);
    constexpr base::ByteBlock cr = base::blockOf(ascii::CR);
    return base::firstPassing(
        reinterpret_cast<const std::uint8_t*>(record.data()), record.size(), 0,
        [&](const std::uint8_t* at) {
            const base::ByteBlock bytes = base::blockAt(at);
            return base::passedBytes((bytes == bel) | (bytes == lf) | (bytes == cr));
        },
        [](std::uint8_t b) { return isControl(static_cast<char>(b)); });
}

}  // namespace

void stripControls(std::string& currentRecord) {
    const std::size_t first = firstControl(currentRecord);
    if (first == currentRecord.size()) return;
    const auto from = currentRecord.begin() + static_cast<std::ptrdiff_t>(first);
    currentRecord.erase(std::remove_if(from, currentRecord.end(), isControl), currentRecord.end());
}

void stripEscapes(std::string& currentRecord) {
    // One look for an ESC at all spares most records the two searches.
    if (currentRecord.find(static_cast<char>(ascii::ESC)) == std::string::npos) return;
    eraseFirst(currentRecord, colourReset);
    eraseFirst(currentRecord, graphicsReset);
}

void stripAnnouncementTime(std::string& currentRecord) {
    const auto at = currentRecord.find('<');
    if (at == std::string::npos || !isTimeStamp(std::string_view(currentRecord).substr(at))) return;
    // The blank after the stamp goes with it, so "K1ABC <2323Z> : hi" and
    // "K1ABC <2323Z>: hi" both show as "K1ABC : hi".
    const bool blankAfter = at + timeStamp.size() < currentRecord.size() && currentRecord[at + timeStamp.size()] == ' ';
    currentRecord.erase(at, timeStamp.size() + (blankAfter ? 1 : 0));
}

void normaliseWwvHour(std::string& currentRecord) {
    const auto open = currentRecord.find('<');
    const auto close = currentRecord.find('>');
    if (open == std::string::npos) return;
    if (close != std::string::npos && close < open) return;
    // "<" followed by four digits and more keeps only the first two digits.
    if (close != std::string::npos && close - open > 4) currentRecord.erase(open + 3, 2);
    if (open + 2 >= currentRecord.size()) return;
    // Nodes write hours before 10:00 with one digit ("<6>"); it is read
    // as its two-digit form, and the record grows by that "0".
    if (isDigit(currentRecord[open + 1]) && currentRecord[open + 2] == '>') currentRecord.insert(open + 1, 1, '0');
    const char tens = currentRecord[open + 1];
    const char units = currentRecord[open + 2];
    if (!isDigit(units) || !(isDigit(tens) || tens == ' ')) return;
    int hour = (tens == ' ' ? 0 : tens - '0') * 10 + (units - '0');
    hour = 3 * (hour / 3);
    currentRecord[open + 1] = static_cast<char>('0' + hour / 10);
    currentRecord[open + 2] = static_cast<char>('0' + hour % 10);
}

void fitRecord(std::string& currentRecord) {
    // A record that begins with "DX de" is never cut; in any other, a spot
    // line glued on is cut off where it begins, while "DX de" in the
    // record's own text ("pse check DX de lines") stays.
    if (auto first = currentRecord.find("DX de"); first != std::string::npos && first > 0) {
        const std::string_view record = currentRecord;
        for (auto at = record.find(spotMarker, first); at != std::string_view::npos;
             at = record.find(spotMarker, at + 1)) {
            if (beginsSpotLine(record.substr(at))) {
                currentRecord.erase(at);
                break;
            }
        }
    }
    currentRecord.resize(displayWidth, ' ');
}

}  // namespace molven::decode
