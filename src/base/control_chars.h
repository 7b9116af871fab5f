// The control characters the node's stream, the terminal and the printer
// use, by their ASCII names.
#pragma once

#include <cstdint>

namespace molven::base::ascii {

inline constexpr std::uint8_t NUL = 0x00;
inline constexpr std::uint8_t ETX = 0x03;  // Ctrl-C
inline constexpr std::uint8_t BEL = 0x07;
inline constexpr std::uint8_t BS = 0x08;
inline constexpr std::uint8_t HT = 0x09;
inline constexpr std::uint8_t LF = 0x0A;
inline constexpr std::uint8_t CR = 0x0D;
inline constexpr std::uint8_t DC1 = 0x11;  // XON
inline constexpr std::uint8_t DC3 = 0x13;  // XOFF
inline constexpr std::uint8_t NAK = 0x15;  // Ctrl-U
inline constexpr std::uint8_t SUB = 0x1A;  // Ctrl-Z
inline constexpr std::uint8_t ESC = 0x1B;
inline constexpr std::uint8_t FS = 0x1C;  // Ctrl-backslash
inline constexpr std::uint8_t GS = 0x1D;  // Ctrl-]
inline constexpr std::uint8_t RS = 0x1E;  // Ctrl-^
inline constexpr std::uint8_t US = 0x1F;  // Ctrl-_
inline constexpr std::uint8_t DEL = 0x7F;

}  // namespace molven::base::ascii
