// UTF-8 from today's cluster nodes, shown in code page 437 cells, and the
// operator's code page 437 characters sent as UTF-8.
//
// A node passes on its users' remarks as they typed them, more and more in
// UTF-8. The screen is code page 437 cells, one byte each: a valid UTF-8
// sequence becomes the one cell of its character (the character's code
// page 437 byte, `unmappedGlyph` for a character the code page lacks); a
// byte that is no part of a valid sequence stays the code page 437 glyph
// of that byte, as before. A cell is a glyph, never a control, whatever
// the character. Valid means the shortest form of a scalar value: no
// overlong forms, no surrogates, nothing above U+10FFFF.
//
// The logs and the printer keep the node's bytes as received; only what
// the screen shows is decoded.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace molven::base {

// The cell of a character that code page 437 cannot show.
inline constexpr std::uint8_t unmappedGlyph = '?';

// Decodes a byte stream a byte at a time (the terminal shows the node's
// bytes as they come): `feed` returns the cells that the byte completes,
// none while a sequence is still open.
class Utf8Decoder {
public:
    // The cells `b` completes: none, one, or (when `b` breaks an open
    // sequence) the open bytes' own glyphs and then what `b` itself gives.
    std::string feed(std::uint8_t b);
    // The bytes of a sequence left open, as their own glyphs (the stream
    // ends or is interrupted); the decoder is empty afterwards.
    std::string flush();
    bool open() const { return have_ > 0; }

private:
    std::string start(std::uint8_t b);

    std::uint8_t bytes_[4] = {};
    int have_ = 0;
    int need_ = 0;
    char32_t value_ = 0;
};

// The cells of a display line of fixed columns, as a node pads it (by
// bytes): each character of a multi-byte sequence takes one cell, and the
// cells it saves are given back as blanks at the next run of two or more
// blanks (the padding after the field), else at the end of the line; so
// the line keeps its length and the fields after the text keep their
// columns.
std::string displayCells(std::string_view bytes);

// Whether every byte is ASCII (below 80h): such a line is its own cells.
// Eight bytes at a time: it runs on every line the spot window shows.
inline bool allAscii(std::string_view bytes) {
    std::uint64_t seen = 0;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        seen |= word;
    }
    for (; at < bytes.size(); ++at) seen |= static_cast<unsigned char>(bytes[at]);
    return (seen & 0x8080808080808080ull) == 0;
}

// The UTF-8 form of a code page 437 character the operator typed (ASCII
// as itself).
std::string utf8OfCp437(std::uint8_t c);

// Appends the UTF-8 form of `c`.
void appendUtf8(std::string& out, char32_t c);

}  // namespace molven::base
