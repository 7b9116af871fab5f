// The eight-at-a-time blank scans against the plain loops they stand for,
// from every place of texts whose words and blank runs end on each side of
// an eight-byte boundary, with bytes that differ from a blank by one bit
// (0xA0, 0x00, 0x21) and bytes above 127.
#include "base/blanks.h"

#include <gtest/gtest.h>

#include <string>

namespace molven::base {
namespace {

std::size_t plainSkip(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] == ' ') ++at;
    return at;
}

std::size_t plainNext(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] != ' ') ++at;
    return at;
}

std::string_view plainTrim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

TEST(Blanks, ScansAgreeWithThePlainLoopsEverywhere) {
    const std::string texts[] = {
        "",
        " ",
        "        ",
        "                   ",
        "DX",
        "DX de K2INJ:     14025.0  VP8PJ        up 2  cw                       2323Z",
        "  14025.0  ",
        "       X       ",
        "        X        ",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        std::string("A\xA0 B\x00 C!  \x80\xFF  ", 14),
        std::string("\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0 \x20\x21", 11),
        "a                b",
        "               a                ",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        for (std::size_t from = 0; from <= text.size(); ++from) {
            const std::string_view view(text);
            EXPECT_EQ(skipBlanks(view, from), plainSkip(view, from)) << from;
            EXPECT_EQ(nextBlank(view, from), plainNext(view, from)) << from;
            // Each suffix and prefix as a text of its own, so every length meets every alignment.
            EXPECT_EQ(trimBlanks(view.substr(from)), plainTrim(view.substr(from))) << from;
            EXPECT_EQ(trimBlanks(view.substr(0, from)), plainTrim(view.substr(0, from))) << from;
        }
    }
}

}  // namespace
}  // namespace molven::base
