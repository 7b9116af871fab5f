/*
 * Checks the prompt that takes a prefix and the box that shows the country found for it. The
 * prompt tests feed key codes to takePromptKey one at a time and compare both the step answered
 * for each key and the text left in the field. A prompt keeps its text between keys, so each test
 * case starts with a new one. The result tests pass a fixed country, a course and a time to the
 * line functions and compare the columns, rows and text they give.
 */
#include "country/country_lookup.h"
#include "platform/key_codes.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace molven::country {
namespace {

constexpr platform::KeyCode enterKey = platform::key::enter;
constexpr platform::KeyCode escKey = platform::key::esc;
constexpr platform::KeyCode backspaceKey = platform::key::backspace;

// The cast to an unsigned byte keeps a char of 0x80 or more from being sign-extended into the high
// byte, where a key code has its scan code.
constexpr platform::KeyCode key(char c) { return static_cast<std::uint8_t>(c); }
// A key without a character: the low byte is zero and the scan code stands in the high byte, so
// scan code 27 gives 0x1B00.
constexpr platform::KeyCode extended(std::uint8_t scan) { return static_cast<platform::KeyCode>(scan << 8); }

// A taken value of 0 means that the character is refused. Besides "*", the range runs unbroken
// from "/" to "Z", so ":" and "@", which lie between the digits and the letters, are taken, while
// "[", the next after "Z", is not.
TEST(PrefixCharacter, TakesStarAndSlashToZInUpperCase) {
    const struct {
        int code;
        char taken;
    } cases[] = {
        {'*', '*'}, {'+', 0},   {'.', 0},   {'/', '/'}, {'0', '0'}, {'9', '9'}, {':', ':'},
        {'@', '@'}, {'A', 'A'}, {'Z', 'Z'}, {'[', 0},   {'a', 'A'}, {'z', 'Z'}, {'{', 0},
        {' ', 0},   {'#', 0},   {')', 0},   {'`', 0},   {0x81, 0},  {0xE0, 0},  {0xFF, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(prefixCharacter(static_cast<std::uint8_t>(c.code)), c.taken);
    }
}

// The keys go in from first to last, steps holds the answer expected for each of them, and prefix
// is the text in the field after the last one.
struct PromptCase {
    const char* name;
    std::vector<platform::KeyCode> keys;
    std::vector<PromptStep> steps;
    const char* prefix;
};

TEST(TakePromptKey, FollowsTheFieldsRules) {
    using S = PromptStep;
    // Enter needs two characters: it is ignored after "D" and searches after "DL". 0x1C2A has the
    // low byte 0x2A, "*", and is taken as that character. Where the low byte is zero the scan code
    // is read instead: 27 and 13 act as Esc and Enter, but 8 does not act as BS.
    const PromptCase cases[] = {
        {"d and l give DL, Enter searches", {key('d'), key('l'), enterKey}, {S::added, S::added, S::search}, "DL"},
        {"one character and Enter does nothing", {key('d'), enterKey}, {S::added, S::ignored}, "D"},
        {"Enter on an empty field does nothing", {enterKey}, {S::ignored}, ""},
        {"a fifth character makes a call",
         {key('d'), key('l'), key('1'), key('a'), key('b')},
         std::vector<S>(5, S::added),
         "DL1AB"},
        {"a thirteenth character is neither taken nor stored",
         {key('d'), key('l'), key('/'), key('g'), key('4'), key('a'), key('b'), key('c'), key('/'), key('q'), key('r'),
          key('p'), key('x')},
         {S::added, S::added, S::added, S::added, S::added, S::added, S::added, S::added, S::added, S::added, S::added,
          S::added, S::ignored},
         "DL/G4ABC/QRP"},
        {"BS on an empty field does nothing", {backspaceKey}, {S::ignored}, ""},
        {"BS erases the last character",
         {key('v'), key('p'), key('2'), key('e'), backspaceKey, key('m')},
         {S::added, S::added, S::added, S::added, S::erased, S::added},
         "VP2M"},
        {"characters the field does not take are ignored",
         {key('d'), key('-'), key(' '), key('l')},
         {S::added, S::ignored, S::ignored, S::added},
         "DL"},
        {"Esc leaves, typed or not", {key('d'), escKey}, {S::added, S::cancel}, "D"},
        {"an extended key with scan code 27 leaves", {extended(27)}, {S::cancel}, ""},
        {"an extended key with scan code 13 is Enter",
         {key('d'), extended(13), key('l'), extended(13)},
         {S::added, S::ignored, S::added, S::search},
         "DL"},
        {"other extended keys are ignored (F1, Left, scan 8)",
         {extended(0x3B), extended(0x4B), extended(8)},
         {S::ignored, S::ignored, S::ignored},
         ""},
        {"the key's character counts, not its scan code", {0x1C2A, 0x0C2F}, {S::added, S::added}, "*/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrefixPrompt prompt;
        std::vector<PromptStep> steps;
        for (auto k : c.keys) steps.push_back(takePromptKey(prompt, k));
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(prompt.prefix, c.prefix);
    }
}

// Eleven characters go in first, so the twelfth is the one that fills the field, and erasing it
// makes room again.
TEST(TakePromptKey, TheFieldIsFullAtTwelveCharacters) {
    PrefixPrompt prompt;
    for (char c : std::string("dl/g4abc/qr")) takePromptKey(prompt, key(c));
    EXPECT_FALSE(prompt.full());
    takePromptKey(prompt, key('p'));
    EXPECT_TRUE(prompt.full());
    takePromptKey(prompt, backspaceKey);
    EXPECT_FALSE(prompt.full());
}

// After the name come the ITU zone, the WAZ zone, the offset, the latitude and the longitude. The
// zone line prints the two zones the other way round.
const CountryEntry examplia{"Examplia", 27, 14, -1, 52.5, 13.4};
const PositionLabels labels{"Latitude", "Longitude"};

TEST(ResultLines, LayTheBoxOutToTheColumn) {
    const auto lines = resultLines("EX", examplia, Course{1112.0016, 0.0}, LocalTime{3, 50}, labels);
    // Each entry is a column, a row and a text. The 21 in the fourth line's sum is " = " and a
    // number of five characters, both twice, with five blanks between them.
    const std::array<ResultLine, 5> expected = {{
        {34, 8, "EX = Examplia"},  // 40 - (8 + 2 + 3) div 2
        {15, 9, "\xC3" + std::string(49, '\xC4') + "\xB4"},
        {22, 11, "WAZ = 14    ITU = 27    QTR = 03:50"},
        {21, 13, "Latitude =  52.5     Longitude =  13.4"},  // 40 - (8 + 9 + 21) div 2
        {23, 15, "QRB :  1112 km       QTF :   0 \xF8"},
    }};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(lines[k], expected[k]);
    }
    EXPECT_EQ(lines[1].text.size(), 51u);  // from column 15 to 65, over the box's sides
}

// The distance 6386.5 tells rounding half up from rounding half to even, which would give 6386. A
// course of 359.5 is not turned back to 0, and -0.04 keeps its sign when it shows as -0.0.
TEST(ResultLines, FormatTheNumbers) {
    const struct {
        const char* name;
        Course course;
        LocalTime time;
        double latitude;
        double longitude;
        const char* zones;
        const char* position;
        const char* distanceAndCourse;
    } cases[] = {
        {"small values get their blanks and zeros",
         {0.4, 0.49},
         {0, 5},
         5,
         -0.04,
         "WAZ = 14    ITU = 27    QTR = 00:05",
         "Latitude =   5.0     Longitude =  -0.0",
         "QRB :     0 km       QTF :   0 \xF8"},
        {"half a km and half a degree round up",
         {6386.5, 295.5},
         {23, 59},
         -33.95,
         -151.26,
         "WAZ = 14    ITU = 27    QTR = 23:59",
         "Latitude = -34.0     Longitude = -151.3",
         "QRB :  6387 km       QTF : 296 \xF8"},
        {"a course of 359.5 or more shows as 360",
         {20015.1, 359.5},
         {12, 0},
         -90,
         180,
         "WAZ = 14    ITU = 27    QTR = 12:00",
         "Latitude = -90.0     Longitude = 180.0",
         "QRB : 20015 km       QTF : 360 \xF8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of the shared entry: the zones stay 14 and 27 while the position changes from
        // case to case.
        CountryEntry entry = examplia;
        entry.latitude = c.latitude;
        entry.longitude = c.longitude;
        EXPECT_EQ(zoneLine(entry, c.time).text, c.zones);
        EXPECT_EQ(positionLine(entry, labels).text, c.position);
        EXPECT_EQ(courseLine(c.course).text, c.distanceAndCourse);
    }
}

// The length is that of the prefix, the name and the three characters of " = ". Half of it,
// rounded down, is taken from 40. With 12 and 40 characters that would be 40 - 55 div 2 = 13, left
// of the box, so column 16 is the limit.
TEST(ResultLines, CentreTheTitleOnItsLength) {
    EXPECT_EQ(titleLine("DL", "Germany").column, 34);  // 40 - 12 div 2
    EXPECT_EQ(titleLine("VP2E", std::string(40, 'N')).column, 17);
    // A call of twelve and a name of 40: no room to centre, from the box's left side.
    EXPECT_EQ(titleLine("DL/G4ABC/QRP", std::string(40, 'N')).column, 16);
    EXPECT_EQ(titleLine("DL/G4ABC/QRP", std::string(30, 'N')).column, 18);               // 40 - 45 div 2
    EXPECT_EQ(positionLine(examplia, PositionLabels{"Breite", "L\x84nge"}).column, 24);  // 40 - 32 div 2
}

}  // namespace
}  // namespace molven::country
