// UTF-8 into code page 437 cells: valid sequences become one cell each,
// everything else stays the glyphs of its bytes; display lines keep their
// length and the columns of the fields after decoded text; typed code page
// 437 characters go out as UTF-8.
#include "base/utf8_text.h"

#include "support/hex_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace molven::base {
namespace {

using molven::testing::hexBytes;

// The closing flush releases the bytes of a sequence that never finished; without it "x\xE2\x82"
// would come back as "x" alone.
std::string decoded(std::string_view bytes) {
    Utf8Decoder decoder;
    std::string cells;
    for (char c : bytes) cells += decoder.feed(static_cast<std::uint8_t>(c));
    return cells + decoder.flush();
}

TEST(Utf8Decoder, ValidSequencesAreOneCellAndTheRestStaysTheBytesGlyphs) {
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\x9F" directly before "e caf" would be read as one longer escape.
    const struct {
        const char* name;
        std::string bytes;
        std::string cells;
    } cases[] = {
        {"ASCII and controls pass as they are", "a\r\n\a\x1b[0m", "a\r\n\a\x1b[0m"},
        {"two-byte letters of the code page",
         "Gr\xC3\xBC\xC3\x9F"
         "e caf\xC3\xA9",
         "Gr\x81\xE1"
         "e caf\x82"},
        {"a three-byte sign of the code page (the pound of peseta)", "\xE2\x82\xA7", "\x9E"},
        {"a character the code page lacks is one cell", "\xD0\x96x", "?x"},
        {"a four-byte character", "\xF0\x9F\x93\xBB!", "?!"},
        {"a C1 control in UTF-8 becomes no control", "\xC2\x85", "?"},
        {"a lone continuation byte stays its glyph", "\x80x", "\x80x"},
        {"an overlong form stays bytes", "\xC0\xAF\xE0\x80\xAF", "\xC0\xAF\xE0\x80\xAF"},
        {"a surrogate stays bytes", "\xED\xA0\x80", "\xED\xA0\x80"},
        {"beyond U+10FFFF stays bytes", "\xF4\x90\x80\x80\xF5\x80", "\xF4\x90\x80\x80\xF5\x80"},
        {"a sequence cut by ASCII: its bytes, then the ASCII",
         "\xC3"
         "a\xE2\x82"
         "b",
         "\xC3"
         "a\xE2\x82"
         "b"},
        {"a sequence cut by a new lead byte", "\xC3\xC3\xA9", "\xC3\x82"},
        {"a sequence left open at the end", "x\xE2\x82", "x\xE2\x82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexBytes(decoded(c.bytes)), hexBytes(c.cells));
    }
}

TEST(Utf8Decoder, NothingIsShownWhileASequenceIsOpen) {
    Utf8Decoder decoder;
    EXPECT_EQ(decoder.feed(0xE2), "");
    EXPECT_TRUE(decoder.open());
    EXPECT_EQ(decoder.feed(0x82), "");
    // The third byte completes the sequence, so one cell comes out and the held bytes are dropped.
    // The empty flush below shows that they are not given out a second time.
    EXPECT_EQ(hexBytes(decoder.feed(0xA7)), hexBytes("\x9E"));
    EXPECT_FALSE(decoder.open());
    EXPECT_EQ(decoder.flush(), "");
}

TEST(DisplayCells, TheFieldsAfterDecodedTextKeepTheirColumns) {
    const std::string spot =
        "DX de K2INJ:     14025.0  SV9ABC       Gr\xC3\xBC\xC3\x9F"
        "e caf\xC3\xA9                  1022Z";
    // The columns below are offsets into these 75 bytes. The remark starts at 39 and has 13 bytes
    // but only 10 cells, since three of its letters take two bytes each. The 18 blanks after it
    // must therefore grow to 21 for the time to stay at 70.
    ASSERT_EQ(spot.size(), 75u);
    const std::string cells = displayCells(spot);
    // A shorter result has to stop the test here, as substr throws when its start lies beyond the
    // end.
    ASSERT_EQ(cells.size(), spot.size());
    EXPECT_EQ(cells.substr(39, 10),
              "Gr\x81\xE1"
              "e caf\x82");
    EXPECT_EQ(cells.substr(70, 5), "1022Z");
    // The blanks go to the padding after the remark, not between its words.
    EXPECT_EQ(cells.substr(49, 21), std::string(21, ' '));

    // A single blank between words is no padding, so the cell saved in the first case is made up
    // at the end of the line. In the third case the two blanks after the text become three, while
    // the two before it stay two.
    const struct {
        const char* name;
        std::string bytes;
        std::string cells;
    } cases[] = {
        {"no padding after the text: the blanks go to the end", "caf\xC3\xA9 1022Z", "caf\x82 1022Z "},
        {"bytes that are no UTF-8 keep their cells", "a\xB3\xC4 b  c", "a\xB3\xC4 b  c"},
        {"padding before the text takes nothing", "a  caf\xC3\xA9  x", "a  caf\x82   x"},
        {"a cut sequence at the end stays bytes", "ab\xE2\x82", "ab\xE2\x82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexBytes(displayCells(c.bytes)), hexBytes(c.cells));
    }
}

TEST(Utf8OfCp437, TypedCharactersGoOutAsUtf8) {
    const struct {
        std::uint8_t c;
        const char* utf8;
    } cases[] = {
        {'a', "a"},         {0x82, "\xC3\xA9"},     {0x81, "\xC3\xBC"},
        {0xE1, "\xC3\x9F"}, {0x9E, "\xE2\x82\xA7"}, {0xC4, "\xE2\x94\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(hexBytes(utf8OfCp437(c.c)), hexBytes(c.utf8));
        // Back through the decoder, the UTF-8 form must give the very cell that was typed.
        EXPECT_EQ(hexBytes(decoded(utf8OfCp437(c.c))), hexBytes(std::string(1, static_cast<char>(c.c))));
    }
}

// A byte of 80h or above anywhere, in the whole words or in the tail,
// makes a line more than its own cells; an empty line is ASCII.
TEST(AllAscii, AnyHighByteAnywhereIsSeen) {
    EXPECT_TRUE(allAscii(""));
    // The lengths lie around multiples of eight: 7 is a tail alone, 8 one whole word, 17 two words
    // and a tail of one. 7Fh is the highest value that must pass and 80h the lowest that must not,
    // and the high byte visits every position.
    for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 17u, 80u}) {
        const std::string plain(length, '\x7F');
        EXPECT_TRUE(allAscii(plain)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string line = plain;
            line[at] = '\x80';
            EXPECT_FALSE(allAscii(line)) << "length " << length << ", at " << at;
        }
    }
}

}  // namespace
}  // namespace molven::base
