// Number formats of the result box: zones as plain integers, hour and
// minute with two digits, latitude and longitude with one decimal in at
// least 5 columns, the distance in whole km in at least 5 columns, the
// course in whole degrees in at least 3 (359.5 and more shows as 360).
#include "country/country_lookup.h"

#include "base/ascii.h"
#include "base/control_chars.h"
#include "platform/key_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace molven::country {

namespace {

namespace ascii = base::ascii;

constexpr char dividerLeft = '\xC3';  // joins the left side of the box
constexpr char dividerBar = '\xC4';
constexpr char dividerRight = '\xB4';
constexpr char degreeSign = '\xF8';

// A value with one decimal, right-aligned in at least 5 columns. The
// buffer holds any double written so.
std::string oneDecimal(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%5.1f", value);
    return text;
}

std::string rightAligned(long value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%*ld", width, value);
    return text;
}

std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

PromptStep enter(const PrefixPrompt& prompt) {
    return prompt.prefix.size() >= minSearchLength ? PromptStep::search : PromptStep::ignored;
}

}  // namespace

char prefixCharacter(std::uint8_t code) {
    code = static_cast<std::uint8_t>(base::upperAscii(static_cast<char>(code)));
    const bool taken = code == '*' || (code >= '/' && code <= 'Z');
    return taken ? static_cast<char>(code) : '\0';
}

PromptStep takePromptKey(PrefixPrompt& prompt, platform::KeyCode key) {
    const std::uint8_t code = platform::characterOf(key);
    if (code == 0) {
        // The scan code goes through the test of the character: the
        // extended key whose scan code is CR searches, ESC's cancels.
        const std::uint8_t scanCode = platform::scanCodeOf(key);
        if (scanCode == ascii::CR) return enter(prompt);
        return scanCode == ascii::ESC ? PromptStep::cancel : PromptStep::ignored;
    }
    if (code == ascii::CR) return enter(prompt);
    if (code == ascii::ESC) return PromptStep::cancel;
    if (code == ascii::BS) {
        if (prompt.prefix.empty()) return PromptStep::ignored;
        prompt.prefix.pop_back();
        return PromptStep::erased;
    }
    const char c = prefixCharacter(code);
    if (c == '\0' || prompt.full()) return PromptStep::ignored;
    prompt.prefix += c;
    return PromptStep::added;
}

ResultLine titleLine(std::string_view prefix, std::string_view name) {
    const auto width = static_cast<int>(name.size() + prefix.size() + 3);
    return {std::max(40 - width / 2, resultLeft + 1), 8, std::string(prefix) + " = " + std::string(name)};
}

ResultLine dividerLine() {
    return {resultLeft, 9, dividerLeft + std::string(resultRight - resultLeft - 1, dividerBar) + dividerRight};
}

ResultLine zoneLine(const CountryEntry& entry, LocalTime time) {
    return {22, 11,
            "WAZ = " + std::to_string(entry.wazZone) + "    ITU = " + std::to_string(entry.ituZone) +
                "    QTR = " + twoDigits(time.hour) + ":" + twoDigits(time.minute)};
}

ResultLine positionLine(const CountryEntry& entry, PositionLabels labels) {
    const auto width = static_cast<int>(labels.latitude.size() + labels.longitude.size() + 21);
    return {40 - width / 2, 13,
            std::string(labels.latitude) + " = " + oneDecimal(entry.latitude) + "     " +
                std::string(labels.longitude) + " = " + oneDecimal(entry.longitude)};
}

ResultLine courseLine(Course course) {
    return {23, 15,
            "QRB : " + rightAligned(std::lround(course.distance), 5) +
                " km       QTF : " + rightAligned(std::lround(course.bearing), 3) + " " + degreeSign};
}

std::array<ResultLine, 5> resultLines(std::string_view prefix, const CountryEntry& entry, Course course, LocalTime time,
                                      PositionLabels labels) {
    return {titleLine(prefix, entry.name), dividerLine(), zoneLine(entry, time), positionLine(entry, labels),
            courseLine(course)};
}

}  // namespace molven::country
