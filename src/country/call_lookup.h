// The country of a whole call sign, from COUNTRY.DAT held in memory.
//
// Beside the exact prefix search of the SH/COUNTRY prompt, COUNTRY.DAT can
// carry the rules that give a call its country. They sit among a
// country's prefix lines as lines that hold a single "#", so that the
// exact search (which looks for "#" + prefix + "#") never matches them:
//
//     #DL#DA#DB#DC#DD#DF#DG#DH#DI#DJ#DK#DM#DN#DO#DP#DQ#DR#Y2#Y3#
//     #=DA0HQ=DF0HQ=DR1A/P=
//     #+DL0XYZ+
//     #-DX-
//     DL Fed._Rep._of_Germany 28 14 -1 51.00 10.00
//
// - "#=" lists full calls: a call written there belongs to this country
//   whatever its prefix says;
// - "#+" lists call prefixes beyond the prefix lines (those of one
//   character or of more than four, which the prompt never finds);
// - "#-" lists entries of this country's prefix lines that are no call
//   prefix (a label, a short full call shown for a country without
//   prefixes): a call that begins with one is not given this country.
//
// The call prefixes are then every prefix-line entry not named on a "#-"
// line, and every "#+" entry. Each prefix and each full call belongs to the
// first country in file order that lists it, as in the exact search (a
// country whose data line cannot be read keeps its own from later ones and
// gives none). A
// file without rule lines (one made by hand) gives each call the country
// of its longest prefix-line entry.
//
// A call's country, `countryOfCall`:
// 1. the whole call (in upper case) as a full call;
// 2. a call ending in "/MM" or "/AM" (at sea, in the air) has none;
// 3. the signs of a station away from home are taken off the end: "/P",
//    "/M", "/A", "/QRP", "/QRPP", "/LH", and a call-area digit "/4" puts
//    that digit in place of the call's own ("W1AW/4" is looked up as
//    "W4AW"); what is left is tried as a full call again;
// 4. of a call in two parts, "DL/G4ABC" or "G4ABC/DL", the shorter part is
//    the prefix of the country when some call prefix begins it; else the
//    other part stands;
// 5. the longest call prefix that begins the call gives the country.
//
// One country of the file can have several entries: those of its regions
// with other zones or offsets (W6 is WAZ 3, ITU 6) share its name, so the
// name tells whether two entries are one country.
#pragma once

#include "base/text_table.h"
#include "country/country_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace molven::country {

// The longest call the lookup takes; a longer one has no country.
inline constexpr std::size_t maxCallLength = 32;

class CallTable {
public:
    // Reads the whole file at `countryPath`. On a failure to open or read
    // it: an empty table, with `fault` saying why; otherwise `fault` is
    // emptied. A country whose data line cannot be read is left out.
    static CallTable read(const std::string& countryPath, std::string& fault);
    // The same from the text of a file.
    static CallTable fromText(std::string_view text);

    // The country of a call (DL1ABC, DL/G4ABC, G4ABC/P, W1AW/4); nothing for
    // /MM, /AM and for calls that match no prefix.
    const CountryEntry* countryOfCall(std::string_view call) const;
    // The same for a call in upper case without blanks around it (a lookup
    // for every spot, which has made it so already).
    const CountryEntry* countryOfUpperCall(std::string_view call) const;
    // An entry by a prefix its prefix lines list (exactly, as the prompt
    // searches), by its name (letter case and "_" or blank alike), or by
    // the first word of its data line; nothing when none has it.
    const CountryEntry* countryNamed(std::string_view nameOrPrefix) const;
    // The entry whose prefix lines list `prefix` exactly (the prompt's
    // search); nothing when none does.
    const CountryEntry* countryOfPrefix(std::string_view prefix) const;

    // The entries, numbered from 0 in file order; every entry a lookup
    // gives is one of them.
    std::size_t countries() const { return entries_.size(); }
    const CountryEntry& country(std::size_t number) const { return entries_[number]; }
    std::size_t numberOf(const CountryEntry& entry) const { return static_cast<std::size_t>(&entry - entries_.data()); }
    std::size_t fullCalls() const { return fullCalls_.size(); }

private:
    // Keys to an index of `entries_`, or to `noEntry`: a country whose data
    // line cannot be read. Most calls looked up are in no `fullCalls_`, and
    // most of a call's prefixes are none: the table turns those away first.
    using Index = base::TextTable<std::uint32_t>;
    static constexpr std::uint32_t noEntry = 0xFFFFFFFF;
    // `callPrefixes_` also holds every beginning of a call prefix ("V" and
    // "VP" of "VP8"), as a stem that gives no country: a call's prefixes
    // are tried from the shortest, and the first that is neither a call
    // prefix nor a stem ends the search.
    static constexpr std::uint32_t stem = 0xFFFFFFFE;

    class Builder;
    const CountryEntry* found(const std::uint32_t* index) const;
    const CountryEntry* find(const Index& index, std::string_view key) const;
    const CountryEntry* longestPrefix(std::string_view call) const;
    const CountryEntry* countryOfParts(std::string_view call) const;

    std::vector<CountryEntry> entries_;
    Index prefixes_;      // prefix-line entries, for the exact search
    Index callPrefixes_;  // the prefixes that give a call its country
    Index fullCalls_;
    Index names_;  // upper-case names and first words, "_" for blanks
    std::size_t longestCallPrefix_ = 0;
    // For a call that begins with two signs of a call (letters, digits,
    // "/", told apart by their six low bits): the country its first one or
    // two characters give, and whether a longer call prefix begins with
    // them, so that the search starts at its third character.
    std::vector<std::uint32_t> pairCountries_;  // `noEntry` for none
    std::vector<bool> pairGoesOn_;
};

}  // namespace molven::country
