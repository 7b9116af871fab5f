// The band look-up: the whole MHz first, as a plain number is read without
// a double, then, only for a whole MHz that a kHz band reaches, the
// frequency itself against the kHz bands' ends.
#include "decode/band_table.h"

#include "base/ascii.h"
#include "base/decimal_number.h"
#include "base/fixed_text.h"
#include "decode/frame_record.h"
#include "decode/spot_line.h"

#include <algorithm>
#include <cmath>

namespace molven::decode {

namespace {

constexpr std::size_t frequencyWidth = 10;                     // columns 16 to 25 of a display line
constexpr int wholeMhzLimit = 32767;                           // the whole MHz is a 16-bit value
constexpr std::size_t widestFrequency = FrameField::capacity;  // what a frame parser keeps of the field

// The whole-MHz bands come first and the kHz bands after them, so that a
// search of the first part is the look-up every band had before the kHz
// bands came.
constexpr std::size_t wholeMhzBands = 13;
static_assert(std::all_of(bandTable.begin(), bandTable.begin() + wholeMhzBands,
                          [](const Band& band) { return !isKhzBand(band); }));
static_assert(std::all_of(bandTable.begin() + wholeMhzBands, bandTable.end(), isKhzBand));
static_assert([] {
    for (std::size_t i = 0; i < bandTable.size(); ++i) {
        if (bandTable[i].flag != static_cast<int>(i) + 1) return false;
    }
    return true;
}());
// No whole-MHz band holds a frequency of a kHz band: the kHz bands are
// looked at only when no whole-MHz band took the spot.
static_assert([] {
    for (std::size_t k = wholeMhzBands; k < bandTable.size(); ++k) {
        for (std::size_t w = 0; w < wholeMhzBands; ++w) {
            const auto low = static_cast<int>(bandTable[k].lowKhz / 1000);
            const auto high = static_cast<int>(bandTable[k].highKhz / 1000);
            if (low <= bandTable[w].highMhz && high >= bandTable[w].lowMhz) return false;
        }
    }
    return true;
}());

// The whole MHz of a plain frequency in kHz, digits with at most one
// point and one to six digits after it, counted without a double and in
// one pass: the thousands of its whole part. With at most nine digits
// before the point and six after it, the value over 1000 stays far enough
// from the next whole number that reading it as a double truncates to the
// same. Blanks may stand around it, not inside it (a field is read without
// them the long way). None for any other text.
std::optional<int> plainWholeMhz(std::string_view text) {
    constexpr std::size_t wholeDigits = 9;
    constexpr std::size_t fractionDigits = 6;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t whole = at;
    int kilohertz = 0;
    for (; at < text.size() && digit(text[at]) && at - whole < wholeDigits; ++at) {
        kilohertz = kilohertz * 10 + (text[at] - '0');
    }
    if (at == whole || (at < text.size() && digit(text[at]))) return std::nullopt;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction = ++at;
        while (at < text.size() && digit(text[at]) && at - fraction <= fractionDigits) ++at;
        if (at == fraction || at - fraction > fractionDigits) return std::nullopt;
    }
    while (at < text.size() && text[at] == ' ') ++at;
    if (at != text.size()) return std::nullopt;
    return kilohertz / 1000;
}

// The field without its blanks, cut to `width` first.
struct PackedField {
    std::array<char, widestFrequency> chars{};
    std::size_t size = 0;
    std::string_view text() const { return {chars.data(), size}; }
};
PackedField packed(std::string_view field, std::size_t width) {
    PackedField p;
    for (char c : base::cutTo(field, std::min(width, p.chars.size()))) {
        if (c != ' ') p.chars[p.size++] = c;
    }
    return p;
}

std::optional<int> wholeMhzOfText(std::string_view text) {
    std::optional<int> whole = plainWholeMhz(text);
    if (!whole) {
        const double mhz = std::trunc(base::decimalNumber(text).value_or(0) / 1000.0);
        if (std::fabs(mhz) <= wholeMhzLimit) whole = static_cast<int>(mhz);
    }
    // A value beyond 16 bits has none (rather than wrapping into a band).
    if (whole && *whole > wholeMhzLimit) return std::nullopt;
    return whole;
}

// Whether some kHz band reaches into whole MHz `mhz`: only then is the
// frequency read as a number of its own.
bool khzBandNear(int mhz) {
    return std::any_of(bandTable.begin() + wholeMhzBands, bandTable.end(), [mhz](const Band& band) {
        return mhz >= static_cast<int>(band.lowKhz / 1000) && mhz <= static_cast<int>(band.highKhz / 1000);
    });
}

// The whole-MHz band of `mhz`; 0 for none.
int wholeMhzBandOf(int mhz) {
    for (std::size_t i = 0; i < wholeMhzBands; ++i) {
        if (mhz >= bandTable[i].lowMhz && mhz <= bandTable[i].highMhz) return bandTable[i].flag;
    }
    return 0;
}

int bandNumberOfText(std::string_view text) {
    const std::optional<int> mhz = wholeMhzOfText(text);
    if (!mhz) return 0;
    if (const int band = wholeMhzBandOf(*mhz)) return band;
    if (!khzBandNear(*mhz)) return 0;
    // As the whole MHz: a text that is no number is 0 kHz, in no band.
    const double khz = base::decimalNumber(text).value_or(0);
    for (std::size_t i = wholeMhzBands; i < bandTable.size(); ++i) {
        if (khz >= bandTable[i].lowKhz && khz <= bandTable[i].highKhz) return bandTable[i].flag;
    }
    return 0;
}

}  // namespace

