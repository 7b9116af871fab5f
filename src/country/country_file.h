// COUNTRY.DAT: the search for a prefix and the reading of its country's
// data line.
//
// A text file of lines ending in CR LF (a lone LF is taken too); only the
// first 80 characters of a line count. A prefix line begins with "#" and
// lists prefixes each enclosed in "#", neighbours sharing one: #AA#BB#CC#.
// A country may have several prefix lines in a row; the first line after
// them is its data line, seven fields separated by one or more blanks:
//
//     word  name  ITU  WAZ  hours-behind-UTC  latitude  longitude
//     X     Examplia 27 14  -1                52.5      13.4
//
// The first word is not used; the name holds no blank; latitude is
// positive north, longitude positive east. Every other line (comments,
// blank lines) is passed over by the search.
//
// A line that holds a single "#" ("#=K1ABC=", the call rules of
// call_lookup.h) lists nothing the search can match.
//
// The first prefix line in file order that lists the prefix exactly wins.
// A match on the file's last line is no match (no data line can follow),
// and neither is a match whose prefix lines run to the end of the file.
//
// The file is opened for each search and read a block at a time, from the
// start up to the data line; it is closed before the result is returned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace molven::country {

inline constexpr std::string_view countryFileName = "COUNTRY.DAT";
inline constexpr std::size_t countryLineLength = 80;  // characters read of a line
inline constexpr std::size_t countryNameLength = 40;  // characters kept of a name
// The characters of a call sign and of its prefixes: letters, digits, "/".
inline constexpr std::string_view callSigns = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/";

// One country's data line.
struct CountryEntry {
    std::string name;
    int ituZone = 0;
    int wazZone = 0;
    double timeOffset = 0;  // hours local time is behind UTC
    double latitude = 0;    // degrees, north positive
    double longitude = 0;   // degrees, east positive
    bool operator==(const CountryEntry&) const = default;
};

// What is wrong with a data line: too few fields, or the field that is
// not a number.
enum class DataLineFault : std::uint8_t {
    none,
    fewerThanSevenFields,
    ituZone,
    wazZone,
    timeOffset,
    latitude,
    longitude
};

struct CountrySearch {
    enum class Status : std::uint8_t {
        found,        // `entry` holds the country
        notFound,     // no prefix line lists the prefix (or no data line follows)
        fileFailure,  // the file could not be opened or read; `reason` is the system's
        badDataLine,  // the data line is short or holds a field that is no number; `fault` says which
    };
    Status status = Status::notFound;
    CountryEntry entry;
    std::string reason;
    DataLineFault fault = DataLineFault::none;
};

// Searches the file at `path` for `prefix` (the key "#" + prefix + "#").
CountrySearch searchCountryFile(const std::string& path, std::string_view prefix);

// Reads the seven fields of a data line into `entry`. On a short line or a
// field that is not a number: false, with `fault` saying what is wrong.
bool readDataLine(std::string_view line, CountryEntry& entry, DataLineFault& fault);

}  // namespace molven::country
