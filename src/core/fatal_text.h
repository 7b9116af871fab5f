// The text of a fatal line as it goes to the console.
//
// A fatal line can carry bytes of MOLVEN.CFG or MESSAGES.TXT (a key, a
// value, a message entry), and the console is the operator's terminal with
// no screen of ours in between: a byte there that the terminal acts on (an
// escape sequence in a key) would reach it. Control codes are therefore
// shown in caret form, as "cat -v" shows them: 00h-1Fh as "^@" to "^_",
// 7Fh as "^?". Bytes from 80h on are code page 437 text, legitimate in
// MESSAGES.TXT, and stay as they are, with one exception: C2h followed by
// 80h-9Fh is a C1 control code in UTF-8, which terminals act on; its second
// byte is shown as "M-" and the caret form of its low seven bits.
#pragma once

#include <string>
#include <string_view>

namespace molven::core {

std::string visibleFatalText(std::string_view line);

}  // namespace molven::core