// A plain field is read as it stands, any other without its blanks.
int bandNumberOfFrequency(std::string_view field, std::size_t width) {
    if (const std::optional<int> mhz = plainWholeMhz(base::cutTo(field, std::min(width, widestFrequency)))) {
        if (const int band = wholeMhzBandOf(*mhz)) return band;
        if (*mhz > wholeMhzLimit || !khzBandNear(*mhz)) return 0;
    }
    return bandNumberOfText(packed(field, width).text());
}

// The 3 cm band's frequencies have eight digits before the point
// ("10368100.0"): with the usual columns a node writes them from column
// 15, one column before the field. A field that begins inside a number is
// read from that number's start, and only for a kHz band: what the field
// gives for the other bands stays as it was.
int bandNumberOfLine(std::string_view record) {
    const std::size_t from = spotColumns(record).frequency;
    if (record.size() < from) return 0;
    const std::string_view field = base::cutTo(record.substr(from - 1), frequencyWidth);
    const int band = bandNumberOfFrequency(field, frequencyWidth);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (band != 0 || from < 2 || field.empty() || !digit(field.front()) || !digit(record[from - 2])) return band;
    std::size_t start = from - 2;
    while (start > 0 && (digit(record[start - 1]) || record[start - 1] == '.')) --start;
    std::size_t end = start;
    while (end < record.size() && record[end] != ' ') ++end;
    const int whole = bandNumberOfFrequency(record.substr(start, end - start), widestFrequency);
    return whole > static_cast<int>(wholeMhzBands) ? whole : 0;
}

int bandNumberOfFrameSpot(std::string_view frequencyField) {
    return bandNumberOfFrequency(frequencyField, widestFrequency);
}

int bandNamed(std::string_view name) {
    std::string upper;
    for (char c : name) upper.push_back(base::upperAscii(c));
    // "20M" is "20"; "70CM" keeps its "CM".
    if (upper.size() > 1 && upper.back() == 'M' && !upper.ends_with("CM")) upper.pop_back();
    for (const Band& band : bandTable) {
        if (band.name == upper) return band.flag;
    }
    return 0;
}

bool bandEnabled(int number, const config::Settings& settings) {
    return number >= 1 && number <= config::bandCount && settings.bandEnabled[static_cast<std::size_t>(number)];
}

bool bandOf(std::string_view record, const config::Settings& settings) {
    return bandEnabled(bandNumberOfLine(record), settings);
}

bool bandOfFrameSpot(std::string_view frequencyField, const config::Settings& settings) {
    return bandEnabled(bandNumberOfFrameSpot(frequencyField), settings);
}

bool bandOfFrequency(std::string_view field, const config::Settings& settings) {
    return bandEnabled(bandNumberOfFrequency(field), settings);
}

std::optional<int> wholeMhzOf(std::string_view field, std::size_t width) {
    return wholeMhzOfText(packed(field, width).text());
}

}  // namespace molven::decode
