// WATCH.TXT: the spots the operator waits for.
//
// One entry a line; blank lines and everything from a "#" on are no entry.
// An entry is words separated by blanks or tabs, letters in any case:
// exactly one subject, and at most one of each limit.
//
//     subject:  a call pattern (call_pattern.h)    VP8PJ   3Y0*   */MM
//               a country, by its COUNTRY.DAT name or a prefix of it
//                                                  country=Bouvet_Island  country=3Y
//               a zone of the DX call's country    waz=2 (1 to 40)   itu=12 (1 to 90)
//     limits:   bands, in metres (band_table.h)    bands=20,17,15   bands=70cm,2
//               a word of the remark               mode=CW
//
// A spot matches an entry when its DX call matches the subject, its band
// is one of the entry's bands (any band, when the entry names none) and
// its remark holds the mode word as a word of its own, in any case (any
// remark, when the entry names none). A country or zone is that of the
// DX call's country in the country table; without the table no line may
// name one.
//
// A line that is no entry refuses the whole file, with the line and the
// reason: "*** WATCH.TXT line 3 : bands=11 : 11 is no band".
//
// Matching is for every accepted spot, against lists of a thousand
// entries, so the entries are indexed by what they look for: whole calls,
// prefixes and suffixes in key tables (key_table.h; one look-up for each
// length of prefix or suffix that some entry lists, the hashes of all of
// them made in one pass over the call; the texts inside a call the same
// from each of its characters), and for each entry of the country table the
// entries that name its country or zones. The call's country is looked up
// only when some entry needs it.
#pragma once

#include "base/start_result.h"
#include "config/message_table.h"
#include "watch/call_pattern.h"
#include "watch/country_finder.h"
#include "watch/key_table.h"
#include "watch/spot_fields.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molven::watch {

inline constexpr std::string_view watchFileName = "WATCH.TXT";
inline constexpr int wazZones = 40;
inline constexpr int ituZones = 90;

struct WatchEntry {
    enum class Subject : std::uint8_t { call, country, waz, itu };
    Subject subject = Subject::call;
    CallPattern pattern;      // call
    std::string countryName;  // country: its name in the country table
    int zone = 0;             // waz, itu
    std::uint32_t bands = 0;  // bit n for band flag n; 0 for every band
    std::string mode;         // upper case; empty for any remark
    bool operator==(const WatchEntry&) const = default;
};

// What one line of the file is.
struct WatchLine {
    enum class Kind : std::uint8_t { none, entry, refused };
    Kind kind = Kind::none;
    WatchEntry entry;    // entry
    std::string reason;  // refused: "bands=11 : 11 is no band"
};

// Reads one line. `countries` is the country table, nothing when there is
// none, `countriesMissing` then says why (for a line that needs it); the
// reasons are entries of `messages`.
WatchLine parseWatchLine(std::string_view line, const CountryFinder* countries, std::string_view countriesMissing,
                         const config::MessageTable& messages);

// Whether the remark holds `word` (upper case) as a word of its own:
// letters and digits between characters that are neither, in any case.
bool remarkHoldsWord(std::string_view remark, std::string_view word);

class WatchList {
public:
    WatchList() = default;
    // `countries` must outlive the list when an entry names a country or zone.
    WatchList(std::vector<WatchEntry> entries, const CountryFinder* countries);

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::vector<WatchEntry>& entries() const { return entries_; }
    // Whether some entry needs the country of a spot's call.
    bool needsCountries() const { return needsCountries_; }

    // Whether the spot matches any entry.
    bool matches(const SpotFields& spot) const;

private:
    using Indexes = KeyTable::Indexes;
    // The longest call looked at; a longer one matches nothing.
    static constexpr std::size_t longestCall = 32;

    void index(std::uint32_t at);
    void indexBeginnings();
    void indexCountries();
    // Whether the entry takes the spot's band and remark.
    static bool takes(const WatchEntry& entry, const SpotFields& spot);
    // Whether an entry of `candidates` does (none: no).
    bool anyTakes(const Indexes* candidates, const SpotFields& spot) const;
    bool matchesCall(std::string_view call, const SpotFields& spot) const;
    bool matchesPrefixOrWhole(std::string_view call, const SpotFields& spot) const;
    bool matchesSuffix(std::string_view call, const SpotFields& spot) const;
    bool matchesInside(std::string_view call, const SpotFields& spot) const;
    bool matchesCountry(std::string_view call, const SpotFields& spot) const;

    std::vector<WatchEntry> entries_;
    const CountryFinder* countries_ = nullptr;
    KeyTable wholeCalls_;
    KeyTable prefixes_;
    // The hashes of the texts that begin a whole call or a prefix listed
    // and are shorter than it: the call's prefixes are looked at only as
    // long as they are such a text.
    base::HashSieve beginnings_;
    KeyTable suffixes_;  // each suffix written backwards
    KeyTable insides_;   // the texts of patterns with a "*" on both sides
    // The lengths of the prefixes, suffixes and insides listed: bit n for length n.
    std::uint64_t prefixLengths_ = 0;
    std::uint64_t suffixLengths_ = 0;
    std::uint64_t insideLengths_ = 0;
    // What the watch entries that name a country or one of its zones take
    // of its spots, merged: the bands (bit 0 for a spot in no band) on which
    // they take every spot, and for each mode word the bands on which they
    // take a spot whose remark holds it. So a spot's remark is read once
    // for each word, however many entries name it.
    struct CountryWatch {
        std::uint32_t everyRemarkBands = 0;
        std::vector<std::pair<std::string, std::uint32_t>> modeBands;
        void add(const WatchEntry& entry);
    };
    // By the number of the entry in the country table.
    std::vector<CountryWatch> byCountry_;
    bool needsCountries_ = false;
};

// What reading WATCH.TXT came to.
struct WatchFile {
    bool present = false;     // the file exists
    WatchList list;           // its entries (empty when refused)
    base::StartResult fault;  // the line that refuses the file, as a fatal line
};

// Reads `path`. A file that is not there is no fault: there is no list.
WatchFile readWatchList(const std::string& path, const CountryFinder* countries, std::string_view countriesMissing,
                        const config::MessageTable& messages);

}  // namespace molven::watch
