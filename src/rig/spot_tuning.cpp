#include "rig/spot_tuning.h"

#include "base/blanks.h"
#include "base/decimal_number.h"
#include "base/record_layout.h"
#include "decode/spot_line.h"

#include <array>
#include <cmath>
#include <vector>

namespace molven::rig {

namespace {

using base::SpotRecordLayout;

constexpr std::string_view spotMarker = "DX de ";
constexpr std::int64_t hertzPerKilohertz = 1000;
// SSB is the lower sideband below this frequency, the upper from it up.
constexpr std::int64_t sidebandTurn = 10'000'000;
// The highest frequency taken from a spot: 300 GHz.
constexpr double highestKilohertz = 300'000'000.0;
// A split of "UP n" or "DN n" is less than this many kHz; "QSX f" names a
// frequency of at least this many kHz (1 MHz), never a bare offset.
constexpr double splitLimitKilohertz = 1000.0;

struct ModeWord {
    std::string_view word;
    RigMode mode;
};
// The words that name a mode; SSB is decided by the band (`keep` here
// stands for it).
constexpr std::array<ModeWord, 20> modeWords = {{
    {"CW", RigMode::cw},      {"SSB", RigMode::keep},    {"USB", RigMode::usb},     {"LSB", RigMode::lsb},
    {"FT8", RigMode::data},   {"FT4", RigMode::data},    {"RTTY", RigMode::data},   {"PSK", RigMode::data},
    {"PSK31", RigMode::data}, {"PSK63", RigMode::data},  {"PSK125", RigMode::data}, {"JT65", RigMode::data},
    {"JT9", RigMode::data},   {"JS8", RigMode::data},    {"MSK144", RigMode::data}, {"Q65", RigMode::data},
    {"FST4", RigMode::data},  {"OLIVIA", RigMode::data}, {"DIGI", RigMode::data},   {"DIGITAL", RigMode::data},
}};

bool isWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The remark's words in upper case: runs of letters, digits and ".", a
// trailing "." (the end of a sentence) left off.
std::vector<std::string> wordsOf(std::string_view remark) {
    std::vector<std::string> words;
    std::string word;
    auto finish = [&] {
        while (!word.empty() && word.back() == '.') word.pop_back();
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (char c : remark) {
        if (isWordCharacter(c)) {
            word += upper(c);
        } else {
            finish();
        }
    }
    finish();
    return words;
}

// The columns `first` to `next - 1` of `line` (from 1), as far as it reaches.
std::string_view columns(std::string_view line, std::size_t first, std::size_t next) {
    if (first > line.size()) return {};
    return line.substr(first - 1, next - first);
}

// The number that a split word carries: in the word itself after its
// prefix ("UP2"), else the next word; empty when there is none.
std::optional<double> splitNumber(const std::vector<std::string>& words, std::size_t i, std::size_t prefix) {
    const std::string_view word = words[i];
    const std::string_view rest = word.substr(prefix);
    if (!rest.empty()) return base::decimalNumber(rest);
    if (i + 1 < words.size()) return base::decimalNumber(words[i + 1]);
    return std::nullopt;
}

bool startsWith(std::string_view word, std::string_view prefix) { return word.substr(0, prefix.size()) == prefix; }

// "QSX f": f in kHz from 1 MHz up; below that f in MHz ("QSX 14.210")
// when that lies within 1 MHz of the spot, else nothing.
std::optional<std::int64_t> qsxFrequency(std::optional<double> at, std::int64_t hertz) {
    if (!at || !(*at > 0.0) || *at > highestKilohertz) return std::nullopt;
    if (*at >= splitLimitKilohertz) return std::llround(*at * hertzPerKilohertz);
    const std::int64_t megahertz = std::llround(*at * hertzPerKilohertz * hertzPerKilohertz);
    const std::int64_t apart = megahertz > hertz ? megahertz - hertz : hertz - megahertz;
    if (apart >= std::llround(splitLimitKilohertz * hertzPerKilohertz)) return std::nullopt;
    return megahertz;
}

}  // namespace

std::optional<SpotFields> spotLineFields(std::string_view line) {
    if (!startsWith(line, spotMarker)) return std::nullopt;
    const decode::SpotColumns at = decode::spotColumns(line);
    return SpotFields{columns(line, at.frequency, at.call), base::trimBlanks(columns(line, at.call, at.remark)),
                      columns(line, at.remark, at.time)};
}

std::optional<SpotFields> spotRecordFields(std::string_view text) {
    const auto field = [text](base::ColumnSpan span) { return base::spanText(text, span); };
    return SpotFields{field(SpotRecordLayout::frequency), base::trimBlanks(field(SpotRecordLayout::dxCall)),
                      field(SpotRecordLayout::remark)};
}

std::optional<std::int64_t> hertzOfKilohertz(std::string_view text) {
    const auto kilohertz = base::decimalNumber(base::trimBlanks(text));
    if (!kilohertz || !(*kilohertz > 0.0) || *kilohertz > highestKilohertz) return std::nullopt;
    const auto hertz = std::llround(*kilohertz * hertzPerKilohertz);
    if (hertz <= 0) return std::nullopt;
    return hertz;
}

RigMode modeOfRemark(std::string_view remark, std::int64_t hertz) {
    for (const std::string& word : wordsOf(remark)) {
        for (const ModeWord& named : modeWords) {
            if (word != named.word) continue;
            if (named.word == "SSB") return hertz < sidebandTurn ? RigMode::lsb : RigMode::usb;
            return named.mode;
        }
    }
    return RigMode::keep;
}

std::optional<std::int64_t> splitOfRemark(std::string_view remark, std::int64_t hertz) {
    const std::vector<std::string> words = wordsOf(remark);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        int direction = 0;
        std::size_t prefix = 0;
        if (startsWith(word, "QSX")) return qsxFrequency(splitNumber(words, i, 3), hertz);
        if (startsWith(word, "UP")) {
            direction = 1;
            prefix = 2;
        } else if (startsWith(word, "DOWN")) {
            direction = -1;
            prefix = 4;
        } else if (startsWith(word, "DN")) {
            direction = -1;
            prefix = 2;
        } else {
            continue;
        }
        // "UPDATE" and the like are words of their own, no split.
        if (word.size() > prefix && !base::decimalNumber(std::string_view(word).substr(prefix))) continue;
        const auto offset = splitNumber(words, i, prefix);
        if (!offset || !(*offset > 0.0) || *offset >= splitLimitKilohertz) return std::nullopt;
        const std::int64_t split = hertz + direction * std::llround(*offset * hertzPerKilohertz);
        if (split <= 0) return std::nullopt;
        return split;
    }
    return std::nullopt;
}

std::optional<TuneRequest> tuneOfSpot(const SpotFields& spot, ModeSetting modes) {
    const auto hertz = hertzOfKilohertz(spot.frequency);
    if (!hertz) return std::nullopt;
    TuneRequest tune;
    tune.hertz = *hertz;
    if (modes == ModeSetting::follow) tune.mode = modeOfRemark(spot.remark, *hertz);
    tune.splitHertz = splitOfRemark(spot.remark, *hertz);
    return tune;
}

bool isPlausibleCall(std::string_view call) {
    if (call.size() < 3 || call.size() > 12) return false;
    bool digit = false;
    for (char c : call) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool isDigit = c >= '0' && c <= '9';
        if (!letter && !isDigit && c != '/') return false;
        digit = digit || isDigit;
    }
    return digit;
}

std::string kilohertzText(std::int64_t hertz) {
    const std::int64_t tenths = (hertz + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string_view modeName(RigMode mode) {
    switch (mode) {
    case RigMode::cw: return "CW";
    case RigMode::usb: return "USB";
    case RigMode::lsb: return "LSB";
    case RigMode::data: return "DATA";
    case RigMode::keep: return "";
    }
    return "";
}

}  // namespace molven::rig
