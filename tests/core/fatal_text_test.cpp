// Fatal lines reach the console with no byte that a terminal acts on, and
// with the code page 437 text of the start files as it is.
#include "core/fatal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace molven::core {
namespace {

TEST(FatalText, ControlCodesAreShownInCaretForm) {
    struct Case {
        const char* name;
        std::string line;
        std::string shown;
    };
    // A caret letter is the byte XOR 40h: 1Bh gives [ and 7Fh gives ?. After C2h, 9Bh less 80h is
    // 1Bh, hence M-^[. The NUL case passes its length, 10, as the literal alone would end at the
    // NUL.
    const Case cases[] = {
        {"plain text as it is", "*** MOLVEN.CFG : PORT = 5 is not valid", "*** MOLVEN.CFG : PORT = 5 is not valid"},
        {"an escape sequence in a key", "The key \x1b[2J\x1b]0;x\a is not known", "The key ^[[2J^[]0;x^G is not known"},
        {"NUL, tab, CR, LF and 1Fh", std::string("a\0b\tc\rd\ne\x1f", 10), "a^@b^Ic^Md^Je^_"},
        {"DEL", "a\x7f", "a^?"},
        {"code page 437 letters stay (\x84 \x94 \x81 \x9b)", "M\x84rz \x94 \x81 \x9b \xe1 \xff",
         "M\x84rz \x94 \x81 \x9b \xe1 \xff"},
        {"a C1 control in UTF-8 (CSI, U+009B) loses its second byte", "x\xc2\x9b[2J", "x\xc2M-^[[2J"},
        {"U+0080 likewise", "\xc2\x80", "\xc2M-^@"},
        {"UTF-8 text beyond C1 stays (U+00A0, U+00E4)", "\xc2\xa0\xc3\xa4", "\xc2\xa0\xc3\xa4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visibleFatalText(c.line), c.shown);
    }
}

TEST(FatalText, NoShownByteIsAControlCode) {
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    // In the ascending run C2h is followed by C3h, so the two bytes of a C1 control must be added
    // as a pair.
    every += "\xc2\x85";
    const std::string shown = visibleFatalText(every);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Where char is signed, bytes from 80h up would be negative and fail the check below 20h.
        const auto b = static_cast<unsigned char>(shown[i]);
        SCOPED_TRACE(i);
        EXPECT_FALSE(b < 0x20 || b == 0x7f);
        // Alone, 80h to 9Fh are code page 437 letters and may stay; only behind C2h do they form a
        // C1 control.
        if (i > 0 && static_cast<unsigned char>(shown[i - 1]) == 0xc2) {
            EXPECT_FALSE(b >= 0x80 && b <= 0x9f);
        }
    }
}

}  // namespace
}  // namespace molven::core
