#include "decode/line_cleanup.h"

#include <algorithm>
#include <string_view>

namespace molven::decode {

namespace {

constexpr char bel = 7;
constexpr char lf = 10;
constexpr char cr = 13;
constexpr std::string_view colourReset = "\x1b[0m";
constexpr std::string_view graphicsReset = "\x1bG0";

void eraseFirst(std::string& record, std::string_view what) {
    if (auto at = record.find(what); at != std::string::npos) record.erase(at, what.size());
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void stripControls(std::string& currentRecord) {
    std::erase_if(currentRecord, [](char c) { return c == bel || c == lf || c == cr; });
}

void stripEscapes(std::string& currentRecord) {
    eraseFirst(currentRecord, colourReset);
    eraseFirst(currentRecord, graphicsReset);
}

void stripAnnouncementTime(std::string& currentRecord) {
    if (auto at = currentRecord.find('<'); at != std::string::npos) currentRecord.erase(at, 8);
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
    if (auto at = currentRecord.find("DX de"); at != std::string::npos && at > 0) currentRecord.erase(at);
    currentRecord.resize(displayWidth, ' ');
}

}  // namespace molven::decode
