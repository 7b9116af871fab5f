// Clean-up of a record cut out of the node stream: bells, line ends, two
// terminal escape sequences, the time stamp of announcements and the hour
// of WWV reports; and the fitting of every record to its 80-character
// display form.
//
// Each operation rewrites `currentRecord` in place; none can fail.
// Positions in comments count from 1; a "first" occurrence is the leftmost.
#pragma once

#include <string>

namespace molven::decode {

inline constexpr std::size_t displayWidth = 80;

// Removes every BEL, LF and CR.
void stripControls(std::string& currentRecord);
// Removes the first ESC "[0m", then the first ESC "G0"; later ones stay.
void stripEscapes(std::string& currentRecord);
// Removes the node's time stamp, "<" four digits "Z>", and the blank after
// it, when the first "<" begins one; any other text in angle brackets
// ("QSL via <EA5XX>") stays.
void stripAnnouncementTime(std::string& currentRecord);
// Shortens "<hhmm...>" to "<hh...>" and rounds hh down to a multiple of 3;
// a one-digit hour "<h>" becomes two digits first.
// A record without a "<" before its first ">" is left unchanged, and so is
// one whose two hour places are not a number (a sign is not a number).
void normaliseWwvHour(std::string& currentRecord);
// Cuts off a spot line glued to the record ("DX de ", a spotter, ":" and a
// frequency, not at the record's start), then cuts or fills to exactly 80.
// A record that begins with "DX de" is not cut, and "DX de" in other text
// stays.
void fitRecord(std::string& currentRecord);

}  // namespace molven::decode
