/*
 * Checks the functions that rewrite one record string in place: taking out controls, escapes and
 * time stamps, bringing the WWV hour into one form, and fitting the record to 80 characters.
 * Tables pair an input with its exact output, and many inputs must come back unchanged, because
 * the same patterns can turn up in free text. The last test tries a control at every place of
 * records of many lengths.
 */
#include "decode/line_cleanup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace molven::decode {
namespace {

// The operation is held as a std::function, so that one table can mix the cleanup functions; each
// takes the record by reference and changes it.
struct CleanupCase {
    const char* name;
    std::function<void(std::string&)> operation;
    std::string in;
    std::string out;
};

// A time stamp is "<", four digits and "Z>", and it goes with one blank after it if there is one.
// The WWV hour keeps its first two digits and is rounded down to a multiple of three, always
// written with two digits: 1000 becomes 10 and then 09, 8 becomes 06. Anything that is not quite a
// stamp or an hour stays as it is.
TEST(LineCleanup, EachOperationRewritesTheRecordInPlace) {
    const CleanupCase cases[] = {
        {"bells and line ends anywhere go", stripControls, "DX\a de\r\n K1\a\aZ\r", "DX de K1Z"},
        {"first colour reset goes, a second stays", stripEscapes, "a\x1b[0mb\x1b[0mc", "ab\x1b[0mc"},
        {"graphics reset goes after the colour reset", stripEscapes, "a\x1bG0b\x1b[0m", "ab"},
        {"no escape, nothing changes", stripEscapes, "plain [0m G0", "plain [0m G0"},
        {"time stamp and its blank go", stripAnnouncementTime, "To ALL de K1ABC <2323Z> : hi", "To ALL de K1ABC : hi"},
        {"a stamp right before the colon keeps the colon", stripAnnouncementTime, "To ALL de K1ABC <2323Z>: hi",
         "To ALL de K1ABC : hi"},
        {"a stamp at the end", stripAnnouncementTime, "To ALL de K1 <0000Z>", "To ALL de K1 "},
        {"a call in angle brackets stays", stripAnnouncementTime, "To ALL de K1 : QSL via <EA5XX> direct",
         "To ALL de K1 : QSL via <EA5XX> direct"},
        {"a short text after the < stays", stripAnnouncementTime, "To ALL de K1 <12", "To ALL de K1 <12"},
        {"three digits are no stamp", stripAnnouncementTime, "To ALL de K1 <232Z> : hi", "To ALL de K1 <232Z> : hi"},
        {"a stamp without its Z is none", stripAnnouncementTime, "To ALL de K1 <2323> : hi",
         "To ALL de K1 <2323> : hi"},
        {"only the first < is looked at", stripAnnouncementTime, "To ALL de K1 : <a> <2323Z> b",
         "To ALL de K1 : <a> <2323Z> b"},
        {"no < unchanged", stripAnnouncementTime, "To ALL de K1 : hi", "To ALL de K1 : hi"},
        {"four digits keep the first two", normaliseWwvHour, "WWV de X <1800Z>: a", "WWV de X <18Z>: a"},
        {"10 becomes 09", normaliseWwvHour, "WWV de X <10>:", "WWV de X <09>:"},
        {"23 becomes 21", normaliseWwvHour, "WWV de X <23>:", "WWV de X <21>:"},
        {"02 becomes 00", normaliseWwvHour, "WWV de X <02>:", "WWV de X <00>:"},
        {"1000 shortened and rounded", normaliseWwvHour, "<1000>", "<09>"},
        {"leading blank allowed", normaliseWwvHour, "< 5>", "<03>"},
        {"one digit, as nodes write hours before 10:00", normaliseWwvHour, "WWV de G0TST <6>: a",
         "WWV de G0TST <06>: a"},
        {"one digit rounded down", normaliseWwvHour, "WWV de G0TST <8>:", "WWV de G0TST <06>:"},
        {"one digit 0", normaliseWwvHour, "<0>", "<00>"},
        {"one digit 2 becomes 00", normaliseWwvHour, "<2>", "<00>"},
        {"a digit and a letter are no hour", normaliseWwvHour, "<6Z>", "<6Z>"},
        {"a digit without > is no hour", normaliseWwvHour, "<6", "<6"},
        {"no < unchanged", normaliseWwvHour, "WWV de X 18>:", "WWV de X 18>:"},
        {"> before < unchanged", normaliseWwvHour, "a>b<1800>", "a>b<1800>"},
        {"a sign is not a number", normaliseWwvHour, "<+5>", "<+5>"},
        {"letters are not a number", normaliseWwvHour, "<ab>", "<ab>"},
        {"< at the end unchanged", normaliseWwvHour, "WWV <1", "WWV <1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the operation overwrites its argument and the table is const.
        std::string record = c.in;
        c.operation(record);
        EXPECT_EQ(record, c.out);
    }
}

// A glued spot line is known by "DX de", a call, a colon and a frequency; without the frequency it
// counts as text. The cut leaves what stands before it: "To ALL de K1 : hi " is 18 characters and
// gets 62 blanks. A record that itself begins with "DX de" is kept.
TEST(LineCleanup, FitRecordMakesEightyCharacters) {
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"120 characters cut to 80", std::string(120, 'x'), std::string(80, 'x')},
        {"30 characters get 50 blanks", std::string(30, 'y'), std::string(30, 'y') + std::string(50, ' ')},
        {"text naming DX de is not cut", "To ALL de K1 : see DX de K2",
         "To ALL de K1 : see DX de K2" + std::string(53, ' ')},
        {"a spot line glued on is cut off", "To ALL de K1 : hi DX de K2INJ:     14025.0  K1ABC",
         "To ALL de K1 : hi " + std::string(62, ' ')},
        {"a long spotter's frequency right after the colon", "WWV de X <18>: quiet DX de PY2ABC/QRP:14025.00 K1",
         "WWV de X <18>: quiet " + std::string(59, ' ')},
        {"the first glued spot line is cut, text before it stays", "To ALL de K1 : DX de lines DX de K2: 7005.0",
         "To ALL de K1 : DX de lines " + std::string(53, ' ')},
        {"a colon without a frequency after it is text", "To ALL de K1 : DX de K2: hello",
         "To ALL de K1 : DX de K2: hello" + std::string(50, ' ')},
        {"a record that begins with DX de is not cut", "DX de A DX de B", "DX de A DX de B" + std::string(65, ' ')},
        {"empty", "", std::string(80, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string record = c.in;
        fitRecord(record);
        EXPECT_EQ(record, c.out);
    }
}

// The controls are looked for a block at a time: one at every place of
// records of every length must go, and its neighbours in value (and the
// same values with the high bit set) must stay.
TEST(LineCleanup, StripControlsFindsAControlAtAnyPlace) {
    const char controls[] = {'\a', '\n', '\r'};
    // The values next to BEL, LF and CR, the three with the high bit set (0x87, 0x8a, 0x8d), and
    // the two extremes 0x00 and 0xff. A block test that is off by one or ignores the high bit
    // would remove one of them.
    const char neighbours[] = {'\x06', '\x08', '\x09', '\x0b', '\x0c', '\x0e', '\x87', '\x8a', '\x8d', '\0', '\xff'};
    // Lengths from 1 to 90 cover records shorter than a block, leftovers after the last whole
    // block, and records beyond 80 characters.
    for (std::size_t length = 1; length <= 90; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            SCOPED_TRACE("length " + std::to_string(length) + ", place " + std::to_string(at));
            std::string kept(length, 'x');
            // The sum of length and place walks through the list, so each place meets different
            // values as the length grows. For length 3 and place 1 the index is 4, which is 0x0c.
            kept[at] = neighbours[(length + at) % std::size(neighbours)];
            std::string record = kept;
            stripControls(record);
            // First the harmless neighbour: the record must come back the same.
            ASSERT_EQ(record, kept);
            // Then a control at the very same place, so the value of that one byte is the only
            // difference between the two checks. For length 3 and place 1 it is 4 % 3 = 1, the LF.
            record[at] = controls[(length + at) % std::size(controls)];
            stripControls(record);
            // The expected record is one character shorter; the characters after the control must
            // move up without a gap.
            kept.erase(at, 1);
            ASSERT_EQ(record, kept);
        }
    }
}

}  // namespace
}  // namespace molven::decode
