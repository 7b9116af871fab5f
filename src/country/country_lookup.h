// SH/COUNTRY: the rules of the prompt and the texts of the result box, as
// values that the screen writes.
//
// The prompt: a box around the prompt and a twelve-column field in yellow
// on black. Keys are taken in upper case; "*" and "/" to "Z" (digits,
// letters and the signs between them) go into the field, at most twelve,
// so that a whole call fits (DL/G4ABC/P); BS takes the last one back;
// Enter searches once two or more are typed; Esc leaves. An extended key
// counts by its scan code: 13 as Enter, 27 as Esc.
//
// What is typed is searched as a prefix of COUNTRY.DAT first, exactly as
// the file lists it (prefixes have two to four characters); when no prefix
// line lists it, as a call (call_lookup.h).
//
// The result box spans columns 15 to 65 and spot-window rows 7 to 16:
//
//     row  8   DL = Germany                       (centred on column 40)
//     row  9   a divider joining the box's sides
//     row 11   WAZ = 14    ITU = 28    QTR = 03:50
//     row 13   Latitude =  51.0     Longitude =  10.0   (centred)
//     row 15   QRB :   123 km       QTF : 245 and the degree sign
//
// A title too long to be centred in the box begins at its left side.
// Rows are spot-window rows (screen row r + 1); texts are code page 437.
#pragma once

#include "country/country_file.h"
#include "country/great_circle.h"
#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace molven::country {

inline constexpr std::size_t maxPrefixLength = 4;  // of a prefix on a prefix line
inline constexpr std::size_t maxTypedLength = 12;  // of what the prompt takes
inline constexpr std::size_t minSearchLength = 2;

// The character a key's character code puts into the field: the code in
// upper case when the field takes it, else 0.
char prefixCharacter(std::uint8_t code);

// What one key did to the prompt.
enum class PromptStep : std::uint8_t {
    ignored,  // nothing changes
    added,    // a character was added at the end (the field is full at twelve)
    erased,   // the last character was taken back
    search,   // Enter with two or more characters
    cancel,   // Esc
};

struct PrefixPrompt {
    std::string prefix;
    bool full() const { return prefix.size() >= maxTypedLength; }
};

PromptStep takePromptKey(PrefixPrompt& prompt, platform::KeyCode key);

// The result box.
inline constexpr int resultLeft = 15;
inline constexpr int resultTop = 7;
inline constexpr int resultRight = 65;
inline constexpr int resultBottom = 16;

struct ResultLine {
    int column = 0;
    int row = 0;  // spot-window row
    std::string text;
    bool operator==(const ResultLine&) const = default;
};

// The labels of the position line: message entries 9 and 10.
struct PositionLabels {
    std::string_view latitude;
    std::string_view longitude;
};

ResultLine titleLine(std::string_view prefix, std::string_view name);
ResultLine dividerLine();
ResultLine zoneLine(const CountryEntry& entry, LocalTime time);
ResultLine positionLine(const CountryEntry& entry, PositionLabels labels);
ResultLine courseLine(Course course);

// The five lines of the result box, top to bottom.
std::array<ResultLine, 5> resultLines(std::string_view prefix, const CountryEntry& entry, Course course, LocalTime time,
                                      PositionLabels labels);

}  // namespace molven::country
